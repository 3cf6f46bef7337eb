// Times the forest operations of a successor computation on a chain of
// equations x1 = a, x2 = x1, ..., xn = x(n-1): building it, a loop over
// exp(k) for every k, compute_dates, a copy that shares the manager, one
// reduce_expressions under a (which turns the whole chain into constants)
// and a right-side change at the end of the chain (its walks run along the
// whole chain). The chain is laid out once with rising and once with
// falling variable indexes; in the falling layout a walk in index order
// meets the chain backwards, which is where order-bound passes go
// quadratic. Prints processor seconds, one line per size and layout; the
// time per equation should stay flat as n grows.
//
// Usage: expr_bench [n...]   (default 20000 200000)

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Processor time, steadier than wall time on a shared machine.
double seconds(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void run(long n, bool rising) {
  quenda_manager m;
  Bddexpressionwood w(&m);
  auto at = [&](long k) { return rising ? k : n - k; };
  const double build = seconds([&] {
    for (long k = 0; k <= n; ++k) w.New_var_last("x" + std::to_string(rising ? k : n - k));
    for (long k = 1; k <= n; ++k)
      new Bddexpression(&w, m.Bdd_var_by_index(at(k)), m.Bdd_var_by_index(at(k - 1)), 0, 0);
  });
  long visited = 0;
  const double walking = seconds([&] {
    for (int k = 0; k < w.exp_number(); ++k) visited += w.exp(k)->getW();
  });
  int levels = 0;
  const double dates = seconds([&] { levels = w.compute_dates(); });
  w.common_bdd_manager = 1;
  Bddexpressionwood* copy = nullptr;
  const double copying = seconds([&] { copy = new Bddexpressionwood(&w); });
  const double reducing = seconds([&] { copy->reduce_expressions(m.Bdd_var_by_index(at(0)), {1}); });
  const int left = copy->exp_number();
  delete copy;
  const double changing = seconds([&] {
    w.Exp_table()[at(n)]->setBddExp(m.Bdd_or(m.Bdd_var_by_index(at(n - 1)), m.Bdd_var_by_index(at(0))));
  });
  std::printf("n=%-7ld %-7s build %6.3f s  exp(k) loop %6.3f s  compute_dates %6.3f s  shared copy %6.3f s  "
              "reduce_expressions %6.3f s  setBddExp %6.3f s  (equations %ld, levels %d, left %d)\n",
              n, rising ? "rising" : "falling", build, walking, dates, copying, reducing, changing, visited, levels,
              left);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {20000, 200000};
  for (long n : sizes)
    for (bool rising : {true, false}) run(n, rising);
  return 0;
}
