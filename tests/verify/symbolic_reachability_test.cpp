// Runs of the binary with and without the proof of agreeing pairs must print
// the same: standard output and error, status, log and result file (its
// seconds figure aside). The explicit search alone runs with
// NORVEX_EXPLICIT_ONLY set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "circuit_generator.h"
#include "norvex_process.h"
#include "seq_circuit.h"

namespace {

const std::string kFixtures = CROSSCHECK_FIXTURES;

struct run_record {
  norvex_outcome outcome;
  std::string log, result;
};

// Only the figure is masked. The number of states and of bad cases on the lines around it stays in
// the text, so a difference there still fails the comparison. Text without the phrase comes back
// unchanged.
std::string without_seconds(const std::string& result) {
  static const std::regex seconds("EXPLORATION TERMINATED IN [0-9]+ SECONDS");
  return std::regex_replace(result, seconds, "EXPLORATION TERMINATED IN _ SECONDS");
}

// Each run gets its own scratch directory, so neither can read the log or result file the other
// left. The circuits are always stored as a and b, which keeps file names in the output equal
// between runs.
run_record run(const std::string& first, const std::string& second, bool explicit_only) {
  scratch_dir dir;
  dir.write_blif("a", first);
  dir.write_blif("b", second);
  if (explicit_only)
    setenv("NORVEX_EXPLICIT_ONLY", "1", 1);
  else
    unsetenv("NORVEX_EXPLICIT_ONLY");
  // The variable must be set or cleared before the binary starts, as a process takes its
  // environment from the one that starts it. Clearing it also for the fast run keeps a value from
  // the caller's shell from turning both runs into the explicit search.
  run_record r;
  r.outcome = run_norvex(dir.path(), "a", "b");
  unsetenv("NORVEX_EXPLICIT_ONLY");
  r.log = read_file(dir.file("a_b.log"));
  r.result = without_seconds(read_file(dir.file("a_b.rst")));
  return r;
}

// The two runs are compared with each other, not with an expected verdict, so a pair that ends in
// an error is a valid case as long as both runs fail alike.
void expect_same_runs(const std::string& first, const std::string& second, const std::string& label) {
  const run_record fast = run(first, second, false);
  const run_record slow = run(first, second, true);
  EXPECT_EQ(fast.outcome.status, slow.outcome.status) << label;
  EXPECT_EQ(fast.outcome.signal, slow.outcome.signal) << label;
  EXPECT_EQ(fast.outcome.out, slow.outcome.out) << label;
  EXPECT_EQ(fast.outcome.err, slow.outcome.err) << label;
  EXPECT_EQ(fast.log, slow.log) << label;
  EXPECT_EQ(fast.result, slow.result) << label;
}

TEST(symbolic_reachability, generated_pairs_equivalent_and_not) {
  circuit_generator gen(4242);
  for (int i = 0; i < 24; ++i) {
    // Pairs 0 to 15 are built with rich false and 16 to 23 with rich true. Even pairs are only
    // rewritten, odd ones mutated first, so pair 17 is both rich and mutated. Nothing here
    // requires a mutant to differ from its source.
    const bool rich = i >= 16;
    const seq_circuit c = gen.random_circuit("g" + std::to_string(i), rich);
    const seq_circuit partner = i % 2 == 0 ? gen.rewrite(c) : gen.rewrite(gen.mutate(c));
    expect_same_runs(c.to_blif(), partner.to_blif(), "pair " + std::to_string(i));
  }
}

TEST(symbolic_reachability, bench_pairs) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"s27", "s27_opt"}, {"s27", "s27_onehot"}, {"s298", "s298_ret"}, {"s386", "s386_opt"},
      {"s208", "s208_ret"}};
  for (const auto& [first, second] : pairs)
    expect_same_runs(read_file(kFixtures + "/" + first + ".blif"), read_file(kFixtures + "/" + second + ".blif"),
                     first + "/" + second);
}

// Circuits the proof must leave to the explicit search: a register without a
// driver, a loop through locals, an output only one side has, more than nine
// inputs, and states with many cases.
TEST(symbolic_reachability, circuits_outside_the_proof) {
  const std::string header_one_input = ".model m\n.inputs a\n.outputs o\n";
  struct odd_pair {
    const char* label;
    std::string first, second;
  };
  // The cover has eleven columns, the ten inputs and then q. The register is set next when i0 or
  // i1 is 1, or when i9 and q both are; the output is q and i9.
  std::string ten_inputs = ".model wide\n.inputs i0 i1 i2 i3 i4 i5 i6 i7 i8 i9\n.outputs o\n"
                           ".latch n q 0\n.names i0 i1 i2 i3 i4 i5 i6 i7 i8 i9 q n\n"
                           "1---------- 1\n-1--------- 1\n---------11 1\n"
                           ".names q i9 o\n11 1\n.end\n";
  // Nine inputs, each state splitting into many cases.
  std::string nine_inputs = ".model many\n.inputs i0 i1 i2 i3 i4 i5 i6 i7 i8\n.outputs o\n"
                            ".latch n q 0\n.names i0 i1 i2 i3 i4 i5 i6 i7 i8 q n\n"
                            "1-0-1-0-1- 1\n-1-0-1-0-1 1\n0-0-0-0-0- 1\n"
                            ".names i0 i1 i2 i3 i4 i5 i6 i7 i8 o\n101010101 1\n010101010 1\n.end\n";
  // In the loop row x is a or y while y is x, so x depends on itself with no register between; its
  // partner drives o from a directly. In the row with extra, that output is the inverse of a and
  // exists in the first circuit alone. The undriven and wide rows pair a circuit with its own
  // copy.
  const std::vector<odd_pair> pairs = {
      {"undriven register", header_one_input + ".latch n q 0\n.names q a o\n11 1\n.end\n",
       header_one_input + ".latch n q 0\n.names q a o\n11 1\n.end\n"},
      {"loop through locals", header_one_input + ".names a y x\n1- 1\n-1 1\n.names x y\n1 1\n.names x o\n1 1\n.end\n",
       header_one_input + ".names a o\n1 1\n.end\n"},
      {"output of one side", ".model p\n.inputs a\n.outputs o extra\n.names a o\n1 1\n.names a extra\n0 1\n.end\n",
       header_one_input + ".names a o\n1 1\n.end\n"},
      {"ten inputs", ten_inputs, ten_inputs},
      {"nine inputs", nine_inputs, nine_inputs},
  };
  for (const odd_pair& p : pairs) expect_same_runs(p.first, p.second, p.label);
}

}  // namespace
