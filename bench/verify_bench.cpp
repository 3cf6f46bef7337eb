// Exploration speed of the equivalence check: an n-bit counter with an
// enable input against itself, composed with the observer, for growing n
// (2^n reachable states, two input cases per state). Prints, per size, the
// states covered, processor seconds, states per second and peak memory.
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"
#include "verify/check_b_automaton.h"
#include "verify/equiv_observer.h"

namespace {

// Registers b0..b(n-1), input en, output y = b(n-1); b_k toggles when en
// and every lower bit are 1.
b_automaton* counter(int n) {
  std::list<std::string> states, nexts;
  for (int k = 0; k < n; ++k) {
    states.push_back("b" + std::to_string(k));
    nexts.push_back("nb" + std::to_string(k));
  }
  b_autom_dec record(states, nexts, std::list<std::string>{"en"}, std::list<std::string>{"y"},
                     std::list<std::string>{});
  quenda_manager* m = record.manager_associe();
  Bddexpressionwood* wood = record.wood_associee();
  bdd carry = m->Bdd_var_by_name("en");
  for (int k = 0; k < n; ++k) {
    const bdd b = m->Bdd_var_by_index(k);
    new Bddexpression("nb" + std::to_string(k), wood, m->Bdd_var_by_index(n + k),
                      m->Bdd_xor(b, carry), 0, 0);
    carry = m->Bdd_and(carry, b);
  }
  new Bddexpression("y", wood, m->Bdd_var_by_name("y"), m->Bdd_var_by_index(n - 1), 0, 0);
  const std::vector<int> initial(n, 0);
  return new b_automaton(&record, initial.data(), m->Bdd_one(), m->Bdd_zero());
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  std::printf("%6s %10s %10s %14s %12s\n", "bits", "states", "cpu_s", "states_per_s", "peak_kib");
  for (int n : {6, 8, 10, 12}) {
    b_automaton* composed = observateur_equivalence(counter(n), counter(n));
    composed->sort();
    const std::clock_t start = std::clock();
    const int verdict = check_always_true_property("/dev/null", composed, composed->nb_outputs() - 1);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (verdict != 1) std::printf("unexpected verdict for %d bits\n", n);
    std::printf("%6d %10d %10.2f %14.0f %12ld\n", n, 1 << n, seconds, (1 << n) / seconds,
                peak_kib());
  }
  return 0;
}
