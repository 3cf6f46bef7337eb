// Prints the time of the composition of two generated automata with an
// observer-like third one, and of successor computations on the result.
//   automaton_bench [equations per automaton] [inputs] [fan-in] [compose|successors]
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "expr/Bddexpressionwood.h"

namespace {

struct lcg {
  std::uint64_t state;
  unsigned next(unsigned bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state >> 33) % bound);
  }
};

// Wall-clock and processor time of one phase (the machine may be shared).
struct stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  double wall_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double cpu_seconds() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

std::list<std::string> numbered(const char* prefix, int count) {
  std::list<std::string> names;
  for (int k = 0; k < count; ++k) names.push_back(prefix + std::to_string(k));
  return names;
}

// A circuit with `equations` equations: registers, outputs and locals. Most
// equations are small gates of two to four earlier signals, as in real
// netlists; every eighth is the parity of `fan_in` earlier signals, a graph
// of 2 * fan_in nodes and 2^fan_in paths, which a copy without memo would
// walk path by path.
b_automaton* generate(int equations, int inputs, int fan_in, std::uint64_t seed) {
  const int registers = equations / 100, outputs = equations / 200;
  const int locals = equations - registers - outputs;
  b_autom_dec* dec = new b_autom_dec(numbered("r", registers), numbered("nr", registers), numbered("in", inputs),
                                     numbered("out", outputs), numbered("l", locals));
  quenda_manager* m = dec->manager_associe();
  lcg rng{seed};
  std::vector<bdd> signals;  // readable signals: states, inputs, then locals as they come
  for (int k = 0; k < registers; ++k) signals.push_back(m->Bdd_var_by_index(k));
  for (int k = 0; k < inputs; ++k) signals.push_back(m->Bdd_var_by_index(2 * registers + k));
  auto pick = [&] { return signals[rng.next(static_cast<unsigned>(signals.size()))]; };
  int made = 0;
  auto random_function = [&] {
    if (++made % 8 == 0) {
      bdd f = m->Bdd_zero();
      for (int k = 0; k < fan_in; ++k) f = m->Bdd_xor(f, pick());
      return f;
    }
    switch (rng.next(4)) {
      case 0: return m->Bdd_and(pick(), m->Bdd_not(pick()));
      case 1: return m->Bdd_or(m->Bdd_and(pick(), pick()), pick());
      case 2: return m->Bdd_xor(pick(), pick());
      default: return m->Bdd_ite(pick(), pick(), m->Bdd_and(pick(), pick()));
    }
  };
  const long first_local = 2 * registers + inputs + outputs;
  for (int k = 0; k < locals; ++k) {
    const bdd variable = m->Bdd_var_by_index(first_local + k);
    new Bddexpression(dec->wood, variable, random_function(), 0, 0);
    signals.push_back(variable);
  }
  for (int k = 0; k < registers; ++k)
    new Bddexpression(dec->wood, m->Bdd_var_by_index(registers + k), random_function(), 0, 0);
  for (int k = 0; k < outputs; ++k)
    new Bddexpression(dec->wood, m->Bdd_var_by_index(2 * registers + inputs + k), random_function(), 0, 0);
  std::vector<int> initial(static_cast<std::size_t>(registers) + 1, 0);
  return new b_automaton(dec, initial.data(), m->Bdd_one(), m->Bdd_one());
}

// Observer-like third automaton: one input per output of each circuit and
// one output, true when every pair agrees.
b_automaton* observer(const b_automaton& a, std::vector<b_automaton_connector>& connectors) {
  std::list<std::string> inputs;
  for (int k = 0; k < a.nb_outputs(); ++k) {
    inputs.push_back("eq1_" + a.nom_output(k));
    inputs.push_back("eq2_" + a.nom_output(k));
    connectors.emplace_back(0, k, 2, 2 * k);
    connectors.emplace_back(1, k, 2, 2 * k + 1);
  }
  b_autom_dec* dec = new b_autom_dec({}, {}, inputs, std::list<std::string>{"equiv"}, std::list<std::string>{});
  quenda_manager* m = dec->manager_associe();
  bdd equal = m->Bdd_one();
  for (int k = 0; k < a.nb_outputs(); ++k)
    equal = m->Bdd_and(equal, m->Bdd_eq(m->Bdd_var_by_index(2 * k), m->Bdd_var_by_index(2 * k + 1)));
  new Bddexpression("equiv", dec->wood, m->Bdd_var_by_name("equiv"), equal, 0, 0, 1);
  int unused = 0;
  return new b_automaton(dec, &unused, m->Bdd_zero(), m->Bdd_zero());
}

b_automaton* compose_pair(b_automaton* first, b_automaton* second) {
  std::vector<b_automaton_connector> connectors;
  b_automaton* obs = observer(*first, connectors);
  const b_automaton* parts[3] = {first, second, obs};
  const std::string names[3] = {"autom1", "autom2", "observer"};
  return new b_automaton(3, parts, names, static_cast<int>(connectors.size()), connectors.data());
}

void bench_composition(int equations, int inputs, int fan_in) {
  b_automaton* first = generate(equations, inputs, fan_in, 1);
  b_automaton* second = generate(equations, inputs, fan_in, 2);
  stopwatch compose_watch;
  b_automaton* composed = compose_pair(first, second);
  const double compose_wall = compose_watch.wall_seconds(), compose_cpu = compose_watch.cpu_seconds();
  stopwatch sort_watch;
  composed->sort();
  std::printf("composition of 2 x %d equations (%d inputs, fan-in %d) with an observer: %.3f s (cpu %.3f s)\n",
              equations, inputs, fan_in, compose_wall, compose_cpu);
  std::printf("  result: %d equations, %ld variables, %ld nodes; sort: %.3f s (cpu %.3f s)\n",
              composed->wood_associee()->exp_number(), composed->manager_associe()->var_count(),
              composed->manager_associe()->next_global_id() - 2, sort_watch.wall_seconds(), sort_watch.cpu_seconds());
}

// Successors along one path of states of a smaller pair with few inputs,
// by the table walk and by forest copies.
void bench_successors(int equations, int inputs, int fan_in, int steps) {
  b_automaton* pair = compose_pair(generate(equations, inputs, fan_in, 3), generate(equations, inputs, fan_in, 4));
  pair->sort();
  std::vector<bdd> conditions(1024), next_states(1024), outputs(1024);
  for (int by_copies = 0; by_copies < (equations <= 1000 ? 2 : 1); ++by_copies) {
    bdd state = pair->bdd_etat_init();
    int total_cases = 0;
    stopwatch watch;
    for (int step = 0; step < steps; ++step) {
      const int n = by_copies ? pair->evaluation_etats_suivants_by_copies(state, conditions.data(),
                                                                         next_states.data(), outputs.data())
                              : pair->evaluation_etats_suivants(state, conditions.data(), next_states.data(),
                                                                outputs.data());
      total_cases += n;
      state = next_states[static_cast<std::size_t>(n - 1)];
    }
    std::printf("successors of %d states of a 2 x %d-equation pair (%d inputs, fan-in %d) %s: %d cases, "
                "%.3f s (cpu %.3f s)\n",
                steps, equations, inputs, fan_in, by_copies ? "by forest copies" : "by table walk", total_cases,
                watch.wall_seconds(), watch.cpu_seconds());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int equations = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int inputs = argc > 2 ? std::atoi(argv[2]) : 32;
  const int fan_in = argc > 3 ? std::atoi(argv[3]) : 16;
  const std::string only = argc > 4 ? argv[4] : "";
  if (only != "successors") bench_composition(equations, inputs, fan_in);
  if (only != "compose") {
    bench_successors(400, 6, 8, 20);
    bench_successors(equations, 4, 8, 20);
  }
  return 0;
}
