// The SAT engines on the bench pairs: for every pair of abc_timings.tsv
// (original, partner), and for one mutant of the partner (its first table's
// first row dropped), induction then, when it does not prove the pair,
// bounded model checking; then property-directed reachability on its own.
// Prints per pair the network size, the verdicts, the engine figures and
// processor seconds, and ABC's dsec median seconds from the table.
// ENGINES "pdr" runs property-directed reachability alone.
// PDR_FRAMES and PDR_CONFLICTS bound PDR (default 1000 and 2000000).
//   aig_bench BENCH_DIR [MAX_LATCHES [PAIR_SUBSTRING [ENGINES [PDR_FRAMES [PDR_CONFLICTS]]]]]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aig/aig_from_automaton.h"
#include "aig/bmc_engine.h"
#include "aig/induction_engine.h"
#include "aig/pdr_engine.h"
#include "blif/blifFlexLexer.h"
#include "blif/class_blif_parser.h"
#include "verify/equiv_observer.h"

namespace {

int pdr_frames = 1000;
long pdr_conflicts = 2000000;

b_automaton* read_text(const std::string& text) {
  // Everything read lives until the process ends, as in a run.
  auto* reader = new class_blif_parser();
  auto* in = new std::istringstream(text);
  static std::ostringstream echo;
  reader->lexer = new blifFlexLexer(in, &echo);
  std::istringstream pre(text);
  reader->preparse(pre, "bench.blif");
  reader->lexer->yyrestart(in);
  std::ostringstream trace;
  if (reader->parse(trace, 0) != 0) return nullptr;
  return reader->automaton;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with the first on-set or off-set row after the first ".names"
// line with inputs removed: a small fault.
std::string mutant_of(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  bool armed = false, done = false;
  while (std::getline(in, line)) {
    if (!done && armed && !line.empty() && line[0] != '.') {
      done = true;
      continue;
    }
    armed = line.rfind(".names ", 0) == 0 && line.find(' ', 7) != std::string::npos;
    out += line + "\n";
  }
  return out;
}

const char* name_of(engine_result::outcome o) {
  return o == engine_result::outcome::equivalent ? "equivalent"
         : o == engine_result::outcome::not_equivalent ? "different" : "gave_up";
}

void run_pair(const std::string& what, const std::string& text1, const std::string& text2, std::size_t max_latches,
              const std::string& abc_seconds, bool pdr_only) {
  b_automaton* a = read_text(text1);
  b_automaton* b = read_text(text2);
  if (a == nullptr || b == nullptr) {
    std::printf("%-28s not read\n", what.c_str());
    return;
  }
  b_automaton* composed = observateur_equivalence(a, b);
  composed->sort();
  const std::clock_t start = std::clock();
  const aig_from_automaton t(composed);
  if (!t.usable()) {
    std::printf("%-28s unusable: %s\n", what.c_str(), t.why().c_str());
    return;
  }
  const aig_network& net = t.network();
  if (net.latches().size() > max_latches) return;
  engine_result r;
  if (!pdr_only) r = induction_engine(t).run(4, 2000000);
  const double induction_s = double(std::clock() - start) / CLOCKS_PER_SEC;
  engine_result bmc;
  if (!pdr_only && r.verdict != engine_result::outcome::equivalent) bmc = bmc_engine(t).run(50, 2000000);
  const double total_s = double(std::clock() - start) / CLOCKS_PER_SEC;
  const std::clock_t pdr_start = std::clock();
  const engine_result pdr = pdr_engine(t).run(pdr_frames, pdr_conflicts);
  const double pdr_s = double(std::clock() - pdr_start) / CLOCKS_PER_SEC;
  std::printf("%-28s %6zu %7zu | %-10s k=%d cand=%-6ld proved=%-6ld confl=%-8ld calls=%-5ld %7.2fs | bmc %-10s steps=%-3zu confl=%-8ld %7.2fs | pdr %-10s frames=%-3d learned=%-6ld inv=%-5ld confl=%-8ld calls=%-6ld %7.2fs | abc %ss  %s %s\n",
              what.c_str(), net.latches().size(), net.and_count(), name_of(r.verdict), r.k, r.candidates, r.proved,
              r.conflicts, r.sat_calls, induction_s, r.verdict == engine_result::outcome::equivalent ? "-" : name_of(bmc.verdict),
              bmc.verdict == engine_result::outcome::not_equivalent ? bmc.input_trace.size() : std::size_t(bmc.steps_checked),
              bmc.conflicts, total_s - induction_s, name_of(pdr.verdict), pdr.k, pdr.candidates, pdr.proved,
              pdr.conflicts, pdr.sat_calls, pdr_s, abc_seconds.c_str(),
              r.verdict == engine_result::outcome::equivalent ? "" : r.gave_up_reason.c_str(), pdr.gave_up_reason.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: aig_bench BENCH_DIR [MAX_LATCHES [PAIR_SUBSTRING [ENGINES [PDR_FRAMES [PDR_CONFLICTS]]]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t max_latches = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  const std::string filter = argc > 3 ? argv[3] : "";
  const bool pdr_only = argc > 4 && std::string(argv[4]) == "pdr";
  if (argc > 5) pdr_frames = std::atoi(argv[5]);
  if (argc > 6) pdr_conflicts = std::atol(argv[6]);
  std::ifstream table(dir + "/abc_timings.tsv");
  std::string line;
  std::getline(table, line);
  std::printf("%-28s %6s %7s\n", "pair", "latch", "and");
  while (std::getline(table, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string f; std::getline(cells, f, '\t');) fields.push_back(f);
    if (fields.size() < 10) continue;
    const std::string partner = fields[9];
    if (partner.find(filter) == std::string::npos) continue;
    const std::string original = partner.substr(0, partner.find('/') + 1) + fields[0] + ".blif";
    const std::string text1 = file_text(dir + "/" + original), text2 = file_text(dir + "/" + partner);
    const std::string name = partner.substr(partner.find('/') + 1);
    run_pair(name, text1, text2, max_latches, fields[7], pdr_only);
    run_pair(name + " mutant", text1, mutant_of(text2), max_latches, "-", pdr_only);
  }
  return 0;
}
