// End to end: the built norvex binary runs as a real process without a
// display (windows fall back to the standard error stream) in a fresh
// directory; its exit status, console texts and result file are checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "norvex_process.h"

namespace {

// The processor time of the run is the one volatile part of a result file.
std::string mask_seconds(const std::string& text) {
  static const std::regex seconds(" IN [0-9]+ SECONDS");
  return std::regex_replace(text, seconds, " IN # SECONDS");
}

std::string verdict_equivalent(const std::string& a, const std::string& b) {
  return "parsing of " + a + ".blif and " + b + ".blif\nFile " + a + ".blif and file " + b +
         ".blif are equivalent\n";
}

std::string not_equivalent_text(const std::string& a, const std::string& b) {
  return "File " + a + ".blif and file " + b + ".blif\n\n     are not equivalent !!!\n\n" +
         " open file: " + a + "_" + b + ".rst for understanding ...\n";
}

std::string result_file(int covered, int bad, const std::string& blocks = "") {
  return "CHECK PROPERTY: equiv IS ALWAYS TRUE\n\n" + blocks +
         "EXPLORATION TERMINATED IN # SECONDS, COVERING " + std::to_string(covered) +
         " REAL STATES:\n   ==> FINDING " + std::to_string(bad) + " BAD CASES... \n";
}

const char kDashes[] = "-----------------------------------------------\n";

class NorvexVerdict : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& base, const std::string& text) const { dir_.write_blif(base, text); }
  std::string result(const std::string& a, const std::string& b) const {
    return mask_seconds(read_file(path(a + "_" + b + ".rst")));
  }
  norvex_outcome run(const std::string& a, const std::string& b) const {
    return run_norvex(dir_.path(), a, b);
  }

  scratch_dir dir_;
};

// A modulo-3 counter, binary and one-hot; y marks the third state.
const char kCounterBinary[] =
    ".model cnt_bin\n.outputs y\n.latch n0 s0 0\n.latch n1 s1 0\n"
    ".names s0 s1 n0\n00 1\n.names s0 s1 n1\n10 1\n.names s0 s1 y\n01 1\n.end\n";
const char kCounterOneHot[] =
    ".model cnt_hot\n.outputs y\n.latch d0 q0 1\n.latch d1 q1 0\n.latch d2 q2 0\n"
    ".names q2 d0\n1 1\n.names q0 d1\n1 1\n.names q1 d2\n1 1\n.names q2 y\n1 1\n.end\n";

// y = a and b, written once as a table and once through a complement.
const char kAndTable[] = ".model and1\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n";
const char kAndDeMorgan[] =
    ".model and2\n.inputs a b\n.outputs y\n.names a b t\n0- 1\n-0 1\n.names t y\n0 1\n.end\n";

// y = 0, against a register that remembers a and raises y when a falls.
const char kConstantZero[] = ".model zero\n.inputs a\n.outputs y\n.names y\n.end\n";
const char kFallingEdge[] =
    ".model fall\n.inputs a\n.outputs y\n.latch d q 0\n.names a d\n1 1\n"
    ".names q a y\n10 1\n.end\n";

// They differ only for a = 0, b = 1.
const char kXor[] = ".model x\n.inputs a b\n.outputs y\n.names a b y\n10 1\n01 1\n.end\n";
const char kAndNotB[] = ".model an\n.inputs a b\n.outputs y\n.names a b y\n10 1\n.end\n";

TEST_F(NorvexVerdict, EquivalentPairs) {
  struct row {
    const char* a;
    const char* b;
    const char* text_a;
    const char* text_b;
    int covered;
  };
  const std::vector<row> rows = {
      {"cnt_bin", "cnt_hot", kCounterBinary, kCounterOneHot, 3},
      {"and1", "and2", kAndTable, kAndDeMorgan, 1},
  };
  for (const row& r : rows) {
    write(r.a, r.text_a);
    write(r.b, r.text_b);
    const norvex_outcome o = run(r.a, r.b);
    EXPECT_EQ(o.status, 0) << r.a << o.err;
    EXPECT_EQ(o.out, verdict_equivalent(r.a, r.b));
    EXPECT_EQ(result(r.a, r.b), result_file(r.covered, 0)) << r.a;
  }
}

TEST_F(NorvexVerdict, DisagreementAfterAThenNotA) {
  write("zero", kConstantZero);
  write("fall", kFallingEdge);
  const norvex_outcome o = run("zero", "fall");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "parsing of zero.blif and fall.blif\n" + not_equivalent_text("zero", "fall"));
  // The same text in the window.
  EXPECT_NE(o.err.find(not_equivalent_text("zero", "fall")), std::string::npos) << o.err;
  EXPECT_EQ(result("zero", "fall"),
            result_file(2, 1,
                        std::string("PATH: 1\n- a  ---> equiv ::\n- not a  ---> not equiv ::\n\n") +
                            kDashes));
}

// A split by a two-literal implicant must not merge the cases of its
// complement: y = a xor b and y = a and not b differ at a = 0, b = 1.
TEST_F(NorvexVerdict, ComplementOfAWideImplicantIsSplitExactly) {
  for (const auto& order : std::vector<std::pair<const char*, const char*>>{{"x", "an"},
                                                                           {"an", "x"}}) {
    write("x", kXor);
    write("an", kAndNotB);
    const norvex_outcome o = run(order.first, order.second);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string("parsing of ") + order.first + ".blif and " + order.second +
                         ".blif\n" + not_equivalent_text(order.first, order.second));
    // The one state is queued by a good step, so its second expansion meets
    // the bad step again.
    const std::string rst = result(order.first, order.second);
    EXPECT_NE(rst.find("PATH: 1\n- not a and b  ---> not equiv ::\n"), std::string::npos) << rst;
    EXPECT_NE(rst.find("\n- not a and b  ---> not equiv ::\n\n"), std::string::npos) << rst;
    EXPECT_NE(rst.find("FINDING 2 BAD CASES"), std::string::npos) << rst;
  }
}

TEST_F(NorvexVerdict, OutputsThatCannotBeCompared) {
  const std::string heading = "ERROR!\n\n The following outputs list can't be comparated:\n";
  struct row {
    const char* what;
    std::string text_a, text_b;
    std::string listed;
  };
  const std::vector<row> rows = {
      {"unpaired names",
       ".model p\n.inputs a\n.outputs x y z\n.names a x\n1 1\n.names a y\n1 1\n.names a z\n0 1\n"
       ".end\n",
       ".model q\n.inputs a\n.outputs w y z\n.names a w\n1 1\n.names a y\n1 1\n.names a z\n0 1\n"
       ".end\n",
       "\n   - x\n   - w"},
      // The circuit's own "equiv" would be joined to the observer's.
      {"equiv in the first circuit only",
       ".model p\n.inputs a\n.outputs y equiv\n.names a y\n1 1\n.names equiv\n1\n.end\n",
       ".model q\n.inputs a\n.outputs y\n.names a y\n0 1\n.end\n", "\n   - equiv"},
      {"equiv in the second circuit only",
       ".model p\n.inputs a\n.outputs y v\n.names a y\n1 1\n.names a v\n1 1\n.end\n",
       ".model q\n.inputs a\n.outputs equiv y\n.names a y\n1 1\n.names equiv\n1\n.end\n",
       "\n   - v\n   - equiv"},
  };
  for (const row& r : rows) {
    write("p", r.text_a);
    write("q", r.text_b);
    const norvex_outcome o = run("p", "q");
    EXPECT_EQ(o.status, 1) << r.what;
    EXPECT_EQ(o.out, "parsing of p.blif and q.blif\nFile p.blif and file q.blif differ on outputs !\n")
        << r.what;
    EXPECT_NE(o.err.find(heading + r.listed + "\n"), std::string::npos) << r.what << "\n" << o.err;
  }
}

TEST_F(NorvexVerdict, EquivOutputInBothCircuitsIsCompared) {
  write("p", ".model p\n.inputs a\n.outputs equiv\n.names a equiv\n1 1\n.end\n");
  write("q", ".model q\n.inputs a\n.outputs equiv\n.names a equiv\n0 1\n.end\n");
  const norvex_outcome o = run("p", "q");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "parsing of p.blif and q.blif\n" + not_equivalent_text("p", "q"));
}

// b is read but nothing drives it: constant 0, so y stays 0 whatever a does.
const char kReadsUndriven[] =
    ".model u\n.inputs a\n.outputs y\n.latch d q 0\n.names a b d\n11 1\n.names q y\n1 1\n.end\n";

// A file that reads a signal nothing drives is equivalent to itself, and
// to the file that drives it with 0; each file gets one warning line.
TEST_F(NorvexVerdict, UndrivenSignalIsConstantZero) {
  write("u", kReadsUndriven);
  write("zero", ".model z\n.inputs a\n.outputs y\n.names y\n.end\n");
  const auto file_lines = [](const std::string& name) {
    return "preparsing file ...\nWARNING: 1 signal of file " + name +
           ".blif has no driver (\"b\"): it reads as constant 0\nparsing terminated ...\n";
  };
  norvex_outcome o = run("u", "u");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, verdict_equivalent("u", "u"));
  EXPECT_EQ(o.err, file_lines("u") + file_lines("u"));
  EXPECT_EQ(result("u", "u"), result_file(1, 0));

  o = run("zero", "u");
  EXPECT_EQ(o.out, verdict_equivalent("zero", "u"));
  EXPECT_EQ(o.err, "preparsing file ...\nparsing terminated ...\n" + file_lines("u"));
}

// Inputs pair by name; an input of one circuit only is a free input of the
// pair, and one line after both files are read names every such input.
TEST_F(NorvexVerdict, InputsThatDoNotPairAreNamed) {
  struct row {
    const char* what;
    std::string text_p, text_q;
    std::string warning;
    bool equivalent;
  };
  const std::vector<row> rows = {
      {"renamed input",
       ".model p\n.inputs en x\n.outputs y\n.names en x y\n11 1\n.end\n",
       ".model q\n.inputs enable x\n.outputs y\n.names enable x y\n11 1\n.end\n",
       "WARNING: input \"en\" is only in p.blif; input \"enable\" is only in q.blif", false},
      {"an input that nothing reads, in the first file only",
       ".model p\n.inputs spare x\n.outputs y\n.names x y\n1 1\n.end\n",
       ".model q\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n",
       "WARNING: input \"spare\" is only in p.blif", true},
      {"many on one side",
       ".model p\n.inputs i1 i2 i3 i4 i5 i6 i7\n.outputs y\n.names y\n.end\n",
       ".model q\n.inputs x\n.outputs y\n.names y\n.end\n",
       "WARNING: inputs \"i1\", \"i2\", \"i3\", \"i4\", \"i5\" and 2 more are only in p.blif; "
       "input \"x\" is only in q.blif",
       true},
  };
  const std::string read_both =
      "preparsing file ...\nparsing terminated ...\npreparsing file ...\nparsing terminated ...\n";
  for (const row& r : rows) {
    write("p", r.text_p);
    write("q", r.text_q);
    const norvex_outcome o = run("p", "q");
    EXPECT_EQ(o.status, 0) << r.what;
    if (r.equivalent) {
      EXPECT_EQ(o.out, verdict_equivalent("p", "q")) << r.what;
      EXPECT_EQ(o.err, read_both + r.warning + "\n") << r.what;
    } else {
      EXPECT_EQ(o.out, "parsing of p.blif and q.blif\n" + not_equivalent_text("p", "q")) << r.what;
      EXPECT_EQ(o.err.rfind(read_both + r.warning + "\n", 0), 0u) << r.what << "\n" << o.err;
    }
  }
}

TEST_F(NorvexVerdict, ResultFileThatCannotBeWritten) {
  write("and1", kAndTable);
  write("and2", kAndDeMorgan);
  ASSERT_EQ(mkdir(path("and1_and2.rst").c_str(), 0755), 0);
  const norvex_outcome o = run("and1", "and2");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, verdict_equivalent("and1", "and2"));
  EXPECT_NE(o.err.find("WARNING: cannot write result file and1_and2.rst; use -o DIR to write it into a "
                       "folder DIR\n"),
            std::string::npos)
      << o.err;
}

// Parity of ten inputs needs 1024 input cases in a state that reads it: the
// only state, or the second one when a register that starts at 0 gates
// every input. With d, the output also rises in the first state when d is
// 1: a disagreement found before the limit, kept in the result file and
// drawn, while d = 0 leads on to the second state.
TEST_F(NorvexVerdict, TooManyNextStatesAborts) {
  auto parity = [](const std::string& model, bool gated, bool with_d) {
    std::string text = ".model " + model + "\n.inputs";
    for (int k = 0; k < 10; ++k) text += " i" + std::to_string(k);
    if (with_d) text += " d";
    text += "\n.outputs y\n";
    std::string u = "i";
    if (gated) {
      u = "u";
      text += ".latch one x 0\n.names one\n1\n";
      for (int k = 0; k < 10; ++k)
        text += ".names x i" + std::to_string(k) + " u" + std::to_string(k) + "\n11 1\n";
    }
    text += ".names " + u + "0 t0\n1 1\n";
    for (int k = 1; k < 10; ++k)
      text += ".names t" + std::to_string(k - 1) + " " + u + std::to_string(k) + " t" +
              std::to_string(k) + "\n10 1\n01 1\n";
    if (with_d) return text + ".names t9 x d y\n1-- 1\n-01 1\n.end\n";
    return text + ".names t9 y\n1 1\n.end\n";
  };
  struct row {
    const char* a;
    const char* b;
    bool gated;
    int depth;
    std::string err_after_abort;
    std::string result_blocks;
  };
  const std::vector<row> rows = {
      {"par", "par", false, 0, "", ""},
      {"late", "late", true, 1, "", ""},
      {"late", "late_d", true, 1,
       "the result file late_late_d.rst holds the 1 disagreement found before the stop, without its closing "
       "figures\nfirst disagreement at step 1: output y is 0 in late.blif and 1 in late_d.blif (see "
       "late_late_d.vcd)\n",
       "PATH: 1\n- d  ---> not equiv ::\n\n" + std::string(kDashes)},
  };
  for (const row& r : rows) {
    write(r.a, parity(r.a, r.gated, false));
    write(r.b, parity(r.b, r.gated, std::string(r.b) != r.a));
    const norvex_outcome o = run(r.a, r.b);
    EXPECT_EQ(o.status, 1) << r.b;
    EXPECT_EQ(o.out, "parsing of " + std::string(r.a) + ".blif and " + r.b + ".blif\n");
    const std::string expected_end =
        "Too many next states! aborting ...\nthe limit is 1023 cases of one state; the state at "
        "depth " + std::to_string(r.depth) +
        " from the initial state has at least 1024 cases over the " + std::to_string(r.gated && r.b != std::string(r.a) ? 11 : 10) +
        " inputs of the pair\n"
        "norvex --prove decides such pairs: no limit on the cases of a state, then SAT-based engines\n" +
        r.err_after_abort;
    ASSERT_GE(o.err.size(), expected_end.size()) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - expected_end.size()), expected_end) << o.err;
    const std::string pair = std::string(r.a) + "_" + r.b;
    EXPECT_EQ(read_file(path(pair + ".rst")), "CHECK PROPERTY: equiv IS ALWAYS TRUE\n\n" + r.result_blocks);
    EXPECT_EQ(access(path(pair + ".vcd").c_str(), F_OK) == 0, !r.result_blocks.empty()) << r.b;
  }
}

// A register that counts the steps in which its ten enables are all 1,
// bits wide, and whose output y is 1 when every bit is; the mutant raises y
// one count early.
std::string enabled_counter(const std::string& model, int bits, bool early) {
  std::string text = ".model " + model + "\n.inputs e0 e1 e2 e3 e4 e5 e6 e7 e8 e9\n.outputs y\n";
  text += ".names e0 e1 e2 e3 e4 e5 e6 e7 e8 e9 en\n1111111111 1\n";
  for (int k = 0; k < bits; ++k) text += ".latch n" + std::to_string(k) + " s" + std::to_string(k) + " 0\n";
  std::string carry = "en";
  for (int k = 0; k < bits; ++k) {
    const std::string s = "s" + std::to_string(k), c = "c" + std::to_string(k + 1);
    text += ".names " + carry + " " + s + " n" + std::to_string(k) + "\n10 1\n01 1\n";
    text += ".names " + carry + " " + s + " " + c + "\n11 1\n";
    carry = c;
  }
  text += ".names";
  for (int k = 0; k < bits; ++k) text += " s" + std::to_string(k);
  text += " y\n" + std::string(early ? "0" : "1") + std::string(bits - 1, '1') + " 1\n";
  if (early) text += std::string(bits, '1') + " 1\n";
  return text + ".end\n";
}

// The parity of inputs inputs, kept in a register and read through an
// output; inverted, the output is the complement.
std::string parity_register(const std::string& model, int inputs, bool inverted) {
  std::string text = ".model " + model + "\n.inputs";
  for (int k = 0; k < inputs; ++k) text += " i" + std::to_string(k);
  text += "\n.outputs y\n.latch t" + std::to_string(inputs - 1) + " x 0\n.names i0 x t0\n10 1\n01 1\n";
  for (int k = 1; k < inputs; ++k)
    text += ".names t" + std::to_string(k - 1) + " i" + std::to_string(k) + " t" + std::to_string(k) +
            "\n10 1\n01 1\n";
  return text + ".names x y\n" + (inverted ? "0" : "1") + " 1\n.end\n";
}

// text with a counter of bits registers more, counting every step.
std::string with_counter(std::string text, int bits) {
  std::string counter = ".names cb0 cm0\n0 1\n.names cb0 ck1\n1 1\n";
  for (int k = 0; k < bits; ++k) {
    const std::string n = std::to_string(k), next = std::to_string(k + 1);
    counter += ".latch cm" + n + " cb" + n + " 0\n";
    if (k > 0)
      counter += ".names ck" + n + " cb" + n + " cm" + n + "\n10 1\n01 1\n.names ck" + n + " cb" + n + " ck" + next +
                 "\n11 1\n";
  }
  return text.insert(text.rfind(".end"), counter);
}

// text with registers more, each keeping its initial 0.
std::string with_idle_registers(std::string text, int registers) {
  std::string idle;
  for (int k = 0; k < registers; ++k) {
    const std::string s = "s" + std::to_string(k), n = "n" + std::to_string(k);
    idle += ".latch " + n + " " + s + " 0\n.names " + s + " " + n + "\n1 1\n";
  }
  return text.insert(text.rfind(".end"), idle);
}

// Pairs past the successor limit, decided with --prove: by the search
// without the limit, by induction, at the first disagreement, or not at all.
TEST_F(NorvexVerdict, ProveDecidesPastTheSuccessorLimit) {
  struct row {
    const char* a;
    const char* b;
    std::string text_a, text_b;
    int status;
    std::string out_end;
    std::string result_end;
  };
  const std::vector<row> rows = {
      {"par10", "par10_b", parity_register("par10", 10, false), parity_register("par10_b", 10, false), 0,
       " are equivalent\n",
       "EXPLORATION TERMINATED IN # SECONDS, COVERING 2 REAL STATES:\n   ==> FINDING 0 BAD CASES... \n"},
      // 2 states of 1024 cases over 602 registers: within the budget of a
      // search, past what it gets beyond the successor limit.
      {"par10_idle", "par10_idle_b", with_idle_registers(parity_register("par10_idle", 10, false), 300),
       with_idle_registers(parity_register("par10_idle_b", 10, false), 300), 0, " are equivalent\n",
       "PROVED BY INDUCTION IN # SECONDS, STATES NOT COUNTED:\n   ==> FINDING 0 BAD CASES... \n"},
      // 512 states of 4096 cases: past the search's budget, counted by the
      // enumeration.
      {"par12_count", "par12_count_b", with_counter(parity_register("par12_count", 12, false), 8),
       with_counter(parity_register("par12_count_b", 12, false), 8), 0, " are equivalent\n",
       "EXPLORATION TERMINATED IN # SECONDS, COVERING 512 REAL STATES:\n   ==> FINDING 0 BAD CASES... \n"},
      {"par13", "par13_b", parity_register("par13", 13, false), parity_register("par13_b", 13, false), 0,
       " are equivalent\n", "PROVED BY INDUCTION IN # SECONDS, STATES NOT COUNTED:\n   ==> FINDING 0 BAD CASES... \n"},
      {"par13", "par13_inv", parity_register("par13", 13, false), parity_register("par13_inv", 13, true), 0,
       "for understanding ...\n",
       // Any input disagrees: the condition is lifted to the constant.
       "PATH: 1\n- 1  ---> not equiv ::\n\n" + std::string(kDashes) +
           "SEARCH STOPPED AT THE FIRST DISAGREEMENT IN # SECONDS, AT STEP 1:\n   ==> FINDING 1 BAD CASES... \n"},
      {"cnt", "cnt_early", enabled_counter("cnt", 24, false), enabled_counter("cnt_early", 24, true), 3,
       ": no verdict: no disagreement in the first 200 steps; no proof found\n",
       "NO VERDICT IN # SECONDS: NO DISAGREEMENT IN THE FIRST 200 STEPS; NO PROOF FOUND:\n"
       "   ==> FINDING 0 BAD CASES... \n"},
  };
  for (const row& r : rows) {
    write(r.a, r.text_a);
    write(r.b, r.text_b);
    const norvex_outcome o = run_norvex(dir_.path(), {"--prove", r.a, r.b});
    EXPECT_EQ(o.status, r.status) << r.b << o.err;
    ASSERT_GE(o.out.size(), r.out_end.size()) << r.b << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - r.out_end.size()), r.out_end) << r.b;
    const std::string rst = result(r.a, r.b);
    ASSERT_GE(rst.size(), r.result_end.size()) << r.b << rst;
    EXPECT_EQ(rst.substr(rst.size() - r.result_end.size()), r.result_end) << r.b << "\n" << rst;
  }
  // The disagreement is named and drawn as in a default run.
  EXPECT_EQ(access(path("par13_par13_inv.vcd").c_str(), F_OK), 0);
}

// A result file that fills the disk: the run says so once and still gives
// its verdict.
TEST_F(NorvexVerdict, ResultFileThatStopsBeingWritten) {
  struct row {
    const char* a;
    const char* b;
    const char* text_b;
    bool equivalent;
  };
  const std::vector<row> rows = {
      {"and1", "and2", kAndDeMorgan, true},
      {"and1", "an", kAndNotB, false},
  };
  write("and1", kAndTable);
  for (const row& r : rows) {
    write(r.b, r.text_b);
    const std::string rst = std::string(r.a) + "_" + r.b + ".rst";
    ASSERT_EQ(symlink("/dev/full", path(rst).c_str()), 0);
    const norvex_outcome o = run(r.a, r.b);
    EXPECT_EQ(o.status, 0) << r.b;
    EXPECT_EQ(o.out, r.equivalent ? verdict_equivalent(r.a, r.b)
                                  : "parsing of " + std::string(r.a) + ".blif and " + r.b +
                                        ".blif\n" + not_equivalent_text(r.a, r.b))
        << r.b;
    const std::string warning =
        "WARNING: cannot write result file " + rst + "; use -o DIR to write it into a folder DIR\n";
    const std::size_t first = o.err.find(warning);
    EXPECT_NE(first, std::string::npos) << o.err;
    EXPECT_EQ(first, o.err.rfind(warning)) << o.err;
  }
}

// The model line, the inputs, output y, and bits registers q0.. that count
// in binary the steps in which en is 1 (carries c1..); y's table is left
// to the caller.
std::string counter_registers(const std::string& model, const std::string& inputs, int bits) {
  std::string text = ".model " + model + "\n.inputs " + inputs + "\n.outputs y\n";
  for (int k = 0; k < bits; ++k) text += ".latch n" + std::to_string(k) + " q" + std::to_string(k) + " 0\n";
  text += ".names en c0\n1 1\n";
  for (int k = 0; k < bits; ++k) {
    const std::string q = "q" + std::to_string(k), c = "c" + std::to_string(k);
    text += ".names " + q + " " + c + " n" + std::to_string(k) + "\n10 1\n01 1\n";
    if (k + 1 < bits) text += ".names " + q + " " + c + " c" + std::to_string(k + 1) + "\n11 1\n";
  }
  return text;
}

// A 15-bit counter against one whose output never rises: they disagree only
// in the last of 32,768 states, so the check runs for a while (about a
// processor second in Release, more under the sanitizers).
std::string counter_text(const std::string& model, bool output_stuck_at_0) {
  std::string text = counter_registers(model, "en", 15);
  text += output_stuck_at_0 ? ".names y\n" : ".names c14 q14 y\n11 1\n";
  return text + ".end\n";
}

// On a terminal the progress line is erased before the verdict, and it is
// drawn whenever the run lasted three seconds (the check then ran for more
// than the second after which the line comes; under the sanitizers it
// does). Into a pipe or the result file nothing of it goes.
TEST_F(NorvexVerdict, ProgressLineOnlyOnATerminal) {
  write("cnt", counter_text("cnt", false));
  write("stuck", counter_text("stuck", true));
  const auto started = std::chrono::steady_clock::now();
  const norvex_outcome tty = run_norvex_on_terminal(dir_.path(), {"cnt", "stuck"});
  const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(tty.status, 0);
  const std::string result_text = read_file(path("cnt_stuck.rst"));
  const std::size_t verdict = tty.out.find("are not equivalent !!!");
  ASSERT_NE(verdict, std::string::npos) << tty.out;
  // The line of whichever stage was under way: the enumeration, the images
  // or the search.
  const std::vector<std::string> stage_lines = {"enumerating: ", "computing images: ", "exploring: "};
  std::size_t last_line = std::string::npos;
  for (const std::string& stage : stage_lines) {
    const std::size_t at = tty.out.rfind(stage, verdict);
    if (at != std::string::npos && (last_line == std::string::npos || at > last_line)) last_line = at;
    EXPECT_EQ(tty.out.find(stage, verdict), std::string::npos) << stage;
  }
  if (wall_seconds >= 3) {
    EXPECT_NE(last_line, std::string::npos) << tty.out;
  }
  if (last_line != std::string::npos) {
    EXPECT_LT(tty.out.find("\r\033[K", last_line), verdict) << tty.out;
  }
  EXPECT_NE(result_text.find("COVERING 32768 REAL STATES:\n   ==> FINDING 1 BAD CASES... \n"),
            std::string::npos);
  EXPECT_EQ(result_text.find("exploring"), std::string::npos);
  EXPECT_EQ(result_text.find('\033'), std::string::npos);

  const norvex_outcome piped = run("cnt", "stuck");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err.find("exploring"), std::string::npos);
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);
  EXPECT_EQ(mask_seconds(read_file(path("cnt_stuck.rst"))), mask_seconds(result_text));
}

// A counter of bits registers that counts the steps in which en is 1. With
// flag, its output y is x in state 7, else always 0: the pair then
// disagrees in state 7 only, twice (en either way), found at once, while
// the search goes on through 2^bits states.
std::string counter_with_flag(const std::string& model, int bits, bool flag) {
  std::string text = counter_registers(model, "en x", bits);
  if (!flag) return text + ".names y\n.end\n";
  text += ".names x";
  for (int k = 0; k < bits; ++k) text += " q" + std::to_string(k);
  return text + " y\n1111" + std::string(bits - 3, '0') + " 1\n.end\n";
}

// The same count in 32 registers as two counters of 16, the upper one
// counting when the lower one wraps; y is always 0. Against the plain
// counter the enumeration runs for minutes.
std::string split_counter(const std::string& model) {
  std::string text = ".model " + model + "\n.inputs en x\n.outputs y\n";
  for (int k = 0; k < 32; ++k) text += ".latch n" + std::to_string(k) + " q" + std::to_string(k) + " 0\n";
  text += ".names en c0\n1 1\n.names en";
  for (int k = 0; k < 16; ++k) text += " q" + std::to_string(k);
  text += " c16\n" + std::string(17, '1') + " 1\n";
  for (int k = 0; k < 32; ++k) {
    const std::string q = "q" + std::to_string(k), c = "c" + std::to_string(k);
    text += ".names " + q + " " + c + " n" + std::to_string(k) + "\n10 1\n01 1\n";
    if (k + 1 < 32 && k != 15) text += ".names " + q + " " + c + " c" + std::to_string(k + 1) + "\n11 1\n";
  }
  return text + ".names y\n.end\n";
}

// SIGINT or SIGTERM, through pipes or on a terminal, in the search, the
// enumeration or a SAT stage of --prove: the run ends soon with 128 plus the
// signal, says where it stood, keeps the result file's blocks without its
// closing figures and draws the first disagreement found. On a terminal
// the progress line of the stage under way is erased first.
TEST_F(NorvexVerdict, SignalStopsTheRunAndKeepsWhatWasFound) {
  write("cnt", counter_with_flag("cnt", 22, false));
  write("cnt_flag", counter_with_flag("cnt_flag", 22, true));
  write("cnt32", counter_with_flag("cnt32", 32, false));
  write("cnt_split", split_counter("cnt_split"));
  write("en24", enabled_counter("en24", 24, false));
  write("en24_early", enabled_counter("en24_early", 24, true));
  const std::string kept =
      "the result file cnt_cnt_flag.rst holds the 2 disagreements found before the stop, without its closing "
      "figures\nfirst disagreement at step 8: output y is 0 in cnt.blif and 1 in cnt_flag.blif \\(see "
      "cnt_cnt_flag.vcd\\)\n";
  struct row {
    std::vector<std::string> args;
    int signal;
    bool on_terminal;
    std::string progress;  // the progress line the signal waits for on a terminal
    std::string stop_lines;  // a regular expression
    int disagreements;
  };
  const std::vector<row> rows = {
      {{"cnt", "cnt_flag"}, SIGINT, false, "",
       "stopped by SIGINT in the search: depth [0-9]+, [0-9]+ states covered, 2 disagreements found\n" + kept, 2},
      {{"cnt", "cnt_flag"}, SIGTERM, true, "exploring: ",
       "stopped by SIGTERM in the search: depth [0-9]+, [0-9]+ states covered, 2 disagreements found\n" + kept, 2},
      {{"cnt32", "cnt_split"}, SIGTERM, false, "",
       "stopped by SIGTERM in the (quick enumeration|images|enumeration): [^\n]+, 0 disagreements found\n", 0},
      {{"cnt32", "cnt_split"}, SIGINT, true, "enumerating: ",
       "stopped by SIGINT in the quick enumeration: [0-9]+ states found, 0 disagreements found\n", 0},
      {{"--prove", "en24", "en24_early"}, SIGINT, true, "property-directed reachability: ",
       "stopped by SIGINT in property-directed reachability: [0-9]+ conflicts, 0 disagreements found\n", 0},
  };
  for (const row& r : rows) {
    const std::string a = r.args[r.args.size() - 2], b = r.args.back();
    const std::string label = a + " " + b + (r.on_terminal ? " on a terminal" : " through pipes");
    const stopped_run run =
        run_norvex_and_signal(dir_.path(), r.args, r.signal, r.on_terminal ? 0 : 1.5, r.progress, r.on_terminal);
    ASSERT_TRUE(run.signalled) << label << run.outcome.out << run.outcome.err;
    EXPECT_EQ(run.outcome.status, 128 + r.signal) << label << run.outcome.err;
    // Generous: the run ends within a second, but the machine may be busy.
    EXPECT_LT(run.seconds_to_end, 10) << label;
    std::string err = r.on_terminal ? run.outcome.out : run.outcome.err;
    if (r.on_terminal) {
      const std::size_t stopped = err.find("stopped by");
      ASSERT_NE(stopped, std::string::npos) << label << err;
      EXPECT_EQ(err.rfind("\r\033[K", stopped), stopped - 4) << label << err;
      EXPECT_NE(err.rfind(r.progress, stopped), std::string::npos) << label;
      err = std::regex_replace(err, std::regex("\r\n"), "\n");
    } else {
      EXPECT_EQ(run.outcome.out, "parsing of " + a + ".blif and " + b + ".blif\n") << label;
    }
    EXPECT_EQ(err.find("are equivalent"), std::string::npos) << label;
    EXPECT_EQ(err.find("are not equivalent"), std::string::npos) << label;
    EXPECT_TRUE(std::regex_search(err, std::regex(r.stop_lines + "$"))) << label << "\n" << err;

    const std::string rst = read_file(path(a + "_" + b + ".rst"));
    EXPECT_EQ(rst.rfind("CHECK PROPERTY: equiv IS ALWAYS TRUE\n\n", 0), 0u) << label;
    EXPECT_EQ(rst.find("EXPLORATION"), std::string::npos) << label;
    int blocks = 0;
    for (std::size_t at = rst.find("PATH: "); at != std::string::npos; at = rst.find("PATH: ", at + 1)) ++blocks;
    EXPECT_EQ(blocks, r.disagreements) << label;
    if (r.disagreements > 0) {
      EXPECT_EQ(rst.substr(rst.size() - 49), "\n" + std::string(kDashes)) << label;
    }
    EXPECT_EQ(access(path(a + "_" + b + ".vcd").c_str(), F_OK) == 0, r.disagreements > 0) << label;
  }
}

TEST_F(NorvexVerdict, ReadingErrorsEndWithStatusOne) {
  struct row {
    const char* what;
    std::string text_a, text_b;
    std::string expected_err;  // empty: no window text expected
  };
  const std::vector<row> rows = {
      // The second file is not read once the first fails.
      {"syntax error in the first file", ".model p\n.inputs a\n.outputs y\n.names a y\n1 1\n.latch\n.end\n",
       ".model q\n.inputs a\n.outputs\n.foo\n",
       "parsing error in file p.blif\n\nsyntax error, unexpected TOKEN_end, expecting TOKEN_ident\n"
       "p.blif:7: .end   (unexpected \".end\")\n"},
      {"syntax error in the second file", kAndTable,
       ".model q\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.latch\n.end\n",
       "parsing error in file q.blif\n\nsyntax error, unexpected TOKEN_end, expecting TOKEN_ident\n"
       "q.blif:7: .end   (unexpected \".end\")\n"},
      {"input also an output", ".model p\n.inputs a\n.outputs a\n.end\n", kAndTable, ""},
  };
  for (const row& r : rows) {
    write("p", r.text_a);
    write("q", r.text_b);
    const norvex_outcome o = run("p", "q");
    EXPECT_EQ(o.status, 1) << r.what << "\n" << o.err;
    EXPECT_EQ(o.out, "parsing of p.blif and q.blif\n") << r.what;
    if (!r.expected_err.empty()) {
      EXPECT_NE(o.err.find(r.expected_err), std::string::npos) << r.what << "\n" << o.err;
      EXPECT_EQ(o.err.find("parsing error in file q.blif"), o.err.rfind("parsing error in file q.blif"))
          << r.what;
    }
    if (std::string(r.what) == "syntax error in the first file") {
      EXPECT_EQ(o.err.find("q.blif"), std::string::npos) << o.err;
    }
  }
}

}  // namespace
