#include "aig/induction_engine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "aig/aig_simulator.h"
#include "aig/invariant_checker.h"
#include "aig/reduced_frames.h"
#include "aig/sat_unrolling.h"
#include "util/stop_request.h"

namespace {

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Input words for a simulation around a model: lane 0 is the model's
// value; lanes 1..31 flip it with probability 1/8, lanes 32..63 are random.
std::uint64_t around(bool model, std::mt19937_64& rng) {
  const std::uint64_t near = rng() & rng() & rng() & 0x00000000fffffffeULL;
  const std::uint64_t far = rng() & 0xffffffff00000000ULL;
  return (((model ? ~std::uint64_t(0) : 0) ^ near ^ far) & ~std::uint64_t(1)) | (model ? 1 : 0);
}

// Keeps the classes among the nodes kept (the constant always is): each
// class's smallest kept node becomes its representative.
template <typename Keep>
void keep_only(std::vector<std::uint32_t>& rep, std::vector<char>& phase, Keep keep) {
  constexpr std::uint32_t kNone = ~std::uint32_t(0);
  std::vector<std::uint32_t> head(rep.size(), kNone);
  std::vector<char> head_phase(rep.size(), 0);
  head[0] = 0;
  for (std::uint32_t x = 1; x < rep.size(); ++x) {
    const std::uint32_t r = rep[x];
    const char relative = r == x ? 0 : phase[x];
    rep[x] = x;
    phase[x] = 0;
    if (!keep(x)) continue;
    if (head[r] == kNone) {
      head[r] = x;
      head_phase[r] = relative;
      continue;
    }
    rep[x] = head[r];
    phase[x] = relative ^ head_phase[r];
  }
}

}  // namespace

induction_engine::induction_engine(const aig_from_automaton& translation, candidate_set candidates)
    : induction_engine(translation.network(), translation.bad(), candidates) {
  free_variables_ = translation.free_variables();
}

induction_engine::induction_engine(const aig_network& network, aig_literal bad, candidate_set candidates)
    : network_(network), bad_(bad), candidates_(candidates) {}

void induction_engine::split_by_kind() {
  const aig_network& net = network_;
  internal_rep_ = rep_;
  internal_phase_ = phase_;
  keep_only(internal_rep_, internal_phase_,
            [&](std::uint32_t x) { return net.kind(x) == aig_network::node_kind::conjunction; });
  keep_only(rep_, phase_, [&](std::uint32_t x) { return net.kind(x) == aig_network::node_kind::latch; });
}

// Frame 0 alone, where fanouts read each latch as its representative and
// each internal node proved equal to its representative as that one: once
// the fanins of two nodes are merged, the two are often the same
// conjunction, proved with no search.
struct induction_engine::cone_solver {
  cone_solver(const aig_network& net, const std::vector<std::uint32_t>& latch_rep, const std::vector<char>& latch_phase)
      : rep(latch_rep), phase(latch_phase), solver(net, false, true), frames(net, rep, phase, solver, 1, 0) {}
  std::vector<std::uint32_t> rep;
  std::vector<char> phase;
  sat_unrolling solver;
  reduced_frames frames;
};

// Two frames, the classes held in the first, a batch of candidates asked in
// the second; only the batches' cones are encoded. Its hypothesis is weaker
// than that of k frames: a batch that holds here holds there.
struct induction_engine::one_frame_step {
  one_frame_step(const aig_network& net, const std::vector<std::uint32_t>& rep, const std::vector<char>& phase)
      : solver(net, false, true), frames(net, rep, phase, solver, 2, 1) {}
  // Whether every candidate of the batch is shown to hold, within
  // conflict_limit conflicts.
  bool holds(const std::vector<std::uint32_t>& batch, long conflict_limit) {
    const int act = frames.some_differs(1, batch.data(), batch.data() + batch.size());
    if (act == 0) return true;
    const bool held = solver.solve({act}, conflict_limit) == sat_unrolling::answer::unsatisfiable;
    solver.add_clause({-act});
    return held;
  }
  sat_unrolling solver;
  reduced_frames frames;
};

std::vector<std::pair<aig_literal, aig_literal>> induction_engine::prove_internal_equalities(
    sat_unrolling* u, const reduced_frames* rf, int f, const std::vector<char>& among, long conflict_limit,
    cone_solver& cones, bool then_in_frame) {
  std::vector<std::pair<aig_literal, aig_literal>> proved;
  const aig_network& net = network_;
  aig_simulator sim(net);
  std::vector<std::uint64_t> state(net.latches().size()), words(net.inputs().size());
  std::mt19937_64 rng(20261216);
  auto all = [](bool b) { return b ? ~std::uint64_t(0) : std::uint64_t(0); };
  for (std::uint32_t x = 1; x < internal_rep_.size(); ++x) {
    if (internal_rep_[x] == x || !among[x]) continue;
    const int a = rf != nullptr ? rf->own(f, x) : 0;
    int b = rf != nullptr ? rf->own(f, internal_rep_[x]) : 0;
    // The cones' solver encodes both sides itself; u may hold only one.
    if (then_in_frame && (a == 0 || b == 0)) continue;
    if (internal_phase_[x]) b = -b;
    if (a != 0 && a == b) continue;
    // In node order, so that x's fanins were merged where they could be.
    cones.frames.want_own(0, x);
    cones.frames.want_own(0, internal_rep_[x]);
    cones.frames.encode();
    const int cone_a = cones.frames.own(0, x);
    int cone_b = cones.frames.own(0, internal_rep_[x]);
    if (internal_phase_[x]) cone_b = -cone_b;
    // The solver and frame whose model refines.
    sat_unrolling* asked = &cones.solver;
    const reduced_frames* asked_frames = &cones.frames;
    int asked_f = 0;
    sat_unrolling::answer answer = cone_a == cone_b
                                       ? sat_unrolling::answer::unsatisfiable
                                       : cones.solver.solve({cones.solver.xor_of(cone_a, cone_b)}, conflict_limit);
    const bool by_cones = answer == sat_unrolling::answer::unsatisfiable;
    if (!by_cones && then_in_frame) {
      asked = u;
      asked_frames = rf;
      asked_f = f;
      answer = u->solve({u->xor_of(a, b)}, conflict_limit);
    }
    if (answer == sat_unrolling::answer::unsatisfiable) {
      if (a != 0 && b != 0) u->add_equal(a, b);
      // Fanouts encoded from now on read x as its representative; only
      // where the cones' solver proved it, so that its proofs keep
      // following from the latch classes in one frame.
      if (by_cones) {
        cones.rep[x] = internal_rep_[x];
        cones.phase[x] = internal_phase_[x];
        if (cone_a != cone_b) cones.solver.add_equal(cone_a, cone_b);
        proved.push_back({aig_literal_of(x), aig_literal_of(internal_rep_[x], internal_phase_[x])});
      }
    } else if (answer == sat_unrolling::answer::satisfiable) {
      // The frame again from the model's state and inputs, lane 0 exactly
      // (x and its representative differ there), the others nearby with
      // the latch classes kept (their representatives are latches), so that
      // they stay states of the hypothesis.
      auto model = [&](int lit) { return lit == 0 ? (rng() & 1) != 0 : asked->value(lit); };
      for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = all(model(asked_frames->own(asked_f, net.latches()[i].node))) ^
                   (rng() & rng() & rng() & 0x00000000fffffffeULL);
      keep_latch_classes(state);
      for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = around(model(asked_frames->own(asked_f, net.inputs()[i])), rng);
      sim.set_state(state);
      sim.evaluate(words);
      refine(sim.node_values(), internal_rep_, internal_phase_);
    }
    if (stop_request::made()) break;
  }
  return proved;
}

void induction_engine::keep_latch_classes(std::vector<std::uint64_t>& state) const {
  const aig_network& net = network_;
  for (std::size_t i = 0; i < state.size(); ++i) {
    const std::uint32_t node = net.latches()[i].node;
    const std::uint32_t r = rep_[node];
    if (r == node || (r != 0 && net.kind(r) != aig_network::node_kind::latch)) continue;
    const std::uint64_t w = r == 0 ? 0 : state[net.leaf_position(r)];
    state[i] = phase_[node] ? ~w : w;
  }
}

void induction_engine::simulate(int frames, int rounds) {
  const aig_network& net = network_;
  const std::size_t n = net.node_count();
  std::vector<std::uint64_t> hash(n, 0);
  std::vector<char> nonzero(n, 0);
  phase_.assign(n, 0);
  std::mt19937_64 rng(20261214);
  aig_simulator sim(net);
  std::vector<std::uint64_t> words(net.inputs().size());
  // A pattern where bad is true ends the simulation: the engine then gives
  // up at once, whatever the classes.
  const std::uint32_t bad_node = aig_node_of(bad_);
  const std::uint64_t bad_flip = aig_is_complemented(bad_) ? ~std::uint64_t(0) : 0;
  bool bad_met = false;
  for (int round = 0; round < rounds && !bad_met; ++round) {
    sim.reset();
    for (int f = 0; f < frames && !bad_met; ++f) {
      for (std::uint64_t& w : words) w = rng();
      sim.evaluate(words);
      sim.advance();
      const std::vector<std::uint64_t>& values = sim.node_values();
      bad_met = (values[bad_node] ^ bad_flip) != 0;
      // The phase makes lane 0 of the first pattern 0: opposite nodes then
      // read alike.
      if (round == 0 && f == 0)
        for (std::uint32_t x = 0; x < n; ++x) phase_[x] = values[x] & 1;
      for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint64_t w = values[x] ^ (phase_[x] ? ~std::uint64_t(0) : 0);
        // One multiply a word: for a given word each step is a bijection,
        // so that nodes whose words differ once keep apart but by a
        // collision, as with a full mix at every step.
        const std::uint64_t h = (hash[x] ^ w) * 0x9e3779b97f4a7c15ULL;
        hash[x] = h ^ (h >> 32);
        nonzero[x] |= w != 0;
      }
    }
  }
  rep_.resize(n);
  std::unordered_map<std::uint64_t, std::uint32_t> first_with_hash;
  for (std::uint32_t x = 0; x < n; ++x) {
    rep_[x] = x;
    if (x == 0 || net.kind(x) == aig_network::node_kind::input) continue;
    if (!nonzero[x]) {
      rep_[x] = 0;
      continue;
    }
    auto [it, fresh] = first_with_hash.emplace(hash[x], x);
    if (!fresh) rep_[x] = it->second;
  }
  // Phases relative to the representative; the constant's phase is 0.
  const std::vector<char> lane_zero = phase_;
  for (std::uint32_t x = 0; x < n; ++x) phase_[x] = rep_[x] == x ? 0 : lane_zero[x] ^ lane_zero[rep_[x]];
}

long induction_engine::refine(const std::vector<std::uint64_t>& values, std::vector<std::uint32_t>& rep,
                              std::vector<char>& phase) {
  long moved = 0;
  // Movers of one class that agree on every pattern stay together: key
  // (old representative, their word), value: the group's smallest node.
  struct key_hash {
    std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& k) const {
      return static_cast<std::size_t>(mix(k.second ^ (std::uint64_t(k.first) << 32 | k.first)));
    }
  };
  std::unordered_map<std::pair<std::uint32_t, std::uint64_t>, std::uint32_t, key_hash> heads;
  auto word = [&](std::uint32_t x) { return x == 0 ? std::uint64_t(0) : values[x]; };
  for (std::uint32_t x = 1; x < rep.size(); ++x) {
    const std::uint32_t r = rep[x];
    if (r == x) continue;
    const std::uint64_t w = word(x) ^ (phase[x] ? ~std::uint64_t(0) : 0);
    if (w == word(r)) continue;
    ++moved;
    auto [it, fresh] = heads.emplace(std::make_pair(r, w), x);
    if (fresh) {
      rep[x] = x;
      // phase[x] still holds x's phase relative to r until the others read it.
      continue;
    }
    const std::uint32_t head = it->second;
    rep[x] = head;
    phase[x] = phase[x] ^ phase[head];
  }
  for (const auto& entry : heads) phase[entry.second] = 0;
  return moved;
}

bool induction_engine::in_constant_false_class(aig_literal l) const {
  const std::uint32_t x = aig_node_of(l);
  return rep_[x] == 0 && phase_[x] == aig_is_complemented(l);
}

long induction_engine::candidate_count() const {
  long c = 0;
  for (std::uint32_t x = 0; x < rep_.size(); ++x) c += rep_[x] != x;
  return c;
}

engine_result induction_engine::run(int max_k, long conflict_budget, int simulation_frames, int simulation_rounds) {
  engine_result r;
  r.free_variables = free_variables_;
  const aig_network& net = network_;
  const aig_literal bad = bad_;
  long spent = 0;
  // The solver of the internal equalities of a round, when it has one.
  const sat_unrolling* cone_solver_of_round = nullptr;
  auto left = [&](const sat_unrolling& u) {
    const long l = conflict_budget - spent - u.conflicts() -
                   (cone_solver_of_round != nullptr ? cone_solver_of_round->conflicts() : 0);
    return l > 0 ? l : 0;
  };
  auto give_up = [&](const std::string& why) {
    r.verdict = engine_result::outcome::gave_up;
    r.gave_up_reason = why;
    r.conflicts = spent;
    return r;
  };
  holding_ = inductive_invariant();
  bool first_holding_given = false;
  simulate(simulation_frames, simulation_rounds);
  // Bad is the constant false, or in the constant-false class of rep and phase.
  auto bad_may_be_false = [&](const std::vector<std::uint32_t>& rep, const std::vector<char>& phase) {
    const std::uint32_t x = aig_node_of(bad);
    return bad == kAigFalse || (bad != kAigTrue && rep[x] == 0 && (phase[x] != 0) == aig_is_complemented(bad));
  };
  if (!bad_may_be_false(rep_, phase_)) {
    r.candidates = candidate_count();
    r.disagreement_seen = true;
    return give_up("a disagreement is reachable: simulation met one");
  }
  const bool latches_only = candidates_ == candidate_set::latches;
  // Among every node, k = 1 and then max_k alone: classes inductive at
  // some k are at every larger one, and a k between that falls short
  // costs about as much as max_k.
  auto next_k = [&](int k) { return latches_only || k >= max_k ? k + 1 : max_k; };
  if (latches_only) split_by_kind();
  r.candidates = candidate_count();

  // Violation literal of candidate x in frame f: x xor rep xor phase.
  using memo_key = std::tuple<int, std::uint32_t, std::uint32_t>;
  auto violation = [](sat_unrolling& u, std::map<memo_key, int>& memo, int f, std::uint32_t x, std::uint32_t rep,
                      bool phase) {
    auto [it, fresh] = memo.emplace(memo_key(f, x, rep), 0);
    if (fresh) it->second = u.xor_of(u.literal(f, aig_literal_of(x)), u.literal(f, aig_literal_of(rep)));
    return phase ? -it->second : it->second;
  };

  aig_simulator sim(net);
  std::vector<std::uint64_t> words(net.inputs().size());
  std::mt19937_64 rng(20261215);
  // The classes of the last fixpoint: true in every reachable state, so no
  // base case or step splits them again, and neither asks them.
  std::vector<std::uint32_t> proven_rep(rep_.size());
  std::vector<char> proven_phase(rep_.size(), 0);
  for (std::uint32_t x = 0; x < proven_rep.size(); ++x) proven_rep[x] = x;
  auto proven = [&](std::uint32_t x) {
    const std::uint32_t r = rep_[x];
    return proven_rep[x] == proven_rep[r] && (phase_[x] != 0) == ((proven_phase[x] != 0) != (proven_phase[r] != 0));
  };
  // The base case's frames from the initial state, kept from one k to the
  // next. A k starts from the classes the base case left; at k = 1 they
  // are asked in frame 0, and among latches, where k grows by one, frame
  // k - 1 alone, the frames before held by the base case of k - 1. Among
  // every node past k = 1 only the step's fixpoint is asked, in frames
  // 1 .. k-1: far fewer classes than the step starts from, most of the
  // others split by the step anyway.
  sat_unrolling base_frames(net, true, true);
  std::map<memo_key, int> base_memo;
  std::vector<std::uint32_t> base_rep;
  std::vector<char> base_phase;
  // Asks rep_ in frames first .. last; after_step, also bad where only
  // base_rep has it false, and a counterexample's run splits base_rep as
  // well. Returns false once the budget is spent.
  auto base_case = [&](int first, int last, bool after_step, bool* split) {
    sat_unrolling& u = base_frames;
    const long conflicts_before = u.conflicts(), calls_before = u.calls();
    auto base_left = [&] {
      const long l = conflict_budget - spent - (u.conflicts() - conflicts_before);
      return l > 0 ? l : 0;
    };
    auto add_equality = [&](int f, std::uint32_t x, std::uint32_t rep, bool phase) {
      u.add_equal(u.literal(f, aig_literal_of(x)), u.literal(f, aig_literal_of(rep, phase)));
    };
    const std::uint32_t bad_node = aig_node_of(bad);
    for (int frame = first; frame <= last; ++frame) {
      while (u.frames() <= frame) u.add_frame();
      // Facts that spare the search of the frame the runs that break the
      // classes earlier: the classes hold in the frame before (its base
      // case found no run that breaks them), and those of the last
      // fixpoint in every reachable state.
      if (frame >= 1 && (!after_step || frame == first))
        for (std::uint32_t x = 1; x < rep_.size(); ++x)
          if (rep_[x] != x) add_equality(frame - 1, x, rep_[x], phase_[x]);
      for (std::uint32_t x = 1; x < proven_rep.size(); ++x)
        if (proven_rep[x] != x) add_equality(frame, x, proven_rep[x], proven_phase[x]);
      for (;;) {
        const int act = u.new_variable();
        std::vector<int> any{-act};
        for (std::uint32_t x = 1; x < rep_.size(); ++x)
          if (rep_[x] != x && !proven(x)) any.push_back(violation(u, base_memo, frame, x, rep_[x], phase_[x]));
        // A disagreement stays the base case's to find.
        if (after_step && rep_[bad_node] != 0 && base_rep[bad_node] == 0)
          any.push_back(violation(u, base_memo, frame, bad_node, 0, base_phase[bad_node] != 0));
        u.add_clause(any);
        const sat_unrolling::answer a = u.solve({act}, base_left());
        if (a == sat_unrolling::answer::unknown) {
          spent += u.conflicts() - conflicts_before;
          return false;
        }
        // The model is read before the next clause clears it. Every lane
        // of its simulation is a run from the initial state.
        if (a == sat_unrolling::answer::satisfiable) {
          *split = true;
          sim.reset();
          for (int f = 0; f <= frame; ++f) {
            for (std::size_t i = 0; i < words.size(); ++i)
              words[i] = around(u.value(u.literal(f, aig_literal_of(net.inputs()[i]))), rng);
            sim.evaluate(words);
            refine(sim.node_values());
            if (after_step) refine(sim.node_values(), base_rep, base_phase);
            sim.advance();
          }
        }
        u.add_clause({-act});
        if (a == sat_unrolling::answer::unsatisfiable) break;
      }
      if (after_step && frame < last)
        for (std::uint32_t x = 1; x < rep_.size(); ++x)
          if (rep_[x] != x) add_equality(frame, x, rep_[x], phase_[x]);
    }
    spent += u.conflicts() - conflicts_before;
    r.sat_calls += u.calls() - calls_before;
    return true;
  };
  // Simulation and base counterexamples are real runs: once they take bad
  // out of the constant-false class (of base_rep after the step, which
  // the step does not split), a disagreement is reachable.
  auto disagreement_met = [&](bool after_step) {
    return !latches_only && !(after_step ? bad_may_be_false(base_rep, base_phase) : bad_may_be_false(rep_, phase_));
  };
  for (int k = 1; k <= max_k; k = next_k(k)) {
    r.k = k;
    // Base: the classes hold in frames 0 .. k-1 from the initial state.
    // Counterexamples are reachable, so their splits are kept for larger k.
    const bool base_after_step = !latches_only && k > 1;
    if (!base_after_step) {
      bool split = false;
      if (!base_case(k - 1, k - 1, false, &split))
        return give_up("conflict budget spent in the base case at k = " + std::to_string(k));
      if (disagreement_met(false)) {
        r.disagreement_seen = true;
        return give_up("a disagreement is reachable within " + std::to_string(k) + " steps");
      }
    }
    base_rep = rep_;
    base_phase = phase_;

    // Step: holding in frames 0 .. k-1 from any state, the classes hold in
    // frame k. Each round encodes the present classes speculatively reduced
    // on a fresh solver and asks candidate by candidate, in small batches;
    // counterexamples refine the classes, and a round without one ends the
    // step: its hypothesis was exactly the present classes.
    std::vector<std::uint64_t> state(net.latches().size()), values, lane_zero;
    // At k = 1 among latches frame 0 holds no hypothesis of its own (a held
    // latch is its representative's literal): a question reads only the
    // cones of what it asks, which the cones' solver encodes batch by batch
    // (u holds nothing then). At larger k, frame k holds none either, and
    // only the open candidates are encoded there. A model then leaves the frame-k state
    // of the other latches unset, and lane 0 is its run from frame 0
    // instead: where the hypothesis holds, the reduced frames are the
    // network's own.
    const bool open_cones_only = latches_only && k == 1;
    constexpr long kInternalConflicts = 1000;
    std::vector<std::vector<std::uint64_t>> run_values;
    // Where the solver holds only part of the hypothesis (unheld given),
    // lane 0 is the model's run from frame 0, what the solver left free
    // read as false: the classes it breaks before frame k go to unheld,
    // and then nothing is split.
    auto refine_from = [&](sat_unrolling& u, const std::function<int(int, std::uint32_t)>& own,
                           std::vector<std::pair<int, std::uint32_t>>* unheld) -> long {
      auto model = [&](int lit, bool otherwise) { return lit == 0 ? otherwise : u.value(lit); };
      auto all = [](bool b) { return b ? ~std::uint64_t(0) : std::uint64_t(0); };
      const bool exact_run = unheld != nullptr;
      // Lane 0 is the run from frame 0, or else frame k alone.
      const bool lane_zero_runs = exact_run || latches_only;
      auto free_value = [&] { return exact_run ? false : (rng() & 1) != 0; };
      // Among every node under the whole hypothesis, lane 0: frame k alone
      // from the model's frame-k state and inputs; its first broken
      // candidate is split for sure.
      if (!lane_zero_runs) {
        for (std::size_t i = 0; i < state.size(); ++i)
          state[i] = all(model(own(k, net.latches()[i].node), false));
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = all(model(own(k, net.inputs()[i]), false));
        sim.set_state(state);
        sim.evaluate(words);
        lane_zero = sim.node_values();
      }
      // Other lanes: runs from the model's frame-0 state and inputs,
      // varied; lanes where a class breaks before frame k take lane 0, so
      // that every lane is a state where the hypothesis holds.
      for (std::size_t i = 0; i < state.size(); ++i) {
        const bool m = model(own(0, net.latches()[i].node), free_value());
        const std::uint64_t flips = rng() & rng() & rng() & rng() & rng() & rng() & 0x00000000fffffffeULL;
        state[i] = all(m) ^ flips;
      }
      // The latch classes then hold in frame 0 on every lane; an exact
      // lane 0 keeps what the model gave.
      keep_latch_classes(state);
      if (exact_run)
        for (std::size_t i = 0; i < state.size(); ++i) {
          const int lit = own(0, net.latches()[i].node);
          if (lit != 0) state[i] = (state[i] & ~std::uint64_t(1)) | (u.value(lit) ? 1 : 0);
        }
      sim.set_state(state);
      run_values.resize(static_cast<std::size_t>(k));
      for (int f = 0; f <= k; ++f) {
        for (std::size_t i = 0; i < words.size(); ++i)
          words[i] = around(model(own(f, net.inputs()[i]), free_value()), rng);
        sim.evaluate(words);
        if (f == k) break;
        run_values[static_cast<std::size_t>(f)] = sim.node_values();
        sim.advance();
      }
      // A split can make more lanes hold the classes before frame k, whose
      // frame k may split again.
      long moved = 0;
      for (std::uint64_t valid_before = 0;;) {
        std::uint64_t valid = exact_run ? ~std::uint64_t(0) : ~std::uint64_t(1);
        for (const std::vector<std::uint64_t>& v : run_values)
          for (std::uint32_t x = 1; x < rep_.size(); ++x)
            if (rep_[x] != x) valid &= ~(v[x] ^ (phase_[x] ? ~std::uint64_t(0) : 0) ^ (rep_[x] == 0 ? 0 : v[rep_[x]]));
        if (exact_run && (valid & 1) == 0) {
          for (int f = 0; f < k; ++f) {
            const std::vector<std::uint64_t>& v = run_values[static_cast<std::size_t>(f)];
            for (std::uint32_t x = 1; x < rep_.size(); ++x)
              if (rep_[x] != x && ((v[x] ^ (rep_[x] == 0 ? 0 : v[rep_[x]]) ^ (phase_[x] ? 1 : 0)) & 1) != 0)
                unheld->emplace_back(f, x);
          }
          return 0;
        }
        // Among latches the solver held the whole hypothesis: its run does.
        if (latches_only) valid |= 1;
        if (moved > 0 && valid == valid_before) break;
        valid_before = valid;
        values = sim.node_values();
        if (lane_zero_runs) {
          lane_zero.resize(values.size());
          for (std::size_t x = 0; x < values.size(); ++x) lane_zero[x] = all((values[x] & 1) != 0);
        }
        for (std::size_t x = 0; x < values.size(); ++x) values[x] = (values[x] & valid) | (lane_zero[x] & ~valid);
        const long split = refine(values);
        moved += split;
        if (split == 0) break;
      }
      return moved;
    };
    // At k = 1 among latches, a question about x reads only the latches in
    // the cones of x's and its representative's next states: an answer
    // stays good while none of them changed class. A latch's last change is
    // the round it was first seen changed; a candidate's (and an internal
    // equality's) proof, the round it was proved in.
    const bool keep_answers = latches_only && k == 1;
    const std::size_t tracked = keep_answers ? net.node_count() : 0;
    std::vector<int> changed_in(tracked, 0), proved_in(tracked, -1);
    std::vector<std::vector<std::uint32_t>> cone_latches(tracked);
    std::vector<char> cone_done(tracked, 0);
    std::vector<std::uint32_t> seen_stamp(tracked, 0);
    std::uint32_t stamp = 0;
    // Latches the value of node x in frame 0 reads; a latch's own value for
    // a latch in frame 1, that is its next state's.
    auto latches_read = [&](std::uint32_t x) -> const std::vector<std::uint32_t>& {
      if (cone_done[x]) return cone_latches[x];
      cone_done[x] = 1;
      ++stamp;
      std::vector<std::uint32_t> todo{net.kind(x) == aig_network::node_kind::latch
                                          ? aig_node_of(net.latches()[net.leaf_position(x)].next)
                                          : x};
      while (!todo.empty()) {
        const std::uint32_t y = todo.back();
        todo.pop_back();
        if (seen_stamp[y] == stamp) continue;
        seen_stamp[y] = stamp;
        if (net.kind(y) == aig_network::node_kind::latch) cone_latches[x].push_back(y);
        if (net.kind(y) != aig_network::node_kind::conjunction) continue;
        todo.push_back(aig_node_of(net.fanin0(y)));
        todo.push_back(aig_node_of(net.fanin1(y)));
      }
      return cone_latches[x];
    };
    auto still_good = [&](std::uint32_t x, std::uint32_t rep) {
      if (proved_in[x] < 0 || changed_in[x] > proved_in[x]) return false;
      for (std::uint32_t y : latches_read(x))
        if (changed_in[y] > proved_in[x]) return false;
      if (rep != 0)
        for (std::uint32_t y : latches_read(rep))
          if (changed_in[y] > proved_in[x]) return false;
      return true;
    };
    auto still_proved = [&](const std::pair<aig_literal, aig_literal>& equality, int when) {
      for (const aig_literal l : {equality.first, equality.second})
        for (std::uint32_t y : latches_read(aig_node_of(l)))
          if (changed_in[y] > when) return false;
      return true;
    };
    // Internal equalities with the round that proved them.
    std::vector<std::pair<std::pair<aig_literal, aig_literal>, int>> internal_proofs;
    std::vector<std::uint32_t> last_rep = rep_;
    std::vector<char> last_phase = phase_;
    // Elsewhere, a round after one that split classes asks again only the
    // candidates whose last two frames read a changed class (settled:
    // proved since), those a split most likely broke; a round that splits
    // nothing then gives way to a full round, which alone ends the step,
    // since the hypothesis of the other proofs also lost the equalities
    // split away.
    std::vector<char> settled(keep_answers ? 0 : net.node_count(), 0), reached, reached_before;
    bool full_round = true;
    bool cones_first = false;
    // The internal classes before the step at k = 1, given back to k = 2:
    // the models of its cones' solver, where the latch classes hold in one
    // frame alone, split internal classes that may still hold under the
    // hypothesis of two frames, and would go unproved there (b14_opt
    // mutant: 783 of 7066 internal candidates left, 6.7 s to 8.8 s).
    const std::vector<std::uint32_t> internal_rep_before =
        open_cones_only ? internal_rep_ : std::vector<std::uint32_t>();
    const std::vector<char> internal_phase_before = open_cones_only ? internal_phase_ : std::vector<char>();
    for (int round = 1;; ++round) {
      if (keep_answers) {
        for (std::uint32_t y = 1; y < rep_.size(); ++y)
          if (rep_[y] != last_rep[y] || phase_[y] != last_phase[y]) changed_in[y] = round;
        last_rep = rep_;
        last_phase = phase_;
      } else {
        internal_proofs.clear();
        if (full_round) {
          std::fill(settled.begin(), settled.end(), 0);
        } else {
          // What a changed class in frames k - 1 and k reaches there, where
          // a node reads its fanins and their representatives, old and new.
          auto changed = [&](std::uint32_t y) { return rep_[y] != last_rep[y] || phase_[y] != last_phase[y]; };
          auto hit = [&](const std::vector<char>& in, aig_literal l) {
            const std::uint32_t y = aig_node_of(l);
            return in[y] || in[rep_[y]] || in[last_rep[y]];
          };
          reached_before.assign(rep_.size(), 0);
          for (int f = k - 1; f <= k; ++f) {
            reached.assign(rep_.size(), 0);
            for (std::uint32_t y = 1; y < rep_.size(); ++y) {
              if (net.kind(y) == aig_network::node_kind::conjunction)
                reached[y] = hit(reached, net.fanin0(y)) || hit(reached, net.fanin1(y));
              else if (net.kind(y) == aig_network::node_kind::latch && f > k - 1)
                reached[y] = hit(reached_before, net.latches()[net.leaf_position(y)].next);
              reached[y] = reached[y] || changed(y);
            }
            reached.swap(reached_before);
          }
          for (std::uint32_t y = 1; y < rep_.size(); ++y)
            if (reached_before[y] || reached_before[rep_[y]]) settled[y] = 0;
        }
        last_rep = rep_;
        last_phase = phase_;
      }
      sat_unrolling u(net, false, true);
      const std::vector<std::uint32_t> round_rep = rep_;
      const std::vector<char> round_phase = phase_;
      std::vector<std::uint32_t> open;
      for (std::uint32_t x = 1; x < rep_.size(); ++x)
        if (rep_[x] != x && !proven(x) && !(keep_answers && still_good(x, rep_[x])) && !(!keep_answers && settled[x]))
          open.push_back(x);
      // The internal equalities are asked of a solver of one frame that
      // holds only their cones, each latch there its representative, where
      // a search assigns far fewer variables; at k = 1 frame 0 holds no more
      // (a held latch is its representative's literal). Past k = 1 most
      // still follow there from the latch classes alone; the others are
      // asked in frame k - 1.
      std::unique_ptr<cone_solver> cones;
      // At k = 2 and 3 among latches, where the hypothesis frames are
      // encoded whole, a full round after the step's first (the one that
      // most often ends the step) has that solver prove every internal
      // equality it can first: they hold wherever the round's latch classes
      // do, so the round's frames below k read them merged. Far fewer
      // variables, and many candidates the same literal as their
      // representatives. A round after splits asks too few to pay for it,
      // and so does a round of a few hundred candidates (s15850_ret: 5 %
      // slower); the step's first round measured slower with it (b14_opt
      // mutant: 7.2 s to 8.3 s), and so did k = 4 on the cones of the
      // candidates (retimed s38584 pair). Frame k holds only latches, read
      // from frame k - 1.
      std::vector<std::uint32_t> frames_rep = round_rep;
      std::vector<char> frames_phase = round_phase;
      if (latches_only && k > 1 && k < 4 && full_round && round > 1 && open.size() >= least_merged_round_) {
        cones = std::make_unique<cone_solver>(net, round_rep, round_phase);
        cone_solver_of_round = &cones->solver;
        // Its models hold the latch classes in one frame only: the internal
        // classes they split stay, to be asked in frame k - 1 with their
        // batches, whose frames before hold the hypothesis.
        const std::vector<std::uint32_t> internal_rep = internal_rep_;
        const std::vector<char> internal_phase = internal_phase_;
        const std::vector<char> every(rep_.size(), 1);
        for (const auto& equality :
             prove_internal_equalities(nullptr, nullptr, 0, every, std::min(left(u), kInternalConflicts), *cones, false))
          internal_proofs.push_back({equality, round});
        internal_rep_ = internal_rep;
        internal_phase_ = internal_phase;
        frames_rep = cones->rep;
        frames_phase = cones->phase;
      }
      reduced_frames rf(net, frames_rep, frames_phase, u, k + 1, k);
      auto want = [&](std::uint32_t x, int last_frame) {
        for (int f = 0; f <= last_frame; ++f) rf.want_speculative(f, x);
        if (last_frame == k) rf.want_own(k, x);
      };
      // Among every node, and among latches from k = 4, only the cones of
      // the candidates to ask: a model is then checked by its run from
      // frame 0, and the classes that run breaks are encoded before it is
      // asked again, until a model holds them all or none is left. Far
      // fewer clauses, the same answers. Among latches at smaller k the
      // cones of frame k cover most of the hypothesis frames, and the
      // questions asked again cost more than the clauses spared.
      bool partial_hypothesis = !latches_only || k >= 4;
      // The open candidates' cones, or the whole hypothesis, so that models
      // are runs where it holds.
      if (partial_hypothesis) {
        for (std::uint32_t x : open) {
          rf.want_speculative(k, x);
          rf.want_own(k, x);
        }
      } else if (!open_cones_only) {
        for (std::uint32_t x = 1; x < rep_.size(); ++x)
          if (rep_[x] != x) want(x, latches_only ? k - 1 : k);
        if (latches_only)
          for (std::uint32_t x : open) want(x, k);
      }
      rf.encode();
      // Candidates the reduction makes one literal hold already.
      if (!open_cones_only)
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](std::uint32_t x) {
                                    return rf.own(k, x) == rf.speculative(k, aig_literal_of(x));
                                  }),
                   open.end());
      std::vector<std::pair<int, std::uint32_t>> unheld;
      // The nodes of frame k - 1 whose internal equalities were asked in
      // this round, and those of the cones to ask now.
      std::vector<char> asked(rep_.size(), 0), cone(rep_.size(), 0);
      std::vector<std::uint32_t> stack;
      // The cone of latch x's next state.
      auto mark_cone = [&](std::uint32_t x) {
        stack.assign(1, aig_node_of(net.latches()[net.leaf_position(x)].next));
        while (!stack.empty()) {
          const std::uint32_t y = stack.back();
          stack.pop_back();
          if (net.kind(y) != aig_network::node_kind::conjunction || asked[y]) continue;
          asked[y] = cone[y] = 1;
          stack.push_back(aig_node_of(net.fanin0(y)));
          stack.push_back(aig_node_of(net.fanin1(y)));
        }
      };
      // Past k = 1 among latches, most batches already hold where the
      // round's classes hold in one frame: each is asked there first, where
      // a search assigns far fewer variables. Its models are no runs of k
      // frames, so a batch not shown to hold there is asked of u.
      std::unique_ptr<one_frame_step> one_step;
      constexpr long kOneFrameConflicts = 1000;
      auto holds_one_frame_after = [&](const std::vector<std::uint32_t>& batch) {
        if (!one_step) one_step = std::make_unique<one_frame_step>(net, round_rep, round_phase);
        const long before = one_step->solver.conflicts();
        const bool held = one_step->holds(batch, std::min(left(u), kOneFrameConflicts));
        spent += one_step->solver.conflicts() - before;
        return held;
      };
      auto count_round_solvers = [&] {
        if (one_step) r.sat_calls += one_step->solver.calls();
        if (!cones) return;
        spent += cones->solver.conflicts();
        r.sat_calls += cones->solver.calls();
        cone_solver_of_round = nullptr;
      };
      // At k = 1 among latches the step is a question on one frame where the
      // latch classes hold: the cones' solver asks it, where the internal
      // equalities proved are read merged, so that most next states are one
      // literal with their representative's and the others cost a search
      // over few variables. Each batch whose cones are proved gets a fresh
      // solver, with the merges so far: one that keeps every cone assigns
      // them all at each call (b14_opt: the step's round 0.19 s to 0.06 s).
      if (open_cones_only) {
        cones = std::make_unique<cone_solver>(net, round_rep, round_phase);
        cone_solver_of_round = &cones->solver;
      }
      auto asked_of = [&]() -> sat_unrolling& { return open_cones_only ? cones->solver : u; };
      auto next_state = [&](std::uint32_t x) {
        if (x == 0) return cones->frames.speculative(0, kAigFalse);
        const aig_literal next = net.latches()[net.leaf_position(x)].next;
        cones->frames.want_speculative(0, aig_node_of(next));
        cones->frames.encode();
        return cones->frames.speculative(0, next);
      };
      // A model's literals; the cones' solver has frame 0 alone, where a
      // latch reads as its representative.
      const std::function<int(int, std::uint32_t)> model_literal = [&](int f, std::uint32_t x) {
        if (!open_cones_only) return rf.own(f, x);
        return f == 0 ? cones->frames.speculative(0, aig_literal_of(x)) : 0;
      };
      bool refuted_all = true, retry = false;
      constexpr std::size_t kBatch = 8;
      for (std::size_t i = 0; i < open.size();) {
        std::vector<int> any;
        std::vector<std::uint32_t> asked_now;
        const std::size_t first = i;
        // The internal equalities of the cones marked, proved.
        auto prove_marked = [&] {
          if (!cones) {
            cones = std::make_unique<cone_solver>(net, round_rep, round_phase);
            cone_solver_of_round = &cones->solver;
          }
          if (open_cones_only && cones->solver.calls() > 0) {
            auto fresh = std::make_unique<cone_solver>(net, round_rep, round_phase);
            fresh->rep = cones->rep;
            fresh->phase = cones->phase;
            spent += cones->solver.conflicts();
            r.sat_calls += cones->solver.calls();
            cones = std::move(fresh);
            cone_solver_of_round = &cones->solver;
          }
          for (const auto& equality : prove_internal_equalities(
                   open_cones_only ? nullptr : &u, open_cones_only ? nullptr : &rf, k - 1, cone,
                   std::min(left(u), kInternalConflicts), *cones, k > 1))
            internal_proofs.push_back({equality, round});
          std::fill(cone.begin(), cone.end(), 0);
        };
        for (; i < open.size() && asked_now.size() < kBatch; ++i) {
          const std::uint32_t x = open[i];
          // Split since the round began: the next round asks again.
          if (rep_[x] != round_rep[x] || phase_[x] != round_phase[x]) continue;
          asked_now.push_back(x);
        }
        if (open_cones_only && !asked_now.empty()) {
          // The batch's cones are proved before its next states are encoded,
          // which then read them merged.
          if (cones_first && !retry) {
            for (std::uint32_t x : asked_now) {
              mark_cone(x);
              if (rep_[x] != 0) mark_cone(rep_[x]);
            }
            prove_marked();
          }
          asked_now.erase(std::remove_if(asked_now.begin(), asked_now.end(),
                                         [&](std::uint32_t x) {
                                           const int b = next_state(rep_[x]);
                                           return next_state(x) == (phase_[x] ? -b : b);
                                         }),
                          asked_now.end());
          // Its cones were proved for this batch alone.
          if (asked_now.empty()) retry = false;
        }
        if (asked_now.empty()) continue;
        if (latches_only && k > 1 && !retry && holds_one_frame_after(asked_now)) {
          for (std::uint32_t x : asked_now) settled[x] = 1;
          continue;
        }
        for (std::uint32_t x : asked_now) {
          if (open_cones_only) {
            const int b = next_state(rep_[x]);
            any.push_back(asked_of().differs(next_state(x), phase_[x] ? -b : b));
          } else {
            any.push_back(u.differs(rf.own(k, x), rf.speculative(k, aig_literal_of(x))));
          }
        }
        const int act = asked_of().new_variable();
        any.push_back(-act);
        asked_of().add_clause(any);
        // Latch candidates are asked with few conflicts first; a batch that
        // needs more has the internal equalities of its next states' cones
        // proved (in frame k - 1), and is asked again with the whole budget.
        // Once a batch of the step needed them, the batches after it most
        // likely do too: they have them proved before they are asked.
        auto prove_cones = [&] {
          for (std::size_t j = first; j < i; ++j) {
            const std::uint32_t x = open[j];
            if (rep_[x] == x) continue;
            mark_cone(x);
            if (rep_[x] != 0) mark_cone(rep_[x]);
          }
          prove_marked();
        };
        if (latches_only && !open_cones_only && cones_first && !retry) prove_cones();
        const bool quick = latches_only && !retry && !cones_first;
        retry = false;
        auto limit = [&] { return quick ? std::min(left(u), quick_conflicts_) : left(u); };
        sat_unrolling::answer a = asked_of().solve({act}, limit());
        long split = 0;
        while (partial_hypothesis && a == sat_unrolling::answer::satisfiable) {
          unheld.clear();
          split = refine_from(u, model_literal, &unheld);
          if (unheld.empty()) break;
          bool encoded_more = false;
          for (const auto& [f, y] : unheld) {
            encoded_more = encoded_more || rf.speculative(f, aig_literal_of(y)) == 0 ||
                           rf.speculative(f, aig_literal_of(rep_[y])) == 0;
            rf.want_speculative(f, y);
            rf.want_speculative(f, rep_[y]);
          }
          // A model holds every class encoded, so this is not met; were it,
          // the whole hypothesis would do.
          if (!encoded_more) {
            partial_hypothesis = false;
            for (std::uint32_t x = 1; x < round_rep.size(); ++x)
              if (round_rep[x] != x) want(x, k);
          }
          rf.encode();
          a = u.solve({act}, limit());
        }
        if (a == sat_unrolling::answer::unknown && quick && left(u) > 0 && !stop_request::made()) {
          asked_of().add_clause({-act});
          prove_cones();
          cones_first = true;
          retry = true;
          i = first;
          continue;
        }
        if (a == sat_unrolling::answer::unknown) {
          spent += u.conflicts();
          r.sat_calls += u.calls();
          count_round_solvers();
          return give_up("conflict budget spent in the inductive step at k = " + std::to_string(k));
        }
        if (a == sat_unrolling::answer::satisfiable) {
          refuted_all = false;
          // The rest of the batch may still break; but a model that splits
          // nothing (it breaks a class split earlier in the round) would come
          // back, so the batch waits for the next round.
          if (!partial_hypothesis) split = refine_from(asked_of(), model_literal, nullptr);
          if (split > 0) i = first;
        } else if (keep_answers) {
          for (std::uint32_t x : asked_now) proved_in[x] = round;
        } else {
          for (std::uint32_t x : asked_now) settled[x] = 1;
        }
        asked_of().add_clause({-act});
      }
      spent += u.conflicts();
      r.sat_calls += u.calls();
      count_round_solvers();
      if (refuted_all && (keep_answers || full_round)) {
        if (!base_after_step) break;
        bool split = false;
        if (!base_case(1, k - 1, true, &split))
          return give_up("conflict budget spent in the base case at k = " + std::to_string(k));
        if (disagreement_met(true)) {
          r.disagreement_seen = true;
          return give_up("a disagreement is reachable within " + std::to_string(k) + " steps");
        }
        if (!split) break;
        // What the split broke is asked again, as after a round's split.
        refuted_all = false;
      }
      full_round = refuted_all;
    }
    if (open_cones_only) {
      internal_rep_ = internal_rep_before;
      internal_phase_ = internal_phase_before;
    }
    proven_rep = rep_;
    proven_phase = phase_;
    // The same equalities as at a smaller k keep that k: their check then
    // unrolls fewer frames.
    std::vector<std::pair<aig_literal, aig_literal>> fixpoint;
    for (std::uint32_t x = 1; x < rep_.size(); ++x)
      if (rep_[x] != x) fixpoint.push_back({aig_literal_of(x), aig_literal_of(rep_[x], phase_[x])});
    if (fixpoint != holding_.equalities) {
      holding_.k = k;
      holding_.equalities = std::move(fixpoint);
      if (!first_holding_given && !holding_.equalities.empty() && first_holding_) {
        first_holding_given = true;
        first_holding_(holding_);
      }
    }
    // The internal equalities whose proofs hold for the fixpoint, each once.
    std::vector<std::pair<aig_literal, aig_literal>> internal_equalities;
    for (const auto& [equality, when] : internal_proofs)
      if (!keep_answers || still_proved(equality, when)) internal_equalities.push_back(equality);
    std::sort(internal_equalities.begin(), internal_equalities.end());
    internal_equalities.erase(std::unique(internal_equalities.begin(), internal_equalities.end()),
                              internal_equalities.end());

    // bad in the constant-false class, or false where the classes hold.
    bool proved = bad == kAigFalse || in_constant_false_class(bad);
    if (!proved && bad != kAigTrue) {
      sat_unrolling u(net, false, true);
      reduced_frames rf(net, rep_, phase_, u, k + 1, k + 1);
      for (std::uint32_t x = 1; x < rep_.size(); ++x)
        if (rep_[x] != x)
          for (int f = 0; f <= k; ++f) rf.want_speculative(f, x);
      rf.want_speculative(k, aig_node_of(bad));
      rf.encode();
      // At k = 1 among latches, where a few conflicts do not settle bad,
      // the internal equalities of its cone are proved in one frame where
      // the latch classes hold, as for a batch of latches: merged, they
      // often leave bad constant there, which is enough, since the classes
      // hold in every reachable state.
      sat_unrolling::answer step = sat_unrolling::answer::unknown;
      if (open_cones_only) step = u.solve({rf.speculative(k, bad)}, std::min(left(u), quick_conflicts_));
      if (open_cones_only && step == sat_unrolling::answer::unknown && left(u) > 0 && !stop_request::made()) {
        std::vector<char> cone(rep_.size(), 0);
        std::vector<std::uint32_t> stack{aig_node_of(bad)};
        while (!stack.empty()) {
          const std::uint32_t y = stack.back();
          stack.pop_back();
          if (net.kind(y) != aig_network::node_kind::conjunction || cone[y]) continue;
          cone[y] = 1;
          stack.push_back(aig_node_of(net.fanin0(y)));
          stack.push_back(aig_node_of(net.fanin1(y)));
        }
        cone_solver cones(net, rep_, phase_);
        cone_solver_of_round = &cones.solver;
        const long limit = std::min(left(u), kInternalConflicts);
        for (const auto& equality : prove_internal_equalities(&u, &rf, k, cone, limit, cones, false)) {
          internal_equalities.push_back(equality);
          if (equality.first == aig_literal_of(aig_node_of(bad)) && aig_node_of(equality.second) == 0 &&
              aig_not_if(equality.second, aig_is_complemented(bad)) == kAigFalse)
            step = sat_unrolling::answer::unsatisfiable;
        }
        spent += cones.solver.conflicts();
        r.sat_calls += cones.solver.calls();
        cone_solver_of_round = nullptr;
        std::sort(internal_equalities.begin(), internal_equalities.end());
        internal_equalities.erase(std::unique(internal_equalities.begin(), internal_equalities.end()),
                                  internal_equalities.end());
      }
      if (step == sat_unrolling::answer::unknown) step = u.solve({rf.speculative(k, bad)}, left(u));
      spent += u.conflicts();
      r.sat_calls += u.calls();
      if (step == sat_unrolling::answer::unsatisfiable) {
        // bad may still hold in the first k frames.
        sat_unrolling base(net, true);
        std::vector<int> any;
        for (int f = 0; f < k; ++f) any.push_back(base.literal(base.add_frame(), bad));
        base.add_clause(any);
        const long base_left = conflict_budget - spent;
        proved = base.solve({}, base_left > 0 ? base_left : 0) == sat_unrolling::answer::unsatisfiable;
        spent += base.conflicts();
        r.sat_calls += base.calls();
      }
    }
    r.steps_checked += 2 * k + 1;
    if (proved) {
      invariant_ = holding_;
      invariant_.k = k;
      invariant_.equalities.push_back({bad, kAigFalse});
      // Of the candidates: the property that joins them is none.
      r.proved = static_cast<long>(holding_.equalities.size());
      const std::size_t without_internal = invariant_.equalities.size();
      std::string why;
      auto check = [&] {
        long check_conflicts = 0;
        const invariant_checker::verdict v =
            proof_check_ ? proof_check_(invariant_, conflict_budget - spent, &why, &check_conflicts)
                         : invariant_checker::check(net, bad, invariant_, conflict_budget - spent, &why, &check_conflicts);
        spent += check_conflicts;
        return v;
      };
      // The internal equalities hold wherever the classes do, and make the
      // check's next states easy. Where k > 1 one may still fail in the
      // first frames: the check then goes without.
      invariant_checker::verdict v = invariant_checker::verdict::refuted;
      if (!internal_equalities.empty()) {
        invariant_.equalities.insert(invariant_.equalities.end(), internal_equalities.begin(),
                                     internal_equalities.end());
        v = check();
        if (v == invariant_checker::verdict::refuted) invariant_.equalities.resize(without_internal);
      }
      if (v == invariant_checker::verdict::refuted) v = check();
      if (v == invariant_checker::verdict::holds) {
        r.verdict = engine_result::outcome::equivalent;
        r.conflicts = spent;
        return r;
      }
      if (v == invariant_checker::verdict::refuted)
        return give_up("the proof check refused the invariant (" + why + ")");
      return give_up("conflict budget spent in the proof check");
    }
    if (spent >= conflict_budget) return give_up("conflict budget spent at k = " + std::to_string(k));
    // Step counterexamples may be unreachable: a larger k starts again from
    // the classes that survived the base case.
    rep_ = base_rep;
    phase_ = base_phase;
  }
  return give_up("not proved up to k = " + std::to_string(max_k));
}
