#include "aig/induction_engine.h"

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>

#include "aig/aig_simulator.h"
#include "aig/invariant_checker.h"
#include "aig/sat_unrolling.h"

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

}  // namespace

induction_engine::induction_engine(const aig_from_automaton& translation) : translation_(translation) {}

void induction_engine::simulate(int frames, int rounds) {
  const aig_network& net = translation_.network();
  const std::size_t n = net.node_count();
  std::vector<std::uint64_t> hash(n, 0);
  std::vector<char> nonzero(n, 0);
  phase_.assign(n, 0);
  std::mt19937_64 rng(20261214);
  aig_simulator sim(net);
  std::vector<std::uint64_t> words(net.inputs().size());
  for (int round = 0; round < rounds; ++round) {
    sim.reset();
    for (int f = 0; f < frames; ++f) {
      for (std::uint64_t& w : words) w = rng();
      sim.evaluate(words);
      sim.advance();
      const std::vector<std::uint64_t>& values = sim.node_values();
      // The phase makes lane 0 of the first pattern 0: opposite nodes then
      // read alike.
      if (round == 0 && f == 0)
        for (std::uint32_t x = 0; x < n; ++x) phase_[x] = values[x] & 1;
      for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint64_t w = values[x] ^ (phase_[x] ? ~std::uint64_t(0) : 0);
        hash[x] = mix(hash[x] * 0x9e3779b97f4a7c15ULL ^ w);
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

long induction_engine::refine(const std::vector<std::uint64_t>& values) {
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
  for (std::uint32_t x = 1; x < rep_.size(); ++x) {
    const std::uint32_t r = rep_[x];
    if (r == x) continue;
    const std::uint64_t w = word(x) ^ (phase_[x] ? ~std::uint64_t(0) : 0);
    if (w == word(r)) continue;
    ++moved;
    auto [it, fresh] = heads.emplace(std::make_pair(r, w), x);
    if (fresh) {
      rep_[x] = x;
      // phase_[x] still holds x's phase relative to r until the others read it.
      continue;
    }
    const std::uint32_t head = it->second;
    rep_[x] = head;
    phase_[x] = phase_[x] ^ phase_[head];
  }
  for (const auto& entry : heads) phase_[entry.second] = 0;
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
  r.free_variables = translation_.free_variables();
  const aig_network& net = translation_.network();
  const aig_literal bad = translation_.bad();
  long spent = 0;
  auto left = [&](const sat_unrolling& u) {
    const long l = conflict_budget - spent - u.conflicts();
    return l > 0 ? l : 0;
  };
  auto give_up = [&](const std::string& why) {
    r.verdict = engine_result::outcome::gave_up;
    r.gave_up_reason = why;
    r.conflicts = spent;
    return r;
  };
  simulate(simulation_frames, simulation_rounds);
  r.candidates = candidate_count();
  auto bad_may_be_false = [&] { return bad == kAigFalse || (bad != kAigTrue && in_constant_false_class(bad)); };
  if (!bad_may_be_false()) return give_up("a disagreement is reachable: simulation met one");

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
  for (int k = 1; k <= max_k; ++k) {
    r.k = k;
    // Base: the classes hold in frames 0 .. k-1 from the initial state.
    // Counterexamples are reachable, so their splits are kept for larger k.
    {
      sat_unrolling u(net, true, true);
      for (int f = 0; f < k; ++f) u.add_frame();
      std::map<memo_key, int> memo;
      for (;;) {
        const int act = u.new_variable();
        std::vector<int> any{-act};
        for (int f = 0; f < k; ++f)
          for (std::uint32_t x = 1; x < rep_.size(); ++x)
            if (rep_[x] != x) any.push_back(violation(u, memo, f, x, rep_[x], phase_[x]));
        u.add_clause(any);
        const sat_unrolling::answer a = u.solve({act}, left(u));
        if (a == sat_unrolling::answer::unknown) {
          spent += u.conflicts();
          return give_up("conflict budget spent in the base case at k = " + std::to_string(k));
        }
        // The model is read before the next clause clears it. Every lane
        // of its simulation is a run from the initial state.
        if (a == sat_unrolling::answer::satisfiable) {
          sim.reset();
          for (int f = 0; f < k; ++f) {
            for (std::size_t i = 0; i < words.size(); ++i)
              words[i] = around(u.value(u.literal(f, aig_literal_of(net.inputs()[i]))), rng);
            sim.evaluate(words);
            refine(sim.node_values());
            sim.advance();
          }
        }
        u.add_clause({-act});
        if (a == sat_unrolling::answer::unsatisfiable) break;
      }
      spent += u.conflicts();
      r.sat_calls += u.calls();
    }
    // Simulation and base counterexamples are real runs: once they take
    // bad out of the constant-false class, a disagreement is reachable.
    if (!bad_may_be_false()) return give_up("a disagreement is reachable within " + std::to_string(k) + " steps");
    const std::vector<std::uint32_t> base_rep = rep_;
    const std::vector<char> base_phase = phase_;

    // Step: holding in frames 0 .. k-1 from any state, the classes hold in
    // frame k; a counterexample splits them on frame k's values.
    sat_unrolling u(net, false, true);
    for (int f = 0; f <= k; ++f) u.add_frame();
    // act implies every class of frames 0 .. last_frame.
    auto assume_classes = [&](int act, int last_frame) {
      for (int f = 0; f <= last_frame; ++f)
        for (std::uint32_t x = 1; x < rep_.size(); ++x) {
          if (rep_[x] == x) continue;
          const int a = u.literal(f, aig_literal_of(x)), b = u.literal(f, aig_literal_of(rep_[x], phase_[x]));
          u.add_clause({-act, -a, b});
          u.add_clause({-act, a, -b});
        }
    };
    // Per frame f <= k and node x: a literal that implies x equals its
    // class (f < k) or differs from it (f == k), kept while x's
    // representative and phase stay.
    struct guard {
      int var = 0;
      std::uint32_t rep = 0;
      char phase = 0;
    };
    std::vector<std::vector<guard>> guards(k + 1, std::vector<guard>(rep_.size()));
    auto guard_of = [&](int f, std::uint32_t x) {
      guard& g = guards[f][x];
      if (g.var == 0 || g.rep != rep_[x] || g.phase != phase_[x]) {
        const int a = u.literal(f, aig_literal_of(x)), b = u.literal(f, aig_literal_of(rep_[x], phase_[x]));
        g = {u.new_variable(), rep_[x], phase_[x]};
        const int s = f < k ? 1 : -1;
        u.add_clause({-g.var, -a, s * b});
        u.add_clause({-g.var, a, -s * b});
      }
      return g.var;
    };
    std::vector<std::uint64_t> state(net.latches().size()), values;
    // Each query assumes the present classes in frames 0 .. k-1 and asks
    // whether any of them breaks in frame k; a counterexample refines them
    // all, and the first refutation ends the step.
    for (;;) {
      std::vector<int> assumptions;
      const int some = u.new_variable();
      std::vector<int> any{-some};
      for (std::uint32_t x = 1; x < rep_.size(); ++x) {
        if (rep_[x] == x) continue;
        for (int f = 0; f < k; ++f) assumptions.push_back(guard_of(f, x));
        any.push_back(guard_of(k, x));
      }
      if (any.size() == 1) break;
      u.add_clause(any);
      assumptions.push_back(some);
      const sat_unrolling::answer a = u.solve(assumptions, left(u));
      if (a == sat_unrolling::answer::unknown) {
        spent += u.conflicts();
        return give_up("conflict budget spent in the inductive step at k = " + std::to_string(k));
      }
      if (a == sat_unrolling::answer::unsatisfiable) {
        u.add_clause({-some});
        break;
      }
      // The model's frame-0 state and inputs, varied: lanes where a class
      // breaks before frame k copy lane 0, so that every lane is a state
      // where the hypothesis holds.
      for (std::size_t i = 0; i < state.size(); ++i) {
        const bool model = u.value(u.literal(0, aig_literal_of(net.latches()[i].node)));
        const std::uint64_t flips = rng() & rng() & rng() & rng() & rng() & rng() & 0x00000000fffffffeULL;
        state[i] = (model ? ~std::uint64_t(0) : 0) ^ flips;
      }
      sim.set_state(state);
      std::uint64_t valid = ~std::uint64_t(0);
      for (int f = 0; f <= k; ++f) {
        for (std::size_t i = 0; i < words.size(); ++i)
          words[i] = around(u.value(u.literal(f, aig_literal_of(net.inputs()[i]))), rng);
        sim.evaluate(words);
        if (f == k) break;
        const std::vector<std::uint64_t>& v = sim.node_values();
        for (std::uint32_t x = 1; x < rep_.size(); ++x)
          if (rep_[x] != x) valid &= ~(v[x] ^ (phase_[x] ? ~std::uint64_t(0) : 0) ^ (rep_[x] == 0 ? 0 : v[rep_[x]]));
        sim.advance();
      }
      u.add_clause({-some});
      values = sim.node_values();
      for (std::uint64_t& w : values) w = (w & valid) | ((w & 1) ? ~valid : 0);
      refine(values);
    }

    // bad in the constant-false class, or false where the classes hold.
    bool proved = bad == kAigFalse || in_constant_false_class(bad);
    if (!proved && bad != kAigTrue) {
      const int act = u.new_variable();
      assume_classes(act, k);
      const sat_unrolling::answer step = u.solve({act, u.literal(k, bad)}, left(u));
      u.add_clause({-act});
      if (step == sat_unrolling::answer::unsatisfiable) {
        // bad may still hold in the first k frames.
        sat_unrolling base(net, true);
        std::vector<int> any;
        for (int f = 0; f < k; ++f) any.push_back(base.literal(base.add_frame(), bad));
        base.add_clause(any);
        proved = base.solve({}, left(u) - base.conflicts()) == sat_unrolling::answer::unsatisfiable;
        spent += base.conflicts();
        r.sat_calls += base.calls();
      }
    }
    spent += u.conflicts();
    r.sat_calls += u.calls();
    r.steps_checked += 2 * k + 1;
    if (proved) {
      invariant_.k = k;
      invariant_.equalities.clear();
      for (std::uint32_t x = 1; x < rep_.size(); ++x)
        if (rep_[x] != x) invariant_.equalities.push_back({aig_literal_of(x), aig_literal_of(rep_[x], phase_[x])});
      invariant_.equalities.push_back({bad, kAigFalse});
      r.proved = static_cast<long>(invariant_.equalities.size());
      std::string why;
      long check_conflicts = 0;
      const invariant_checker::verdict v =
          invariant_checker::check(net, bad, invariant_, conflict_budget - spent, &why, &check_conflicts);
      spent += check_conflicts;
      if (v == invariant_checker::verdict::holds) {
        r.verdict = engine_result::outcome::equivalent;
        r.conflicts = spent;
        return r;
      }
      if (v == invariant_checker::verdict::refuted) return give_up("the proof check refused the invariant (" + why + ")");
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
