/*
 * Decides whether bad can become true in any reachable state by keeping a sequence of frames, each
 * an over-approximation of the states reachable within that many steps. run clears bad out of the
 * newest frame: block turns each offending state into obligations, and relative_induction either
 * learns a clause that excludes it or yields a predecessor one frame earlier. propagate then
 * pushes clauses forward, and a frame left with none of its own equals its successor and gives the
 * invariant. Every query shares one incremental solver, whose literals are valid only until
 * rebuild_solver replaces it, so maybe_rebuild has to run before any literals are gathered.
 */
#include "aig/pdr_engine.h"

#include <algorithm>
#include <queue>
#include <string>
#include <utility>

#include "aig/aig_simulator.h"
#include "aig/bmc_engine.h"
#include "aig/invariant_checker.h"
#include "aig/sat_unrolling.h"

namespace {

// d holds every literal of c: the clause "not c" implies "not d".
bool subsumes(const std::vector<aig_literal>& c, const std::vector<aig_literal>& d) {
  // std::includes needs both cubes sorted. lifted_predecessor sorts each new state, and dropping
  // literals or inserting them with lower_bound keeps that order.
  return c.size() <= d.size() && std::includes(d.begin(), d.end(), c.begin(), c.end());
}

// Retired guards before a fresh solver: they slow every later query.
constexpr int kRetiredBeforeRebuild = 4000;

}  // namespace

pdr_engine::pdr_engine(const aig_from_automaton& translation) : translation_(translation) {}

// Defined here, where sat_unrolling is a complete type that the owning pointer can delete.
pdr_engine::~pdr_engine() = default;

// Starts a fresh solver and replays what must survive: the initial state, bad and the clauses in
// frames_. Every variable, guard and activation handed out earlier becomes meaningless, and
// next-state cones are encoded again when next asked for.
void pdr_engine::rebuild_solver() {
  if (solver_) {
    // The old solver's counts are banked before it goes, otherwise the conflict budget would start
    // afresh with each rebuild.
    spent_ += solver_->conflicts();
    calls_ += solver_->calls();
  }
  const aig_network& net = translation_.network();
  // Only the solver of the unrolling is used: gates are encoded on demand.
  solver_ = std::make_unique<sat_unrolling>(net, false);
  retired_ = 0;
  now_.clear();
  next_.assign(net.latches().size(), 0);
  inputs_.clear();
  // Zero marks a node without a variable. The used flags are cleared along with it, so they list
  // the leaves of the cones encoded in this solver.
  node_var_.assign(net.node_count(), 0);
  latch_used_.assign(net.latches().size(), 0);
  input_used_.assign(net.inputs().size(), 0);
  const int true_var = solver_->new_variable();
  solver_->add_clause({true_var});
  // Node 0 is constant false, so it gets the negation of a variable forced true; the value is
  // nonzero and counts as encoded.
  node_var_[0] = -true_var;
  for (const aig_network::latch& l : net.latches()) now_.push_back(node_var_[l.node] = solver_->new_variable());
  for (std::uint32_t n : net.inputs()) inputs_.push_back(node_var_[n] = solver_->new_variable());
  bad_ = encode(translation_.bad());
  activations_.clear();
  const int init = activation(0);
  // Guarded by activation(0), the latches are pinned to their initial values only in queries that
  // assume frame 0.
  for (std::size_t i = 0; i < now_.size(); ++i) solver_->add_clause({-init, net.latches()[i].init ? now_[i] : -now_[i]});
  for (std::size_t j = 1; j < frames_.size(); ++j)
    for (const cube& c : frames_[j]) {
      // A cube is stored as the state literals to exclude, so each literal enters the clause
      // negated: a complemented one, latch at 0, contributes the positive variable.
      std::vector<int> clause{-activation(static_cast<int>(j))};
      for (aig_literal l : c) {
        const int v = now_[translation_.network().leaf_position(aig_node_of(l))];
        clause.push_back(aig_is_complemented(l) ? v : -v);
      }
      solver_->add_clause(clause);
    }
}

// Returns the solver literal for l, adding clauses for the part of its cone not yet encoded. An
// explicit stack replaces recursion, so a deep cone cannot exhaust the call stack.
int pdr_engine::encode(aig_literal l) {
  using kind = aig_network::node_kind;
  const aig_network& net = translation_.network();
  auto lit = [&](aig_literal x) { return aig_is_complemented(x) ? -node_var_[aig_node_of(x)] : node_var_[aig_node_of(x)]; };
  std::vector<std::uint32_t> stack{aig_node_of(l)};
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    // A conjunction that already has a variable needs no second visit: its leaves were marked used
    // when it was first encoded.
    if (net.kind(n) != kind::conjunction || node_var_[n] != 0) {
      stack.pop_back();
      if (net.kind(n) == kind::latch) latch_used_[net.leaf_position(n)] = 1;
      if (net.kind(n) == kind::input) input_used_[net.leaf_position(n)] = 1;
      continue;
    }
    // Fanins first; a leaf fanin is marked used when popped.
    bool pending = false;
    for (aig_literal f : {net.fanin0(n), net.fanin1(n)})
      if (net.kind(aig_node_of(f)) != kind::conjunction || node_var_[aig_node_of(f)] == 0) {
        if (net.kind(aig_node_of(f)) == kind::conjunction) pending = true;
        stack.push_back(aig_node_of(f));
      }
    // n stays on the stack beneath its unencoded fanins and is met again once they have variables.
    if (pending) continue;
    // Only leaves can lie above n now; they already have variables and just need their used flag.
    while (stack.back() != n) {
      const std::uint32_t leaf = stack.back();
      stack.pop_back();
      if (net.kind(leaf) == kind::latch) latch_used_[net.leaf_position(leaf)] = 1;
      if (net.kind(leaf) == kind::input) input_used_[net.leaf_position(leaf)] = 1;
    }
    stack.pop_back();
    const int a = lit(net.fanin0(n)), b = lit(net.fanin1(n));
    const int v = solver_->new_variable();
    // Three clauses make v equal to a and b in both directions, since callers assume these
    // literals true as well as false.
    solver_->add_clause({-v, a});
    solver_->add_clause({-v, b});
    solver_->add_clause({v, -a, -b});
    node_var_[n] = v;
  }
  return lit(l);
}

int pdr_engine::next_literal(std::size_t latch) {
  if (next_[latch] == 0) next_[latch] = encode(translation_.network().latches()[latch].next);
  return next_[latch];
}

// Call this before collecting literals for a query: a rebuild in between would leave them pointing
// into the discarded solver.
void pdr_engine::maybe_rebuild() {
  if (retired_ > kRetiredBeforeRebuild) rebuild_solver();
}

int pdr_engine::activation(int level) {
  while (static_cast<int>(activations_.size()) <= level) activations_.push_back(solver_->new_variable());
  return activations_[static_cast<std::size_t>(level)];
}

// Each clause is stored only at the highest frame it is known for, so frame level is the union of
// the lists from level up. With frames_ of size 5, level 2 assumes activations 2, 3 and 4, and the
// clauses of frame 1 stay switched off.
void pdr_engine::assume_frame(int level, std::vector<int>& assumptions) {
  if (level == 0) {
    assumptions.push_back(activation(0));
    return;
  }
  // A clause proved up to frame j holds in every frame before it.
  for (int j = level; j < static_cast<int>(frames_.size()); ++j) assumptions.push_back(activation(j));
}

// Returns a fresh guard g with the clause "g implies not c", over the current latches or their
// next-state functions. It binds only while g is assumed, and the caller has to retire it
// afterwards.
int pdr_engine::guard_not(const cube& c, bool next_state) {
  const int g = solver_->new_variable();
  std::vector<int> clause{-g};
  for (aig_literal l : c) {
    const std::size_t i = translation_.network().leaf_position(aig_node_of(l));
    const int v = next_state ? next_literal(i) : now_[i];
    clause.push_back(aig_is_complemented(l) ? v : -v);
  }
  solver_->add_clause(clause);
  return g;
}

void pdr_engine::retire(int guard) {
  // Fixing the guard false satisfies its clause for good, but the clause still burdens the solver;
  // retired_ counts these towards the next rebuild.
  solver_->add_clause({-guard});
  ++retired_;
}

// Every query is posed so that a model is a counterexample: satisfiable means the claim fails,
// unsatisfiable that it holds. The budget covers all solvers of the run, and once it is spent the
// answer is unknown without a query.
pdr_engine::answer pdr_engine::solve(const std::vector<int>& assumptions) {
  const long left = budget_ - spent_ - solver_->conflicts();
  if (left <= 0) return answer::unknown;
  switch (solver_->solve(assumptions, left)) {
    case sat_unrolling::answer::satisfiable:
      return answer::fails;
    case sat_unrolling::answer::unsatisfiable:
      return answer::holds;
    default:
      return answer::unknown;
  }
}

// Copies the model out of the solver, so that it outlives later queries and a rebuild. An input
// outside the encoded cones occurs in no clause and is recorded as 0.
void pdr_engine::read_model() {
  model_state_.assign(now_.size(), 0);
  for (std::size_t i = 0; i < now_.size(); ++i) model_state_[i] = solver_->value(now_[i]) ? 1 : 0;
  model_inputs_.assign(inputs_.size(), 0);
  for (std::size_t j = 0; j < inputs_.size(); ++j)
    if (input_used_[j]) model_inputs_[j] = solver_->value(inputs_[j]) ? 1 : 0;
}

// Tells whether the initial state lies in c. One disagreeing literal is enough to exclude it, such
// as a complemented literal on a latch that starts at 1; the empty cube covers every state and so
// returns true.
bool pdr_engine::meets_init(const cube& c) const {
  const aig_network& net = translation_.network();
  for (aig_literal l : c)
    if (net.latches()[net.leaf_position(aig_node_of(l))].init == aig_is_complemented(l)) return false;
  return true;
}

// Asks whether a state of frame level outside c can step into c. When none can, c may be blocked
// at level + 1. The cube c must exclude the initial state, since this query does not test that.
pdr_engine::answer pdr_engine::relative_induction(const cube& c, int level, cube* core) {
  maybe_rebuild();
  const aig_network& net = translation_.network();
  std::vector<int> assumptions;
  assume_frame(level, assumptions);
  const int g = guard_not(c, false);
  assumptions.push_back(g);
  std::vector<int> next_literals;
  for (aig_literal l : c) {
    const int v = next_literal(net.leaf_position(aig_node_of(l)));
    next_literals.push_back(aig_is_complemented(l) ? -v : v);
  }
  assumptions.insert(assumptions.end(), next_literals.begin(), next_literals.end());
  const answer a = solve(assumptions);
  if (a == answer::fails) read_model();
  if (a == answer::holds && core != nullptr) {
    core->clear();
    // Only the next-state literals the refutation used are kept. The smaller cube remains
    // inductive: excluding it is a stronger hypothesis than excluding c, and the refutation needed
    // no other target literal.
    for (std::size_t k = 0; k < c.size(); ++k)
      if (solver_->failed(next_literals[k])) core->push_back(c[k]);
    // The core must still exclude the initial state: put back a literal of
    // c that disagrees with it (c has one).
    if (meets_init(*core))
      for (aig_literal l : c)
        if (!meets_init({l})) {
          core->insert(std::lower_bound(core->begin(), core->end(), l), l);
          break;
        }
  }
  retire(g);
  return a;
}

// Shrinks the model's state to the latches that matter, so that one obligation covers many states.
// Each state in the result, under the same inputs, steps into target, or makes bad true when
// target is null.
pdr_engine::answer pdr_engine::lifted_predecessor(const cube* target, cube& state, std::vector<char>& inputs) {
  // The model is read already; a rebuild only loses the solver's copy.
  maybe_rebuild();
  const aig_network& net = translation_.network();
  inputs = model_inputs_;
  // The target's cone is encoded first: only the leaves it reads are fixed.
  std::vector<int> assumptions{target != nullptr ? guard_not(*target, true) : -bad_};
  for (std::size_t j = 0; j < inputs_.size(); ++j)
    if (input_used_[j]) assumptions.push_back(model_inputs_[j] ? inputs_[j] : -inputs_[j]);
  std::vector<std::size_t> fixed;
  for (std::size_t i = 0; i < now_.size(); ++i)
    if (latch_used_[i]) fixed.push_back(i);
  const std::size_t first_state = assumptions.size();
  for (std::size_t i : fixed) assumptions.push_back(model_state_[i] ? now_[i] : -now_[i]);
  // With the inputs fixed the step is a function: the query is refuted, and
  // the state literals it used are enough.
  const answer a = solve(assumptions);
  state.clear();
  // Should the query be satisfiable after all, every fixed latch is kept: a larger cube, but still
  // one that contains the model's state.
  for (std::size_t k = 0; k < fixed.size(); ++k)
    if (a == answer::fails || (a == answer::holds && solver_->failed(assumptions[first_state + k])))
      state.push_back(aig_literal_of(net.latches()[fixed[k]].node, model_state_[fixed[k]] == 0));
  std::sort(state.begin(), state.end());
  // Without a target the first assumption is bad's own literal, which must not be fixed for good.
  if (target != nullptr) retire(assumptions[0]);
  return a == answer::unknown ? answer::unknown : answer::holds;
}

// Tries to drop each literal in turn; a shorter cube excludes more states. On entry c must be
// inductive relative to level, and each replacement keeps it so and outside the initial state. On
// unknown c is only partly reduced.
pdr_engine::answer pdr_engine::generalise(cube& c, int level) {
  for (std::size_t i = 0; i < c.size() && c.size() > 1;) {
    cube d = c;
    d.erase(d.begin() + static_cast<long>(i));
    if (meets_init(d)) {
      ++i;
      continue;
    }
    cube core;
    const answer a = relative_induction(d, level, &core);
    if (a == answer::unknown) return a;
    if (a == answer::holds)
      c = core;  // the literal now at i is a new one
    else
      ++i;
  }
  return answer::holds;
}

// Records that c is unreachable in frames 1 to level. Cubes there that c subsumes become
// redundant, while those in later frames stay, because c is not known to hold that far.
void pdr_engine::add_blocked(const cube& c, int level) {
  for (int j = 1; j <= level; ++j) {
    std::vector<cube>& f = frames_[static_cast<std::size_t>(j)];
    f.erase(std::remove_if(f.begin(), f.end(), [&](const cube& d) { return subsumes(c, d); }), f.end());
  }
  frames_[static_cast<std::size_t>(level)].push_back(c);
  std::vector<int> clause{-activation(level)};
  for (aig_literal l : c) {
    const int v = now_[translation_.network().leaf_position(aig_node_of(l))];
    clause.push_back(aig_is_complemented(l) ? v : -v);
  }
  // Added to the live solver as well as to frames_: the solver answers the next queries, and the
  // list is what a rebuild replays.
  solver_->add_clause(clause);
  ++learned_;
}

// Works until the root obligation is blocked (holds) or a chain from the initial state is found
// (fails). Queued levels are at least 1: a predecessor taken from frame 0 contains the initial
// state and ends the search below.
pdr_engine::answer pdr_engine::block(int root) {
  // Lowest level first; among equals the newest, so a chain of
  // predecessors is followed to its end.
  auto later = [&](int a, int b) {
    const int la = obligations_[static_cast<std::size_t>(a)].level, lb = obligations_[static_cast<std::size_t>(b)].level;
    return la != lb ? la > lb : a < b;
  };
  std::priority_queue<int, std::vector<int>, decltype(later)> queue(later);
  queue.push(root);
  while (!queue.empty()) {
    const int index = queue.top();
    queue.pop();
    // Copied, because obligations_ grows further down and may move its elements.
    const cube state = obligations_[static_cast<std::size_t>(index)].state;
    const int level = obligations_[static_cast<std::size_t>(index)].level;
    bool blocked = false;
    // A clause stored at this level or above may have excluded the state since it was queued,
    // which saves a solver query.
    for (int j = level; j < static_cast<int>(frames_.size()) && !blocked; ++j)
      for (const cube& d : frames_[static_cast<std::size_t>(j)])
        if (subsumes(d, state)) {
          blocked = true;
          break;
        }
    if (blocked) continue;
    cube c;
    answer a = relative_induction(state, level - 1, &c);
    if (a == answer::unknown) return a;
    if (a == answer::holds) {
      if (generalise(c, level - 1) == answer::unknown) return answer::unknown;
      int at = level;
      // Pushes the clause as far as it stays inductive. For level 2 and top_ 5, success at 2 and 3
      // and failure at 4 stores it in frame 4 and queues the state again for frame 5.
      while (at < top_) {
        a = relative_induction(c, at, nullptr);
        if (a == answer::unknown) return a;
        if (a != answer::holds) break;
        ++at;
      }
      add_blocked(c, at);
      // Blocking it one frame further now spares finding it again later.
      if (at < top_) {
        obligation again = obligations_[static_cast<std::size_t>(index)];
        again.level = at + 1;
        obligations_.push_back(std::move(again));
        queue.push(static_cast<int>(obligations_.size() - 1));
      }
      continue;
    }
    obligation pred{{}, level - 1, index, {}};
    if (lifted_predecessor(&state, pred.state, pred.inputs) == answer::unknown) return answer::unknown;
    if (meets_init(pred.state)) {
      // The initial state with these inputs enters the chain to bad.
      trace_.clear();
      trace_.push_back(pred.inputs);
      // Parents lead towards bad, so the inputs are collected in the order they are applied,
      // ending with the root's, under which bad is true.
      for (int o = index; o >= 0; o = obligations_[static_cast<std::size_t>(o)].parent)
        trace_.push_back(obligations_[static_cast<std::size_t>(o)].inputs);
      return answer::fails;
    }
    obligations_.push_back(std::move(pred));
    queue.push(static_cast<int>(obligations_.size() - 1));
    // The state is queued again behind its predecessor, whose lower level is served first; once
    // that is blocked, the query is repeated against a stronger frame.
    queue.push(index);
  }
  return answer::holds;
}

// Moves each clause of frames 1 to top_ - 1 one frame on where it is inductive. Sets converged to
// the first frame left without clauses of its own, or to 0 when there is none.
pdr_engine::answer pdr_engine::propagate(int& converged) {
  converged = 0;
  for (int k = 1; k < top_; ++k) {
    // frames_ stays whole during the queries: a rebuild reads it.
    const std::vector<cube> current = frames_[static_cast<std::size_t>(k)];
    std::vector<cube> kept, moved;
    for (const cube& c : current) {
      cube core;
      const answer a = relative_induction(c, k, &core);
      if (a == answer::unknown) return a;
      if (a == answer::holds)
        moved.push_back(core);
      else
        kept.push_back(c);
    }
    frames_[static_cast<std::size_t>(k)] = std::move(kept);
    for (const cube& c : moved) add_blocked(c, k + 1);
    if (frames_[static_cast<std::size_t>(k)].empty()) {
      converged = k;
      return answer::holds;
    }
  }
  return answer::holds;
}

engine_result pdr_engine::run(int max_frames, long conflict_budget) {
  engine_result r;
  r.free_variables = translation_.free_variables();
  const aig_network& net = translation_.network();
  budget_ = conflict_budget;
  spent_ = 0;
  calls_ = 0;
  learned_ = 0;
  top_ = 1;
  // frames_ keeps top_ + 1 entries. Entry 0 stays empty, as frame 0 is the initial state expressed
  // through activation(0).
  frames_.assign(2, {});
  obligations_.clear();
  trace_.clear();
  // Dropped before the rebuild, which would otherwise add the previous run's conflicts and calls
  // to the counters just cleared.
  solver_.reset();
  rebuild_solver();
  auto conflicts = [&] { return spent_ + solver_->conflicts(); };
  auto finish = [&](engine_result::outcome verdict, const std::string& reason) {
    r.verdict = verdict;
    r.gave_up_reason = reason;
    r.k = top_;
    r.steps_checked = top_;
    r.candidates = learned_;
    r.conflicts = conflicts();
    r.sat_calls = calls_ + solver_->calls();
    return r;
  };
  // A run to bad: confirmed on the network, then made shortest and lifted
  // by bounded model checking within its length.
  auto disagreement = [&]() {
    aig_simulator sim(net);
    bool bad = false;
    for (const std::vector<char>& step : trace_) {
      std::vector<std::uint64_t> words;
      // Each input value is spread over all 64 simulation lanes, so reading bit 0 of bad is
      // enough.
      for (char v : step) words.push_back(v ? ~std::uint64_t(0) : 0);
      sim.evaluate(words);
      // bad depends on the current state and inputs, so it is read before advance moves the
      // latches on; the value at the last step decides.
      bad = (sim.value(translation_.bad()) & 1) != 0;
      sim.advance();
    }
    const int length = static_cast<int>(trace_.size());
    if (!bad) return finish(engine_result::outcome::gave_up, "a run to bad did not replay");
    const long left = budget_ - conflicts();
    if (left <= 0)
      return finish(engine_result::outcome::gave_up,
                    "a disagreement at step " + std::to_string(length) + ", conflict budget spent");
    engine_result bmc = bmc_engine(translation_).run(length, left);
    finish(bmc.verdict == engine_result::outcome::not_equivalent ? bmc.verdict : engine_result::outcome::gave_up,
           bmc.verdict == engine_result::outcome::not_equivalent
               ? ""
               : "a disagreement at step " + std::to_string(length) + ", not confirmed within the budget");
    // finish has already filled r with this engine's counts; the bounded search adds its own on
    // top.
    r.conflicts += bmc.conflicts;
    r.sat_calls += bmc.sat_calls;
    r.input_trace = std::move(bmc.input_trace);
    r.lifted_trace = std::move(bmc.lifted_trace);
    r.free_values = std::move(bmc.free_values);
    return r;
  };

  {
    // The frames start at 1, so a run of a single step, bad in the initial state itself, has to be
    // ruled out separately.
    std::vector<int> assumptions;
    assume_frame(0, assumptions);
    assumptions.push_back(bad_);
    const answer a = solve(assumptions);
    if (a == answer::unknown) return finish(engine_result::outcome::gave_up, "conflict budget spent at the initial state");
    if (a == answer::fails) {
      read_model();
      trace_ = {model_inputs_};
      return disagreement();
    }
  }
  for (;;) {
    // Blocks every state of F_N where bad holds.
    for (;;) {
      maybe_rebuild();
      std::vector<int> assumptions;
      assume_frame(top_, assumptions);
      assumptions.push_back(bad_);
      const answer a = solve(assumptions);
      if (a == answer::unknown)
        return finish(engine_result::outcome::gave_up, "conflict budget spent at frame " + std::to_string(top_));
      if (a == answer::holds) break;
      read_model();
      obligation root{{}, top_, -1, {}};
      if (lifted_predecessor(nullptr, root.state, root.inputs) == answer::unknown)
        return finish(engine_result::outcome::gave_up, "conflict budget spent at frame " + std::to_string(top_));
      if (meets_init(root.state)) {
        trace_ = {root.inputs};
        return disagreement();
      }
      obligations_.clear();
      obligations_.push_back(std::move(root));
      const answer b = block(0);
      if (b == answer::fails) return disagreement();
      if (b == answer::unknown)
        return finish(engine_result::outcome::gave_up, "conflict budget spent at frame " + std::to_string(top_));
    }
    // Tested after the frame is cleared: a limit of 3 clears frames 1, 2 and 3, and frame 1 is
    // attempted even for a limit of 0.
    if (top_ >= max_frames) return finish(engine_result::outcome::gave_up, "not proved within " + std::to_string(max_frames) + " frames");
    ++top_;
    frames_.emplace_back();
    int converged = 0;
    if (propagate(converged) == answer::unknown)
      return finish(engine_result::outcome::gave_up, "conflict budget spent pushing clauses at frame " + std::to_string(top_));
    if (converged == 0) continue;

    // F_converged equals its successor: its clauses make the invariant.
    invariant_ = inductive_invariant();
    // The clauses from converged upwards are exactly that frame. It lies below top_, so bad was
    // already excluded from it, and the default k of 1 fits because the frame steps only into
    // itself.
    for (std::size_t j = static_cast<std::size_t>(converged); j < frames_.size(); ++j)
      for (const cube& c : frames_[j]) {
        std::vector<aig_literal> clause;
        for (aig_literal l : c) clause.push_back(aig_not(l));
        invariant_.clauses.push_back(std::move(clause));
      }
    r.proved = static_cast<long>(invariant_.clauses.size());
    std::string why;
    long check_conflicts = 0;
    // The check runs on solvers of its own but draws on the same budget, so its conflicts are
    // added to spent_ before finish reports the total.
    const invariant_checker::verdict v = invariant_checker::check(net, translation_.bad(), invariant_,
                                                                  budget_ - conflicts(), &why, &check_conflicts);
    spent_ += check_conflicts;
    if (v == invariant_checker::verdict::holds) return finish(engine_result::outcome::equivalent, "");
    if (v == invariant_checker::verdict::refuted)
      return finish(engine_result::outcome::gave_up, "the proof check refused the invariant (" + why + ")");
    return finish(engine_result::outcome::gave_up, "conflict budget spent in the proof check");
  }
}
