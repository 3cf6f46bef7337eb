// Builds the same functions with norvex's BDD package and with BuDDy and
// prints, per workload, both build times, their ratio, norvex's node count
// and both peak memories. Every run happens in a child process of its own,
// so that its peak resident size is its own and BuDDy's global state starts
// fresh. Both packages must agree on the number of satisfying assignments of
// every result; norvex's multiplier outputs are also checked against integer
// products.
//
// Usage: bdd_bench [--runs N] [--only norvex|buddy] [workload...]
// (workloads: queens8 queens9 queens10 mult8 mult10; default all; the best
// of N runs is shown, N = 3; --only runs one package, for profiling)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/quenda_manager.h"
#include "bdd_buddy.h"

namespace {

using u128 = unsigned __int128;

// Figures of one norvex run; the layout mirrors buddy_run.
struct norvex_run {
  double seconds = 0;
  int results = 0;
  double satcount[64] = {};
  long result_nodes = 0;  // distinct nodes below all results
  long table_nodes = 0;   // every node of the manager (nothing is freed)
  int products_checked = 0;
  int products_wrong = 0;
};

// Exact model counting over the manager's variables, on the public handle
// operations only.
class model_counter {
 public:
  model_counter(quenda_manager* m, long vars) : m_(m), vars_(vars) {}

  // Satisfying assignments of f over all variables.
  u128 count(const bdd& f) { return below(f, 0); }

  // Distinct inner nodes below the given functions.
  long nodes(const std::vector<bdd>& fs) {
    std::unordered_map<const void*, char> seen;
    std::vector<bdd> stack(fs.begin(), fs.end());
    while (!stack.empty()) {
      bdd f = stack.back();
      stack.pop_back();
      if (m_->Bdd_is_tautology(f) || !seen.emplace(f.node(), 1).second) continue;
      stack.push_back(m_->Bdd_then(f));
      stack.push_back(m_->Bdd_else(f));
    }
    return static_cast<long>(seen.size());
  }

 private:
  long level(const bdd& f) { return m_->Bdd_is_tautology(f) ? vars_ : m_->Bdd_if_index(f); }

  // Assignments of the variables from index `from` on that satisfy f.
  u128 below(const bdd& f, long from) {
    const long at = level(f);
    u128 c;
    if (m_->Bdd_is_tautology(f)) {
      c = m_->Bdd_is_one_tautologic(f) ? 1 : 0;
    } else {
      const bdd positive(m_, +1, f.node());
      auto it = memo_.find(f.node());
      if (it == memo_.end()) {
        const u128 n = below(m_->Bdd_then(positive), at + 1) + below(m_->Bdd_else(positive), at + 1);
        it = memo_.emplace(f.node(), n).first;
      }
      c = it->second;
      if (f.link_type() < 0) c = (u128{1} << (vars_ - at)) - c;
    }
    return c << (at - from);
  }

  quenda_manager* m_;
  long vars_;
  std::unordered_map<const void*, u128> memo_;
};

// Value of f under an assignment given per variable index.
bool evaluate(quenda_manager& m, bdd f, const std::vector<char>& value) {
  while (!m.Bdd_is_tautology(f)) f = value[m.Bdd_if_index(f)] ? m.Bdd_then(f) : m.Bdd_else(f);
  return m.Bdd_is_one_tautologic(f);
}

// Processor time of this process, as the BuDDy side measures it.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void norvex_queens(int n, norvex_run* run) {
  quenda_manager m;
  std::vector<bdd> x;
  for (int v = 0; v < n * n; ++v) x.push_back(m.New_var_last("x" + std::to_string(v)));
  const double t0 = cpu_seconds();
  bdd queen = m.Bdd_one();
  for (int i = 0; i < n; ++i) {
    bdd row = m.Bdd_zero();
    for (int j = 0; j < n; ++j) row = m.Bdd_or(row, x[i * n + j]);
    queen = m.Bdd_and(queen, row);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      bdd cell = m.Bdd_one();
      const bdd nx = m.Bdd_not(x[i * n + j]);
      auto exclude = [&](int y) { cell = m.Bdd_and(cell, m.Bdd_or(nx, m.Bdd_not(x[y]))); };
      for (int k = 0; k < n; ++k) {
        const int d1 = k - i + j, d2 = i + j - k;
        if (k != j) exclude(i * n + k);
        if (k != i) exclude(k * n + j);
        if (k != i && d1 >= 0 && d1 < n) exclude(k * n + d1);
        if (k != i && d2 >= 0 && d2 < n) exclude(k * n + d2);
      }
      queen = m.Bdd_and(queen, cell);
    }
  run->seconds = cpu_seconds() - t0;
  run->results = 1;
  model_counter counter(&m, n * n);
  run->satcount[0] = static_cast<double>(counter.count(queen));
  run->result_nodes = counter.nodes({queen});
  run->table_nodes = static_cast<long>(m.node_count()) + 1;
}

void norvex_multiplier(int n, norvex_run* run) {
  quenda_manager m;
  std::vector<bdd> a, b;
  for (int j = 0; j < n; ++j) {
    a.push_back(m.New_var_last("a" + std::to_string(j)));
    b.push_back(m.New_var_last("b" + std::to_string(j)));
  }
  auto xor2 = [&](const bdd& x, const bdd& y) {
    return m.Bdd_or(m.Bdd_and(x, m.Bdd_not(y)), m.Bdd_and(m.Bdd_not(x), y));
  };
  const double t0 = cpu_seconds();
  std::vector<bdd> sum(2 * n, m.Bdd_zero());
  for (int i = 0; i < n; ++i) {
    bdd carry = m.Bdd_zero();
    for (int j = 0; j < n; ++j) {
      const bdd pp = m.Bdd_and(a[j], b[i]);
      const bdd x = sum[i + j];
      const bdd hx = xor2(x, pp);
      sum[i + j] = xor2(hx, carry);
      carry = m.Bdd_or(m.Bdd_and(x, pp), m.Bdd_and(carry, hx));
    }
    sum[i + n] = carry;
  }
  run->seconds = cpu_seconds() - t0;
  run->results = 2 * n;
  model_counter counter(&m, 2 * n);
  for (int k = 0; k < 2 * n; ++k) run->satcount[k] = static_cast<double>(counter.count(sum[k]));
  run->result_nodes = counter.nodes(sum);
  run->table_nodes = static_cast<long>(m.node_count()) + 1;

  std::mt19937_64 rng(12345);
  const uint64_t mask = (uint64_t{1} << n) - 1;
  std::vector<std::pair<uint64_t, uint64_t>> operands = {{0, 0}, {mask, mask}, {mask, 1}, {1, mask}};
  for (int r = 0; r < 60; ++r) operands.push_back({rng() & mask, rng() & mask});
  for (const auto& ab : operands) {
    std::vector<char> value(2 * n);
    for (int j = 0; j < n; ++j) {
      value[2 * j] = (ab.first >> j) & 1;
      value[2 * j + 1] = (ab.second >> j) & 1;
    }
    const uint64_t product = ab.first * ab.second;
    bool ok = true;
    for (int k = 0; k < 2 * n; ++k) ok = ok && evaluate(m, sum[k], value) == (((product >> k) & 1) != 0);
    ++run->products_checked;
    run->products_wrong += !ok;
  }
}

// Runs job in a child process and copies its figures back; *peak_kib gets
// the child's peak resident size. Returns false when the child failed.
template <class Figures>
bool in_child(const std::function<void(Figures*)>& job, Figures* out, long* peak_kib) {
  int fd[2];
  if (pipe(fd) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fd[0]);
    Figures f;
    job(&f);
    const char* p = reinterpret_cast<const char*>(&f);
    size_t left = sizeof f;
    while (left > 0) {
      const ssize_t w = write(fd[1], p, left);
      if (w <= 0) _exit(3);
      p += w;
      left -= static_cast<size_t>(w);
    }
    _exit(0);  // the figures are out; skip teardown
  }
  close(fd[1]);
  char* p = reinterpret_cast<char*>(out);
  size_t got = 0;
  while (got < sizeof *out) {
    const ssize_t r = read(fd[0], p + got, sizeof *out - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  *peak_kib = usage.ru_maxrss;
  return got == sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct workload {
  std::string name;
  std::function<void(norvex_run*)> norvex;
  std::function<void(buddy_run*)> buddy;
  double known_solutions;  // n-queens solution count, 0 when not applicable
  bool has_target;         // ratio target of 2.0 applies
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string only;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only = argv[++i];
    else
      wanted.push_back(argv[i]);
  }

  std::vector<workload> all;
  const double solutions[] = {92, 352, 724};
  for (int n = 8; n <= 10; ++n)
    all.push_back({"queens" + std::to_string(n), [n](norvex_run* r) { norvex_queens(n, r); },
                   [n](buddy_run* r) { buddy_queens(n, r); }, solutions[n - 8], n == 9});
  for (int n : {8, 10})
    all.push_back({"mult" + std::to_string(n), [n](norvex_run* r) { norvex_multiplier(n, r); },
                   [n](buddy_run* r) { buddy_multiplier(n, r); }, 0, n == 10});

  long base_kib = 0;
  norvex_run idle;
  in_child<norvex_run>([](norvex_run*) {}, &idle, &base_kib);
  std::printf("best of %d runs; times: processor time of the build, without package set-up and teardown;\n"
              "peak: the child's max RSS "
              "(an idle child: %.1f MiB)\n\n",
              runs, base_kib / 1024.0);
  std::printf("%-9s %11s %11s %7s %12s %12s %12s %10s %10s  %s\n", "workload", "norvex ms", "BuDDy ms",
              "ratio", "norvex nodes", "result nodes", "BuDDy nodes", "norvex MiB", "BuDDy MiB", "check");

  bool all_ok = true;
  for (const workload& w : all) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), w.name) == wanted.end()) continue;
    norvex_run nbest;
    buddy_run bbest{};
    long npeak = 0, bpeak = 0;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
      norvex_run nr;
      buddy_run br{};
      long np = 0, bp = 0;
      if (only != "buddy") ok = in_child<norvex_run>(w.norvex, &nr, &np) && ok;
      if (only != "norvex") ok = in_child<buddy_run>(w.buddy, &br, &bp) && ok;
      if (r == 0 || nr.seconds < nbest.seconds) nbest = nr;
      if (r == 0 || br.seconds < bbest.seconds) bbest = br;
      npeak = std::max(npeak, np);
      bpeak = std::max(bpeak, bp);
    }
    std::string check = ok ? "ok" : "child failed";
    for (int k = 0; check == "ok" && only.empty() && k < nbest.results; ++k)
      if (nbest.results != bbest.results || nbest.satcount[k] != bbest.satcount[k])
        check = "satcount differs on result " + std::to_string(k);
    const double first_count = only == "buddy" ? bbest.satcount[0] : nbest.satcount[0];
    if (check == "ok" && w.known_solutions > 0 && first_count != w.known_solutions)
      check = "wrong number of solutions";
    if (check == "ok" && nbest.products_wrong > 0)
      check = std::to_string(nbest.products_wrong) + " wrong products";
    if (check == "ok" && nbest.products_checked > 0)
      check = "ok (" + std::to_string(nbest.products_checked) + " products)";
    if (check.rfind("ok", 0) == 0 && !only.empty()) check += ", " + only + " only";
    all_ok = all_ok && check.rfind("ok", 0) == 0;
    const double ratio = nbest.seconds / bbest.seconds;
    char ratio_text[32] = "-";
    if (only.empty()) std::snprintf(ratio_text, sizeof ratio_text, "%.2f", ratio);
    const char* verdict = "";
    if (w.has_target && only.empty()) verdict = ratio <= 2.0 ? "; ratio target 2.0 met" : "; ratio target 2.0 MISSED";
    std::printf("%-9s %11.1f %11.1f %7s %12ld %12ld %12ld %10.1f %10.1f  %s%s\n", w.name.c_str(),
                1e3 * nbest.seconds, 1e3 * bbest.seconds, ratio_text, nbest.table_nodes, nbest.result_nodes,
                bbest.result_nodes, npeak / 1024.0, bpeak / 1024.0, check.c_str(), verdict);
    std::fflush(stdout);
  }
  return all_ok ? 0 : 1;
}
