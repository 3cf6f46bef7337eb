/*
 * Looks for the first step at which bad can hold by adding one frame at a time to a single
 * unrolling and solving with bad assumed in that frame. When a solve succeeds, its model becomes
 * the input trace, and lift runs more solves on the same unrolling to mark the inputs that do not
 * matter. One conflict budget covers both the search and the lifting.
 */
#include "aig/bmc_engine.h"

#include "aig/sat_unrolling.h"

namespace {

// Budget left, never negative: a negative limit would mean none.
long left(long budget, const sat_unrolling& u) { return budget - u.conflicts() > 0 ? budget - u.conflicts() : 0; }

// Marks as 2 the automaton inputs of the trace whose value does not matter:
// with the others and the free signals fixed, bad still holds in the last
// frame. A refutation's failed assumptions drop many inputs at once, then
// each kept input is tried alone. Inputs stay fixed when the budget is out.
void lift(sat_unrolling& u, const aig_network& net, const aig_from_automaton& t, aig_literal bad, long budget,
          std::vector<std::vector<int>>& lifted, const std::vector<std::vector<int>>& free_values) {
  const int frames = static_cast<int>(lifted.size());
  std::vector<int> fixed_free;
  for (int f = 0; f < frames; ++f)
    for (std::size_t i = 0; i < t.free_variables().size(); ++i) {
      // Free signals follow the automaton inputs: with 3 automaton inputs, free signal 1 is
      // network input 4.
      const int lit = u.literal(f, aig_literal_of(net.inputs()[t.nb_automaton_inputs() + i]));
      fixed_free.push_back(free_values[f][i] ? lit : -lit);
    }
  auto input_literal = [&](int f, std::size_t j) {
    const int lit = u.literal(f, aig_literal_of(net.inputs()[j]));
    return lifted[f][j] ? lit : -lit;
  };
  // Refutes bad with the kept inputs; on success drops those not used.
  auto refute_and_drop = [&]() {
    std::vector<int> assumptions = fixed_free;
    // bad is assumed false in the last frame, so an unsatisfiable answer means the assumed inputs
    // alone force it to hold.
    assumptions.push_back(-u.literal(frames - 1, bad));
    for (int f = 0; f < frames; ++f)
      for (std::size_t j = 0; j < t.nb_automaton_inputs(); ++j)
        if (lifted[f][j] != 2) assumptions.push_back(input_literal(f, j));
    if (u.solve(assumptions, left(budget, u)) != sat_unrolling::answer::unsatisfiable) return false;
    // An input whose assumption is not among the failed ones played no part in the refutation, so
    // it can take either value.
    for (int f = 0; f < frames; ++f)
      for (std::size_t j = 0; j < t.nb_automaton_inputs(); ++j)
        if (lifted[f][j] != 2 && !u.failed(input_literal(f, j))) lifted[f][j] = 2;
    return true;
  };
  // Without this first refutation nothing is dropped and the trace keeps its concrete values.
  if (!refute_and_drop()) return;
  for (int f = 0; f < frames; ++f)
    for (std::size_t j = 0; j < t.nb_automaton_inputs(); ++j) {
      if (lifted[f][j] == 2 || left(budget, u) == 0) continue;
      const int kept = lifted[f][j];
      // Marking the input 2 before the call leaves it out of the assumptions; a satisfiable or
      // unknown answer puts its value back.
      lifted[f][j] = 2;
      if (!refute_and_drop()) lifted[f][j] = kept;
    }
}

}  // namespace

bmc_engine::bmc_engine(const aig_from_automaton& translation)
    : bmc_engine(translation.network(), translation.bad(), translation) {}

bmc_engine::bmc_engine(const aig_network& network, aig_literal bad, const aig_from_automaton& translation)
    : network_(network), bad_(bad), translation_(translation) {}

engine_result bmc_engine::run(int max_steps, long conflict_budget) {
  engine_result r;
  r.free_variables = translation_.free_variables();
  const aig_network& net = network_;
  const aig_literal bad = bad_;
  sat_unrolling u(net, true);
  auto finish = [&](engine_result::outcome verdict, const std::string& reason) {
    r.verdict = verdict;
    r.gave_up_reason = reason;
    r.conflicts = u.conflicts();
    r.sat_calls = u.calls();
    return r;
  };
  for (int step = 1; step <= max_steps; ++step) {
    const int f = u.add_frame();
    // bad is an assumption of this call only, so asking about one step does not constrain the
    // later ones.
    switch (u.solve({u.literal(f, bad)}, left(conflict_budget, u))) {
      case sat_unrolling::answer::unknown:
        return finish(engine_result::outcome::gave_up, "conflict budget spent at step " + std::to_string(step));
      case sat_unrolling::answer::unsatisfiable:
        r.steps_checked = step;
        if (net.latches().empty()) return finish(engine_result::outcome::equivalent, "");
        continue;
      case sat_unrolling::answer::satisfiable:
        // Leaves only the switch, to reach the trace extraction below; the unsatisfiable case goes
        // on to the next step instead.
        break;
    }
    // The model is read out in full before lift, which solves again on the same unrolling.
    for (int g = 0; g <= f; ++g) {
      std::vector<int> inputs, free;
      for (std::size_t j = 0; j < net.inputs().size(); ++j) {
        const int v = u.value(u.literal(g, aig_literal_of(net.inputs()[j]))) ? 1 : 0;
        (j < translation_.nb_automaton_inputs() ? inputs : free).push_back(v);
      }
      r.input_trace.push_back(inputs);
      r.free_values.push_back(free);
    }
    // lift overwrites entries with 2, so it works on a copy and input_trace keeps the values
    // found.
    r.lifted_trace = r.input_trace;
    lift(u, net, translation_, bad, conflict_budget, r.lifted_trace, r.free_values);
    return finish(engine_result::outcome::not_equivalent, "");
  }
  return finish(engine_result::outcome::gave_up, "no disagreement within " + std::to_string(max_steps) + " steps");
}
