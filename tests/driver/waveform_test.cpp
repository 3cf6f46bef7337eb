// The waveform of the first disagreement, end to end: the built binary runs
// without a display in a fresh directory; the dump it writes, the line that
// names the disagreement and what happens when the dump cannot be written
// are checked, and gtkwave's vcd2fst must convert every dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "norvex_process.h"

namespace {

const std::string kFixtures = WAVEFORM_FIXTURES;
const std::string kExamples = NORVEX_EXAMPLES_DIR;

bool converts_to_fst(const std::string& dump) {
  return run_program({VCD2FST_BINARY, dump, dump + ".fst"}) == 0;
}

std::string not_equivalent_text(const std::string& a, const std::string& b) {
  return "parsing of " + a + ".blif and " + b + ".blif\nFile " + a + ".blif and file " + b +
         ".blif\n\n     are not equivalent !!!\n\n open file: " + a + "_" + b +
         ".rst for understanding ...\n";
}

class Waveform : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& base, const std::string& text) const {
    dir_.write_blif(base, text);
  }
  norvex_outcome run(const std::string& a, const std::string& b) const {
    return run_norvex(dir_.path(), a, b);
  }

  scratch_dir dir_;
};

TEST_F(Waveform, CounterExampleMatchesItsGoldenDump) {
  for (const char* base : {"counter3_bin", "counter3_bad"})
    write(base, read_file(kExamples + "/" + base + ".blif"));
  const norvex_outcome o = run("counter3_bin", "counter3_bad");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, not_equivalent_text("counter3_bin", "counter3_bad"));
  EXPECT_NE(o.err.find("\nfirst disagreement at step 4: output msb is 0 in counter3_bin.blif and 1 "
                       "in counter3_bad.blif, output top is 0 in counter3_bin.blif and 1 in "
                       "counter3_bad.blif (see counter3_bin_counter3_bad.vcd)\n"),
            std::string::npos)
      << o.err;
  const std::string dump = path("counter3_bin_counter3_bad.vcd");
  EXPECT_EQ(read_file(dump), read_file(kFixtures + "/counter3_bin_counter3_bad.vcd"));
  EXPECT_TRUE(converts_to_fst(dump));
}

// y follows input a in p and is constant 0 in q: they differ at the first
// step, under a condition that leaves b free.
const char kFollowA[] = ".model p\n.inputs a b\n.outputs y\n.names a y\n1 1\n.end\n";
const char kConstant0[] = ".model q\n.inputs a b\n.outputs y\n.names y\n.end\n";

TEST_F(Waveform, InputsLeftFreeAreZeroAndTheLayoutIsFixed) {
  write("p", kFollowA);
  write("q", kConstant0);
  const norvex_outcome o = run("p", "q");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find("first disagreement at step 1: output y is 1 in p.blif and 0 in q.blif "
                       "(see p_q.vcd)\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(read_file(path("p_q.vcd")),
            "$comment first disagreement of p.blif and q.blif at step 1 $end\n"
            "$timescale 1ns $end\n"
            "$scope module p_q $end\n"
            "$var wire 1 ! clock $end\n"
            "$var wire 1 \" a $end\n"
            "$var wire 1 # b $end\n"
            "$scope module p $end\n$var wire 1 $ y $end\n$upscope $end\n"
            "$scope module q $end\n$var wire 1 % y $end\n$upscope $end\n"
            "$scope module observer $end\n$var wire 1 & equiv $end\n$upscope $end\n"
            "$upscope $end\n"
            "$enddefinitions $end\n"
            "#0\n$dumpvars\n1!\n1\"\n0#\n1$\n0%\n0&\n$end\n"
            "#5\n0!\n"
            "#10\n");
  EXPECT_TRUE(converts_to_fst(path("p_q.vcd")));
}

// Names of the pair decide the clock's name and the escapes.
TEST_F(Waveform, NamesAreKeptApartAndEscaped) {
  struct Row {
    const char* what;
    std::string first, second;
    std::string expected_line;  // a line the dump must hold
  };
  const Row rows[] = {
      {"an input named clock", ".model p\n.inputs clock\n.outputs y\n.names clock y\n1 1\n.end\n",
       ".model q\n.inputs clock\n.outputs y\n.names y\n.end\n", "$var wire 1 ! clock_1 $end\n"},
      {"a latch named clock and a local named clock_1",
       ".model p\n.inputs a\n.outputs y\n.latch d clock 1\n.names a d\n1 1\n.names clock "
       "clock_1\n1 1\n"
       ".names clock_1 y\n1 1\n.end\n",
       ".model q\n.inputs a\n.outputs y\n.names y\n.end\n", "$var wire 1 ! clock_2 $end\n"},
      {"latches clocked by an input of both files",
       ".model p\n.inputs clk a\n.outputs y\n.latch a q re clk 0\n.names q y\n1 1\n.end\n",
       ".model q\n.inputs clk a\n.outputs y\n.latch a q re clk 0\n.names y\n.end\n",
       "$var wire 1 ! clk $end\n"},
      {"a latch output that is also an output, shown once under its own name",
       ".model p\n.inputs clk a\n.outputs q\n.latch a q re clk 0\n.end\n",
       ".model q\n.inputs clk a\n.outputs q\n.latch a r re clk 0\n.names r q\n0 1\n.end\n",
       "$scope module p $end\n$var wire 1 # q $end\n$upscope $end\n"},
      {"a name outside plain identifiers",
       ".model p\n.inputs a@1\n.outputs y\n.names a@1 y\n1 1\n.end\n",
       ".model q\n.inputs a@1\n.outputs y\n.names y\n.end\n", "$var wire 1 \" \\a@1 $end\n"},
  };
  for (const Row& r : rows) {
    write("p", r.first);
    write("q", r.second);
    const norvex_outcome o = run("p", "q");
    EXPECT_EQ(o.status, 0) << r.what << "\n" << o.err;
    const std::string dump = read_file(path("p_q.vcd"));
    EXPECT_NE(dump.find(r.expected_line), std::string::npos) << r.what << "\n" << dump;
    EXPECT_TRUE(converts_to_fst(path("p_q.vcd"))) << r.what;
  }
}

TEST_F(Waveform, OnlyADisagreementWritesOneAndItReplacesAnOldFile) {
  write("p", kFollowA);
  write("q", kConstant0);
  std::ofstream(path("p_p.vcd")) << "old";
  std::ofstream(path("p_q.vcd")) << "old contents, longer than nothing\n";
  const norvex_outcome same = run("p", "p");
  EXPECT_EQ(same.err.find("first disagreement"), std::string::npos) << same.err;
  EXPECT_EQ(read_file(path("p_p.vcd")), "old");

  run("p", "q");
  const std::string dump = read_file(path("p_q.vcd"));
  EXPECT_EQ(dump.rfind("$comment first disagreement of p.blif and q.blif", 0), 0u) << dump;
  EXPECT_EQ(dump.find("old contents"), std::string::npos) << dump;
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A waveform of the pair from an earlier run would pass for a current
// failure once the pair agrees: it goes with its save file. The standard
// streams say what they always said.
TEST_F(Waveform, AnEquivalentVerdictRemovesTheStaleWaveformOfThePair) {
  write("p", kFollowA);
  write("q", kConstant0);
  run("p", "q");
  ASSERT_TRUE(file_exists(path("p_q.vcd")));
  ASSERT_TRUE(file_exists(path("p_q.gtkw")));
  write("q", kFollowA);
  const norvex_outcome o = run("p", "q");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "parsing of p.blif and q.blif\nFile p.blif and file q.blif are equivalent\n");
  EXPECT_EQ(o.err, "preparsing file ...\nparsing terminated ...\npreparsing file ...\nparsing terminated ...\n");
  EXPECT_FALSE(file_exists(path("p_q.vcd")));
  EXPECT_FALSE(file_exists(path("p_q.gtkw")));

  // Files of that name that no run wrote are the user's.
  std::ofstream(path("p_q.vcd")) << "$comment my own $end\n";
  std::ofstream(path("p_q.gtkw")) << "[*] mine\n";
  run("p", "q");
  EXPECT_EQ(read_file(path("p_q.vcd")), "$comment my own $end\n");
  EXPECT_EQ(read_file(path("p_q.gtkw")), "[*] mine\n");
}

std::string real_path(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// The save file names the dump and itself by absolute names, shows the
// clock, the inputs, the differing output of each circuit one above the
// other, equiv, the whole run in view and the marker at the start of the
// last step.
TEST_F(Waveform, SaveFileOpensTheDisagreementReadyToRead) {
  write("p", kFollowA);
  write("q", kConstant0);
  run("p", "q");
  const std::string folder = real_path(dir_.path());
  EXPECT_EQ(read_file(path("p_q.gtkw")),
            "[*] written by norvex: first disagreement of p.blif and q.blif at step 1\n"
            "[dumpfile] \"" + folder + "/p_q.vcd\"\n"
            "[savefile] \"" + folder + "/p_q.gtkw\"\n"
            "[timestart] 0\n"
            "[size] 1000 600\n"
            "*-2.222 0\n"
            "[treeopen] p_q.\n"
            "@28\n"
            "p_q.clock\n"
            "p_q.a\n"
            "p_q.b\n"
            "+{y in p} p_q.p.y\n"
            "+{y in q} p_q.q.y\n"
            "p_q.observer.equiv\n");

  for (const char* base : {"counter3_bin", "counter3_bad"})
    write(base, read_file(kExamples + "/" + base + ".blif"));
  run("counter3_bin", "counter3_bad");
  const std::string view = read_file(path("counter3_bin_counter3_bad.gtkw"));
  EXPECT_NE(view.find("\n*-4.222 30\n"), std::string::npos) << view;
  EXPECT_NE(view.find("\n+{msb in counter3_bin} counter3_bin_counter3_bad.counter3_bin.msb\n"
                      "+{msb in counter3_bad} counter3_bin_counter3_bad.counter3_bad.msb\n"
                      "+{top in counter3_bin} counter3_bin_counter3_bad.counter3_bin.top\n"
                      "+{top in counter3_bad} counter3_bin_counter3_bad.counter3_bad.top\n"
                      "counter3_bin_counter3_bad.observer.equiv\n"),
            std::string::npos)
      << view;
}

// Bits x[k] of one list become the vector x[high:low] when their indices
// run without a gap; an output vector is shown when any of its bits
// differs, and outputs that agree are left out. A name with a brace, which
// GTKWave would misread, is left out too.
TEST_F(Waveform, SaveFileShowsBitsOfOneNameAsAVector) {
  struct Row {
    const char* what;
    std::string inputs;  // of both files
    std::string first_tables, second_tables, outputs;
    std::string expected;  // the save file's lines after the clock
  };
  const Row rows[] = {
      {"an input bus and an output bus with one differing bit", "x[0] x[1] x[2] x[3] e",
       ".names x[0] y[0]\n1 1\n.names x[1] y[1]\n1 1\n.names e z\n1 1\n",
       ".names x[0] y[0]\n1 1\n.names x[2] y[1]\n1 1\n.names e z\n1 1\n", "y[1] y[0] z",
       "p_q.e\n@22\n#{x[3:0]} p_q.\\x[3] p_q.\\x[2] p_q.\\x[1] p_q.\\x[0]\n"
       "#{y[1:0] in p} p_q.p.\\y[1] p_q.p.\\y[0]\n#{y[1:0] in q} p_q.q.\\y[1] p_q.q.\\y[0]\n"
       "@28\np_q.observer.equiv\n"},
      {"bits with a gap and a lone bit stay apart", "x[0] x[2] w[7]",
       ".names x[0] y\n1 1\n", ".names y\n", "y",
       "p_q.\\w[7]\np_q.\\x[0]\np_q.\\x[2]\n+{y in p} p_q.p.y\n+{y in q} p_q.q.y\np_q.observer.equiv\n"},
      {"a differing output with a brace in its name", "a", ".names a y{1}\n1 1\n.names a z\n1 1\n",
       ".names y{1}\n.names z\n", "y{1} z",
       "p_q.a\n+{z in p} p_q.p.z\n+{z in q} p_q.q.z\np_q.observer.equiv\n"},
  };
  for (const Row& r : rows) {
    write("p", ".model p\n.inputs " + r.inputs + "\n.outputs " + r.outputs + "\n" + r.first_tables + ".end\n");
    write("q", ".model q\n.inputs " + r.inputs + "\n.outputs " + r.outputs + "\n" + r.second_tables + ".end\n");
    const norvex_outcome o = run("p", "q");
    EXPECT_EQ(o.status, 0) << r.what << "\n" << o.err;
    const std::string view = read_file(path("p_q.gtkw"));
    const std::string after_clock = "@28\np_q.clock\n";
    const std::size_t at = view.find(after_clock);
    ASSERT_NE(at, std::string::npos) << r.what << "\n" << view;
    EXPECT_EQ(view.substr(at + after_clock.size()), r.expected) << r.what;
  }
}

// The format ends a scope name at a blank: "cnt a" and "cnt bug" would
// both be "cnt" in a viewer.
TEST_F(Waveform, ScopeNamesWithBlanksStayApart) {
  write("cnt a", kFollowA);
  write("cnt bug", kConstant0);
  const norvex_outcome o = run("cnt a", "cnt bug");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string dump = read_file(path("cnt a_cnt bug.vcd"));
  EXPECT_NE(dump.find("$scope module cnt_a_cnt_bug $end\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("$scope module cnt_a $end\n$var wire 1 $ y $end\n$upscope $end\n"
                      "$scope module cnt_bug $end\n$var wire 1 % y $end\n"),
            std::string::npos)
      << dump;
  EXPECT_TRUE(converts_to_fst(path("cnt a_cnt bug.vcd")));
  EXPECT_NE(read_file(path("cnt a_cnt bug.gtkw")).find("+{y in cnt_a} cnt_a_cnt_bug.cnt_a.y\n"
                                                       "+{y in cnt_bug} cnt_a_cnt_bug.cnt_bug.y\n"),
            std::string::npos);
}

// A dump that cannot be written is reported; the verdict, the result file
// and the status stay those of any disagreement.
TEST_F(Waveform, ADumpThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  write("p", kFollowA);
  write("q", kConstant0);
  ASSERT_EQ(mkdir(path("p_q.vcd").c_str(), 0755), 0);
  const norvex_outcome o = run("p", "q");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, not_equivalent_text("p", "q"));
  EXPECT_NE(o.err.find("WARNING: cannot write waveform file p_q.vcd\n"
                       "first disagreement at step 1: output y is 1 in p.blif and 0 in q.blif\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(read_file(path("p_q.rst")).find("PATH: 1\n"), std::string::npos);
}

// So is a save file that cannot be written; the dump is still there.
TEST_F(Waveform, ASaveFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  write("p", kFollowA);
  write("q", kConstant0);
  ASSERT_EQ(mkdir(path("p_q.gtkw").c_str(), 0755), 0);
  const norvex_outcome o = run("p", "q");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, not_equivalent_text("p", "q"));
  EXPECT_NE(o.err.find("WARNING: cannot write GTKWave save file p_q.gtkw\n"
                       "first disagreement at step 1: output y is 1 in p.blif and 0 in q.blif (see p_q.vcd)\n"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(converts_to_fst(path("p_q.vcd")));
}

}  // namespace
