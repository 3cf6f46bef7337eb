// The waveform of the first disagreement, end to end: the built binary runs
// without a display in a fresh directory; the dump it writes, the line that
// names the disagreement and what happens when the dump cannot be written
// are checked, and gtkwave's vcd2fst must convert every dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
