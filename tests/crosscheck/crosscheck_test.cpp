// norvex's verdict against ABC's (miter + dprove) and against an explicit
// product-machine exploration, on benchmark pairs and on generated pairs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "circuit_generator.h"
#include "seq_circuit.h"
#include "verdict_runner.h"

namespace {

const std::string kNorvex = NORVEX_BINARY;
const std::string kAbc = ABC_BINARY;
const std::string kFixtures = CROSSCHECK_FIXTURES;
const std::string kToolFixtures = CROSSCHECK_TOOL_FIXTURES;

struct circuit_pair {
  std::string name;
  seq_circuit first, second;
  verdict expected;  // from the explicit exploration
};

seq_circuit compiled(seq_circuit c) {
  c.compile();
  return c;
}

verdict explore(const seq_circuit& a, const seq_circuit& b) {
  bool complete = false;
  const bool same = explicit_equivalent(compiled(a), compiled(b), &complete);
  if (!complete) return verdict::unknown;
  return same ? verdict::equivalent : verdict::different;
}

// Even pairs: a circuit against a rewritten copy (equivalent by
// construction). Odd pairs: against a rewritten mutant that the explicit
// exploration shows to differ.
const std::vector<circuit_pair>& generated_pairs() {
  static const std::vector<circuit_pair> pairs = [] {
    std::vector<circuit_pair> v;
    circuit_generator gen(20261213);
    // 40 small pairs, then 12 rich ones (see random_circuit).
    for (int i = 0; i < 52; ++i) {
      const bool rich = i >= 40;
      circuit_pair p;
      p.name = "gen" + std::to_string(i);
      p.first = gen.random_circuit(p.name, rich);
      if (i % 2 == 0) {
        p.second = gen.rewrite(p.first);
        p.expected = verdict::equivalent;
      } else {
        // Retry until the fault shows, with a new circuit when its outputs
        // hide every mutation tried; the label is checked again below.
        bool shown = false;
        while (!shown) {
          for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            p.second = gen.rewrite(gen.mutate(p.first));
            shown = explore(p.first, p.second) == verdict::different;
          }
          if (!shown) p.first = gen.random_circuit(p.name, rich);
        }
        p.expected = verdict::different;
      }
      p.second.model = p.first.model + "_b";
      v.push_back(p);
    }
    return v;
  }();
  return pairs;
}

seq_circuit read_fixture(const std::string& name) {
  std::string text, error;
  seq_circuit c;
  EXPECT_TRUE(read_file(kFixtures + "/" + name + ".blif", &text)) << name;
  EXPECT_TRUE(seq_circuit::from_blif(text, &c, &error)) << name << ": " << error;
  return c;
}

// Every benchmark original against each partner, and against a partner
// whose first latch (in file order) that makes a visible difference starts
// at the other value.
const std::vector<circuit_pair>& benchmark_pairs() {
  static const std::vector<circuit_pair> pairs = [] {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"s27", "s27_opt"},   {"s27", "s27_ret"},   {"s27", "s27_onehot"}, {"s386", "s386_opt"},
        {"s386", "s386_ret"}, {"s208", "s208_opt"}, {"s208", "s208_ret"},  {"s298", "s298_opt"},
        {"s298", "s298_ret"}};
    std::vector<circuit_pair> v;
    for (const auto& n : names) {
      circuit_pair p{n.first + "_vs_" + n.second, read_fixture(n.first), read_fixture(n.second),
                     verdict::equivalent};
      v.push_back(p);
      for (size_t l = 0; l < p.second.latches.size(); ++l) {
        circuit_pair m = p;
        m.name = n.first + "_vs_" + n.second + "_init" + std::to_string(l);
        m.second.latches[l].init = 1 - m.second.latches[l].init;
        if (explore(m.first, m.second) == verdict::different) {
          m.expected = verdict::different;
          v.push_back(m);
          break;
        }
      }
    }
    return v;
  }();
  return pairs;
}

// Writes the pair into a scratch directory as <name>_1.blif and <name>_2.blif.
std::string write_pair(const circuit_pair& p) {
  const std::string dir = make_scratch_dir("crosscheck");
  EXPECT_FALSE(dir.empty());
  EXPECT_TRUE(write_file(dir + "/" + p.name + "_1.blif", p.first.to_blif()));
  EXPECT_TRUE(write_file(dir + "/" + p.name + "_2.blif", p.second.to_blif()));
  return dir;
}

void expect_abc_agrees(const std::vector<circuit_pair>& pairs) {
  if (kAbc.empty()) GTEST_SKIP() << "ABC (berkeley-abc) not found";
  for (const circuit_pair& p : pairs) {
    const std::string dir = write_pair(p);
    const tool_answer abc = run_abc(kAbc, dir, p.name + "_1.blif", p.name + "_2.blif");
    EXPECT_EQ(verdict_name(abc.answer), verdict_name(p.expected))
        << p.name << " in " << dir << ": " << abc.note << "\n" << abc.out << abc.err;
    if (abc.answer == p.expected) std::filesystem::remove_all(dir);
  }
}

void expect_norvex_agrees(const std::vector<circuit_pair>& pairs, const std::string& options = "") {
  for (const circuit_pair& p : pairs) {
    const std::string dir = write_pair(p);
    const tool_answer nx = run_norvex(kNorvex, dir, p.name + "_1", p.name + "_2", options);
    if (nx.note.find("not implemented") != std::string::npos) {
      std::filesystem::remove_all(dir);
      FAIL() << "norvex cannot give verdicts yet: it says \"not implemented\"";
    }
    EXPECT_EQ(verdict_name(nx.answer), verdict_name(p.expected))
        << p.name << " in " << dir << ": " << nx.note << "\nstdout:\n" << nx.out << "stderr:\n" << nx.err;
    EXPECT_EQ(nx.status, 0) << p.name << " in " << dir;
    // A failing pair keeps its directory (files, log, result file) for study.
    if (nx.answer == p.expected && nx.status == 0) std::filesystem::remove_all(dir);
  }
}

TEST(CrosscheckGenerator, SameSeedGivesSameCircuits) {
  circuit_generator g1(7), g2(7), g3(8);
  const seq_circuit a = g1.random_circuit("m"), b = g2.random_circuit("m"), c = g3.random_circuit("m");
  EXPECT_EQ(a.to_blif(), b.to_blif());
  EXPECT_NE(a.to_blif(), c.to_blif());
  EXPECT_EQ(g1.rewrite(a).to_blif(), g2.rewrite(b).to_blif());
  EXPECT_EQ(g1.mutate(a).to_blif(), g2.mutate(b).to_blif());
}

TEST(CrosscheckGenerator, PairsAreInTheSubsetAndRoundTrip) {
  for (const circuit_pair& p : generated_pairs()) {
    for (const seq_circuit* c : {&p.first, &p.second}) {
      EXPECT_EQ(c->check(), "") << p.name << "\n" << c->to_blif();
      seq_circuit back;
      std::string error;
      ASSERT_TRUE(seq_circuit::from_blif(c->to_blif(), &back, &error)) << p.name << ": " << error;
      EXPECT_EQ(back.to_blif(), c->to_blif()) << p.name;
    }
  }
}

TEST(CrosscheckGenerator, LabelsHoldUnderExplicitExploration) {
  int differ = 0;
  for (const circuit_pair& p : generated_pairs()) {
    EXPECT_EQ(verdict_name(explore(p.first, p.second)), verdict_name(p.expected))
        << p.name << "\n" << p.first.to_blif() << "\n" << p.second.to_blif();
    differ += p.expected == verdict::different;
  }
  EXPECT_GT(differ, 0);
}

// The reference exploration itself, on circuits whose behaviour is known.
TEST(CrosscheckExplorer, HandWrittenPairs) {
  const std::string toggle =
      ".model t\n.inputs a\n.outputs y\n.latch d q 0\n.names a q d\n01 1\n10 1\n.names q y\n1 1\n.end\n";
  struct row {
    const char* name;
    std::string first, second;
    verdict expected;
  } rows[] = {
      {"same file", toggle, toggle, verdict::equivalent},
      {"other initial value", toggle,
       ".model t\n.inputs a\n.outputs y\n.latch d q 1\n.names a q d\n01 1\n10 1\n.names q y\n1 1\n.end\n",
       verdict::different},
      {"state stored inverted, off-set rows", toggle,
       ".model t\n.inputs a\n.outputs y\n.latch e p 1\n.names a p e\n00 0\n11 0\n.names p y\n0 1\n.end\n",
       verdict::equivalent},
      // A two-stage shift register differs from a one-stage one only from
      // the second step on, and only when the input changes.
      {"difference two steps deep",
       ".model s\n.inputs a\n.outputs y\n.latch d1 q1 0\n.latch d2 q2 0\n.names a d1\n1 1\n.names q1 d2\n1 1\n"
       ".names q2 y\n1 1\n.end\n",
       ".model s\n.inputs a\n.outputs y\n.latch d1 q1 0\n.names a d1\n1 1\n.names q1 y\n1 1\n.end\n",
       verdict::different},
      {"empty table and off-set row are both constant 0",
       ".model c\n.inputs a\n.outputs y\n.latch d q 1\n.names d\n.names q y\n1 1\n.end\n",
       ".model c\n.inputs a\n.outputs y\n.latch d q 1\n.names d\n0\n.names q y\n1 1\n.end\n",
       verdict::equivalent},
      {"constant 1 row",
       ".model c\n.inputs a\n.outputs y\n.latch d q 1\n.names d\n.names q y\n1 1\n.end\n",
       ".model c\n.inputs a\n.outputs y\n.latch d q 1\n.names d\n1\n.names q y\n1 1\n.end\n",
       verdict::different},
  };
  for (const row& r : rows) {
    seq_circuit a, b;
    std::string error;
    ASSERT_TRUE(seq_circuit::from_blif(r.first, &a, &error)) << r.name << ": " << error;
    ASSERT_TRUE(seq_circuit::from_blif(r.second, &b, &error)) << r.name << ": " << error;
    EXPECT_EQ(verdict_name(explore(a, b)), verdict_name(r.expected)) << r.name;
  }
}

TEST(CrosscheckAbc, AgreesOnGeneratedPairs) { expect_abc_agrees(generated_pairs()); }

TEST(CrosscheckAbc, AgreesOnBenchmarkPairs) {
  for (const circuit_pair& p : benchmark_pairs()) {
    EXPECT_EQ(p.first.check(), "") << p.name;
    EXPECT_EQ(p.second.check(), "") << p.name;
    EXPECT_EQ(verdict_name(explore(p.first, p.second)), verdict_name(p.expected)) << p.name;
  }
  expect_abc_agrees(benchmark_pairs());
}

TEST(CrosscheckNorvex, AgreesOnBenchmarkPairs) { expect_norvex_agrees(benchmark_pairs()); }

TEST(CrosscheckNorvex, AgreesOnGeneratedPairs) { expect_norvex_agrees(generated_pairs()); }

TEST(CrosscheckNorvex, ProveAgreesOnBenchmarkAndGeneratedPairs) {
  expect_norvex_agrees(benchmark_pairs(), "--prove");
  expect_norvex_agrees(generated_pairs(), "--prove");
}

// Pairs whose states have more cases than a default run accepts (b13_ret
// only once the pair is retimed), and mutants of the first: the SAT-based
// engines of --prove decide them, and ABC's dsec must agree.
TEST(CrosscheckNorvex, ProveAgreesWithDsecOnLargerPairs) {
  if (kAbc.empty()) GTEST_SKIP() << "ABC (berkeley-abc) not found";
  circuit_generator gen(2026);
  int different = 0;
  for (const auto& [original, partner] :
       std::vector<std::pair<std::string, std::string>>{
           {"s510", "s510_onehot"}, {"s1423", "s1423_opt"}, {"s1423", "s1423_opt_mut"}, {"b13", "b13_ret"}}) {
    const seq_circuit first = read_fixture(original), second = read_fixture(partner);
    std::vector<std::pair<std::string, seq_circuit>> partners = {{partner, second}};
    // Generated mutants of s1423 may disagree only after dozens of steps,
    // which the engines take minutes to reach.
    for (int m = 0; m < 3 && original == "s510"; ++m)
      partners.push_back({partner + "_m" + std::to_string(m), gen.mutate(second)});
    for (const auto& [name, copy] : partners) {
      const std::string dir = make_scratch_dir("prove");
      ASSERT_TRUE(write_file(dir + "/one.blif", first.to_blif()) && write_file(dir + "/two.blif", copy.to_blif()));
      const tool_answer nx = run_norvex(kNorvex, dir, "one", "two", "--prove");
      const tool_answer abc = run_abc_dsec(kAbc, dir, "one.blif", "two.blif");
      EXPECT_NE(nx.answer, verdict::unknown) << name << ": " << nx.note << "\n" << nx.out << nx.err;
      EXPECT_EQ(verdict_name(nx.answer), verdict_name(abc.answer)) << name << " in " << dir;
      EXPECT_EQ(nx.status, 0) << name;
      different += nx.answer == verdict::different;
      // Found at its least step only on the pair with the equalities that
      // induction proved merged.
      if (name == "s1423_opt_mut") {
        EXPECT_NE(nx.err.find("first disagreement at step 26: output "), std::string::npos) << nx.err;
      }
      if (nx.answer == abc.answer) std::filesystem::remove_all(dir);
    }
  }
  EXPECT_GE(different, 2);
}

// Runs norvex and ABC's dsec on the two texts; both must give `expected`.
void expect_norvex_and_dsec(const std::string& name, const std::string& first,
                            const std::string& second, verdict expected) {
  const std::string dir = make_scratch_dir("toolfiles");
  ASSERT_TRUE(write_file(dir + "/one.blif", first) && write_file(dir + "/two.blif", second));
  for (const char* options : {"", "--prove"}) {
    const tool_answer nx = run_norvex(kNorvex, dir, "one", "two", options);
    EXPECT_EQ(nx.status, 0) << name << " " << options << "\n" << nx.err;
    EXPECT_EQ(verdict_name(nx.answer), verdict_name(expected)) << name << " " << options << ": " << nx.note;
  }
  if (!kAbc.empty()) {
    const tool_answer abc = run_abc_dsec(kAbc, dir, "one.blif", "two.blif");
    EXPECT_EQ(verdict_name(abc.answer), verdict_name(expected)) << name << ": " << abc.note;
  }
  std::filesystem::remove_all(dir);
}

// Latches in every role a written name can share, against the same circuit
// with the buffers written out.
TEST(CrosscheckToolFiles, LatchRolesReadAsWritten) {
  const std::string roles =
      ".model m\n.inputs a\n.outputs q y\n.latch a q 0\n.latch q r 1\n.latch w w 1\n"
      ".latch y u 1\n.latch y v 0\n.names r u v w y\n1-1- 1\n---0 1\n.end\n";
  const std::string buffered =
      ".model h\n.inputs a\n.outputs q y\n.latch a0 q0 0\n.latch q1 r 1\n.latch w0 w 1\n"
      ".latch y0 u 1\n.latch y1 v 0\n.names a a0\n1 1\n.names q0 q\n1 1\n.names q0 q1\n1 1\n"
      ".names w w0\n1 1\n.names r u v w y\n1-1- 1\n---0 1\n.names y y0\n1 1\n"
      ".names y y1\n1 1\n.end\n";
  std::string late = roles;
  late.replace(late.find(".latch a q 0"), 12, ".latch a q 1");
  std::string stuck = roles;
  stuck.replace(stuck.find(".latch w w 1"), 12, ".latch w w 0");
  expect_norvex_and_dsec("roles", roles, buffered, verdict::equivalent);
  expect_norvex_and_dsec("roles, output latch starting at 1", late, buffered, verdict::different);
  expect_norvex_and_dsec("roles, own-input latch starting at 0", stuck, buffered, verdict::different);
}

// Files as Yosys and ABC write them (see tool_fixtures/make_fixtures.sh),
// read by both checkers unchanged: norvex's verdict must be ABC dsec's.
TEST(CrosscheckToolFiles, AgreeWithAbcDsec) {
  struct row {
    const char* first;
    const char* second;
    verdict expected;
  };
  const row rows[] = {
      // Yosys: binary and Gray state, registered and combinational outputs,
      // with and without initial values, and a counter that wraps early.
      {"cnt_bin_init", "cnt_gray_init", verdict::equivalent},
      {"cnt_bin_noinit", "cnt_gray_noinit", verdict::equivalent},
      {"cnt_bin_init", "cnt_gray_noinit", verdict::equivalent},
      {"cnt_bin_init", "cnt_early_init", verdict::different},
      {"cnt_gray_noinit", "cnt_early_noinit", verdict::different},
      {"det_reg_init", "det_comb_init", verdict::equivalent},
      {"det_reg_noinit", "det_comb_noinit", verdict::equivalent},
      // Asynchronous resets through async2sync: binary and Gray state
      // agree; a synchronous reset clears the outputs a step later.
      {"cnt_arst_bin", "cnt_arst_gray", verdict::equivalent},
      {"cnt_arst_bin", "cnt_srst_bin", verdict::different},
      // ABC: .bench sources written raw and after strash; dc2, and against
      // the subset originals.
      {"s27_abc", "s27_dc2", verdict::equivalent},
      {"s298_abc", "s298_dc2", verdict::equivalent},
      {"s1488_abc", "s1488_dc2", verdict::equivalent},
      {"b01_abc", "b01_dc2", verdict::equivalent},
      {"b02_abc", "b02_dc2", verdict::equivalent},
      {"b06_abc", "b06_dc2", verdict::equivalent},
      {"s27_abc", "../fixtures/s27_ret", verdict::equivalent},
      {"s298_dc2", "../fixtures/s298_opt", verdict::equivalent},
  };
  for (const row& r : rows) {
    std::string first, second;
    ASSERT_TRUE(read_file(kToolFixtures + "/" + r.first + ".blif", &first)) << r.first;
    ASSERT_TRUE(read_file(kToolFixtures + "/" + r.second + ".blif", &second)) << r.second;
    expect_norvex_and_dsec(std::string(r.first) + " vs " + r.second, first, second, r.expected);
  }
}

// Yosys' reset cells that write_blif leaves as subcircuits are refused
// with the command that would have turned them into latches.
TEST(CrosscheckToolFiles, ResetCellsPointToAsync2sync) {
  const std::string dir = make_scratch_dir("toolfiles");
  std::string text;
  ASSERT_TRUE(read_file(kToolFixtures + "/cnt_arst_bin_no_async2sync.blif", &text));
  ASSERT_TRUE(write_file(dir + "/a.blif", text) && write_file(dir + "/b.blif", text));
  const tool_answer nx = run_norvex(kNorvex, dir, "a", "b");
  EXPECT_EQ(nx.status, 1);
  const std::string refusal =
      "PARSING ERROR: \".subckt\" in file a.blif, line 22 is not read: norvex reads one flat model "
      "of tables and latches; \"$_DFF_PP0_\" is a Yosys cell with an asynchronous or "
      "level-sensitive control: run \"async2sync\" (it models the cell as synchronous) and "
      "\"dffunmap\" before \"write_blif\"\n"
      "a.blif:22: .subckt $_DFF_PP0_ C=clk D=$auto$rtlil.cc:2560:MuxGate$155 Q=s[0] R=rst\n";
  EXPECT_EQ(nx.err.rfind("preparsing file ...\n" + refusal, 0), 0u) << nx.err;
  std::filesystem::remove_all(dir);
}

// A signal that nothing drives is constant 0 for both checkers: the file
// against itself, against the file that drives it with 0 and with 1.
TEST(CrosscheckToolFiles, UndrivenSignalsAreConstantZero) {
  struct row {
    std::string text;  // the circuit without its ".end"
    std::vector<std::string> undriven;
  };
  const row rows[] = {
      {".model u\n.inputs a\n.outputs y\n.latch d q 0\n.names a b d\n11 1\n.names q y\n1 1\n", {"b"}},
      {".model v\n.inputs a\n.outputs y z\n.latch e r 1\n.names a r y\n11 1\n", {"e", "z"}},
  };
  for (const row& r : rows) {
    std::string driven_0 = r.text, driven_1 = r.text;
    for (const std::string& name : r.undriven) {
      driven_0 += ".names " + name + "\n";
      driven_1 += ".names " + name + "\n1\n";
    }
    const std::string text = r.text + ".end\n";
    expect_norvex_and_dsec(r.text + "against itself", text, text, verdict::equivalent);
    expect_norvex_and_dsec(r.text + "driven with 0", text, driven_0 + ".end\n", verdict::equivalent);
    expect_norvex_and_dsec(r.text + "driven with 1", text, driven_1 + ".end\n", verdict::different);
  }
}

// A latch without initial value is named in one warning line per file.
TEST(CrosscheckToolFiles, OneWarningPerFileForLatchesWithoutInitialValue) {
  const std::string dir = make_scratch_dir("toolfiles");
  std::string text;
  ASSERT_TRUE(read_file(kToolFixtures + "/cnt_bin_noinit.blif", &text));
  ASSERT_TRUE(write_file(dir + "/a.blif", text) && write_file(dir + "/b.blif", text));
  const tool_answer nx = run_norvex(kNorvex, dir, "a", "b");
  EXPECT_EQ(nx.err,
            "preparsing file ...\n"
            "WARNING: 3 latches of file a.blif give no initial value (2, 3 or none): they start at 0\n"
            "parsing terminated ...\n"
            "preparsing file ...\n"
            "WARNING: 3 latches of file b.blif give no initial value (2, 3 or none): they start at 0\n"
            "parsing terminated ...\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
