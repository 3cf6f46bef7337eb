// Prints the processor time and the peak memory of each stage that brings
// a pair of BLIF files to its first state, run as the driver runs them:
// preparse and parse of each file (trace written to a log), composition
// with the equivalence observer, dates of the composed forest, and the
// initial state.
//   reader_bench FIRST SECOND [LOG]   (base names, as for norvex; the log
//                                      goes to /dev/null unless LOG is given)
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "blif/blifFlexLexer.h"
#include "blif/class_blif_parser.h"
#include "expr/Bddexpressionwood.h"
#include "util/huge_page_heap.h"
#include "verify/equiv_observer.h"

namespace {

long peak_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Processor time of each stage: the machine may be shared, so wall time
// says little.
class stage_clock {
 public:
  void lap(const char* stage) {
    const std::clock_t now = std::clock();
    const double seconds = static_cast<double>(now - last_) / CLOCKS_PER_SEC;
    total_ += seconds;
    std::printf("%-10s %7.3f s  peak %7ld MB\n", stage, seconds, peak_kilobytes() / 1024);
    last_ = now;
  }
  double total() const { return total_; }

 private:
  std::clock_t last_ = std::clock();
  double total_ = 0;
};

b_automaton* read_one(class_blif_parser& reader, const std::string& file, std::ifstream& in,
                      std::ofstream& log, stage_clock& clock) {
  reader.preparse(file);
  clock.lap("preparse");
  reader.lexer->yyrestart(&in);
  if (reader.parse(log, 1) != 0) {
    std::fprintf(stderr, "parse error in %s\n", file.c_str());
    std::exit(1);
  }
  clock.lap("parse");
  return reader.automaton;
}

}  // namespace

int main(int argc, char** argv) {
  // As the driver does.
  use_huge_pages_for_heap(std::size_t(1) << 30);
  if (argc < 3) {
    std::fprintf(stderr, "usage: reader_bench FIRST SECOND [LOG]\n");
    return 1;
  }
  const std::string first = std::string(argv[1]) + ".blif";
  const std::string second = std::string(argv[2]) + ".blif";
  std::ifstream in1(first), in2(second);
  std::ofstream log(argc > 3 ? argv[3] : "/dev/null");
  if (!in1 || !in2) {
    std::fprintf(stderr, "cannot open %s or %s\n", first.c_str(), second.c_str());
    return 1;
  }
  stage_clock clock;
  class_blif_parser reader;
  reader.lexer = new blifFlexLexer(&in1, &log);
  b_automaton* a = read_one(reader, first, in1, log, clock);
  b_automaton* b = read_one(reader, second, in2, log, clock);
  b_automaton* composed = observateur_equivalence(a, b);
  clock.lap("compose");
  composed->sort();
  clock.lap("sort");
  const bdd initial = composed->bdd_etat_init();
  clock.lap("initial");
  std::printf("%-10s %7.3f s  peak %7ld MB  (%d equations, %ld nodes)\n", "total", clock.total(),
              peak_kilobytes() / 1024, composed->wood_associee()->exp_number(),
              static_cast<long>(composed->manager_associe()->node_count()));
  return 0;
}
