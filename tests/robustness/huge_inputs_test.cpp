// Circuits far larger than the benchmark ones go through the whole run: a
// long chain of tables and a ring of many registers. The pairs are those of
// bench/huge_circuits.py, at sizes that keep the suite short; deep chains
// are what overflow a recursive walk.
#include <gtest/gtest.h>

#include <string>

#include "norvex_process.h"

namespace {

// a: n inversions in a row; b: buffers written with off-set rows and one
// final table; both give y = a for even n.
std::string chain(int n, bool b) {
  std::string s = b ? ".model chain_b\n.inputs a\n.outputs y\n.names a u0\n1 1\n"
                    : ".model chain_a\n.inputs a\n.outputs y\n.names a t0\n0 1\n";
  const std::string t = b ? "u" : "t";
  for (int k = 1; k < n - 1; ++k)
    s += ".names " + t + std::to_string(k - 1) + " " + t + std::to_string(k) + (b ? "\n0 0\n" : "\n0 1\n");
  s += ".names " + t + std::to_string(n - 2) + " y\n" + (b ? "1 1\n" : "0 1\n") + ".end\n";
  return s;
}

// A one-hot ring of n registers; b keeps every register inverted.
std::string ring(int n, bool b) {
  const std::string q = b ? "p" : "q", d = b ? "e" : "d";
  std::string s = std::string(".model ring_") + (b ? "b" : "a") + "\n.outputs y\n";
  for (int k = 0; k < n; ++k)
    s += ".latch " + d + std::to_string(k) + " " + q + std::to_string(k) + " " +
         ((k == 0) != b ? "1" : "0") + "\n";
  for (int k = 0; k < n; ++k)
    s += ".names " + q + std::to_string((k + n - 1) % n) + " " + d + std::to_string(k) + "\n1 1\n";
  s += ".names " + q + "0 y\n" + (b ? "0 1\n" : "1 1\n") + ".end\n";
  return s;
}

TEST(HugeInputs, LongChainAndManyRegisters) {
  struct pair_case {
    const char* a;
    const char* b;
    std::string text_a, text_b;
  };
  const pair_case cases[] = {
      {"chain_a", "chain_b", chain(50000, false), chain(50000, true)},
      {"ring_a", "ring_b", ring(100, false), ring(100, true)},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.a);
    scratch_dir dir;
    dir.write_blif(c.a, c.text_a);
    dir.write_blif(c.b, c.text_b);
    const norvex_outcome o = run_norvex(dir.path(), c.a, c.b);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0) << o.err.substr(0, 2000);
    EXPECT_EQ(o.out, "parsing of " + std::string(c.a) + ".blif and " + c.b + ".blif\nFile " +
                         c.a + ".blif and file " + c.b + ".blif are equivalent\n");
  }
}

}  // namespace
