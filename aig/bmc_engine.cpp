#include "aig/bmc_engine.h"

#include "aig/sat_unrolling.h"
#include "aig/ternary_value.h"

namespace {

// Budget left, never negative: a negative limit would mean none.
long left(long budget, const sat_unrolling& u) { return budget - u.conflicts() > 0 ? budget - u.conflicts() : 0; }

// Past this many node evaluations, the inputs not yet tried stay fixed.
constexpr long kMostLiftEvaluations = 1L << 26;

// Three-valued simulation of the trace, frame by frame.
class trace_values {
 public:
  trace_values(const aig_network& net, const aig_from_automaton& t, const std::vector<std::vector<int>>& inputs,
               const std::vector<std::vector<int>>& free_values)
      : net_(net), t_(t), inputs_(inputs), free_values_(free_values) {}

  // Frame f's values into out, from the frame before (null: the initial state).
  void simulate(int f, const std::vector<char>* before, std::vector<char>& out) const {
    const std::size_t n = net_.node_count();
    out.resize(n);
    out[0] = 0;
    const std::size_t automaton_inputs = t_.nb_automaton_inputs();
    for (std::uint32_t x = 1; x < n; ++x) switch (net_.kind(x)) {
        case aig_network::node_kind::input: {
          const std::size_t j = net_.leaf_position(x);
          out[x] = static_cast<char>(j < automaton_inputs ? inputs_[f][j] : free_values_[f][j - automaton_inputs]);
          break;
        }
        case aig_network::node_kind::latch: {
          const aig_network::latch& l = net_.latches()[net_.leaf_position(x)];
          out[x] = before == nullptr ? static_cast<char>(l.init) : ternary_of(*before, l.next);
          break;
        }
        case aig_network::node_kind::conjunction: {
          out[x] = ternary_and(ternary_of(out, net_.fanin0(x)), ternary_of(out, net_.fanin1(x)));
          break;
        }
        case aig_network::node_kind::constant:
          break;
      }
  }

 private:
  const aig_network& net_;
  const aig_from_automaton& t_;
  const std::vector<std::vector<int>>& inputs_;
  const std::vector<std::vector<int>>& free_values_;
};

// Marks as 2 the automaton inputs of the trace whose value does not matter:
// with the others and the free signals fixed, bad still holds in the last
// frame. A justification of bad back through the frames keeps only the
// inputs it reads (a conjunction at 0 needs one fanin at 0); then each kept
// input is let go alone, and stays so where a three-valued simulation still
// shows bad. No solver call: lifting input by input with one cost more than
// the search that found the trace.
void lift(const aig_network& net, const aig_from_automaton& t, aig_literal bad, std::vector<std::vector<int>>& lifted,
          const std::vector<std::vector<int>>& free_values) {
  using kind = aig_network::node_kind;
  const int frames = static_cast<int>(lifted.size());
  const std::size_t n = net.node_count();
  const trace_values sim(net, t, lifted, free_values);
  std::vector<std::vector<char>> values(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) sim.simulate(f, f > 0 ? &values[f - 1] : nullptr, values[f]);
  if (ternary_of(values.back(), bad) != 1) return;

  std::vector<std::vector<char>> needed(static_cast<std::size_t>(frames), std::vector<char>(n, 0));
  needed.back()[aig_node_of(bad)] = 1;
  for (int f = frames; f-- > 0;) {
    std::vector<char>& need = needed[f];
    const std::vector<char>& v = values[f];
    for (std::uint32_t x = static_cast<std::uint32_t>(n); x-- > 1;) {
      if (!need[x]) continue;
      if (net.kind(x) == kind::latch) {
        if (f > 0) needed[f - 1][aig_node_of(net.latches()[net.leaf_position(x)].next)] = 1;
      } else if (net.kind(x) == kind::conjunction) {
        const aig_literal a = net.fanin0(x), b = net.fanin1(x);
        const char va = ternary_of(v, a), vb = ternary_of(v, b);
        if (va == 1 && vb == 1) {
          need[aig_node_of(a)] = need[aig_node_of(b)] = 1;
        } else if (va == 0 && vb == 0) {
          // One fanin at 0 is enough; one already needed costs nothing.
          if (!need[aig_node_of(a)] && !need[aig_node_of(b)]) need[aig_node_of(a)] = 1;
        } else {
          need[aig_node_of(va == 0 ? a : b)] = 1;
        }
      }
    }
  }
  bool dropped = false;
  for (int f = 0; f < frames; ++f)
    for (std::size_t j = 0; j < t.nb_automaton_inputs(); ++j)
      if (!needed[f][net.inputs()[j]] && lifted[f][j] != kTernaryUnknown) {
        lifted[f][j] = kTernaryUnknown;
        dropped = true;
      }
  needed.clear();
  if (dropped)
    for (int f = 0; f < frames; ++f) sim.simulate(f, f > 0 ? &values[f - 1] : nullptr, values[f]);

  // Each kept input let go: the frames from its own on are simulated again
  // until one passes on the same next states as before.
  const auto& latches = net.latches();
  std::vector<std::vector<char>> tried(static_cast<std::size_t>(frames));
  long evaluations = 0;
  for (int f = 0; f < frames; ++f)
    for (std::size_t j = 0; j < t.nb_automaton_inputs(); ++j) {
      if (lifted[f][j] == kTernaryUnknown) continue;
      if (evaluations > kMostLiftEvaluations) return;
      const int kept = lifted[f][j];
      lifted[f][j] = kTernaryUnknown;
      bool still_bad = true;
      int last_changed = f;
      for (int g = f; g < frames; ++g) {
        sim.simulate(g, g > f ? &tried[g - 1] : g > 0 ? &values[g - 1] : nullptr, tried[g]);
        evaluations += static_cast<long>(n);
        last_changed = g;
        if (g + 1 == frames) {
          still_bad = ternary_of(tried[g], bad) == 1;
          break;
        }
        bool same_next = true;
        for (const aig_network::latch& l : latches)
          if (ternary_of(tried[g], l.next) != ternary_of(values[g], l.next)) {
            same_next = false;
            break;
          }
        if (same_next) break;
      }
      if (!still_bad) {
        lifted[f][j] = kept;
        continue;
      }
      for (int g = f; g <= last_changed; ++g) values[g].swap(tried[g]);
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
    switch (u.solve({u.literal(f, bad)}, left(conflict_budget, u))) {
      case sat_unrolling::answer::unknown:
        return finish(engine_result::outcome::gave_up, "conflict budget spent at step " + std::to_string(step));
      case sat_unrolling::answer::unsatisfiable:
        r.steps_checked = step;
        if (net.latches().empty()) return finish(engine_result::outcome::equivalent, "");
        continue;
      case sat_unrolling::answer::satisfiable:
        break;
    }
    for (int g = 0; g <= f; ++g) {
      std::vector<int> inputs, free;
      for (std::size_t j = 0; j < net.inputs().size(); ++j) {
        const int v = u.value(u.literal(g, aig_literal_of(net.inputs()[j]))) ? 1 : 0;
        (j < translation_.nb_automaton_inputs() ? inputs : free).push_back(v);
      }
      r.input_trace.push_back(inputs);
      r.free_values.push_back(free);
    }
    r.lifted_trace = r.input_trace;
    lift(net, translation_, bad, r.lifted_trace, r.free_values);
    return finish(engine_result::outcome::not_equivalent, "");
  }
  return finish(engine_result::outcome::gave_up, "no disagreement within " + std::to_string(max_steps) + " steps");
}
