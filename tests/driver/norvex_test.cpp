// Runs the built norvex binary as a real process without a display, in a
// fresh directory, and checks its exit status, streams and the files it makes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "norvex_process.h"

namespace {

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class NorvexRun : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void make_file(const std::string& name) const { std::ofstream(path(name)) << ".model m\n.end\n"; }
  norvex_outcome run(const std::vector<std::string>& args, const char* display = nullptr) const {
    return run_norvex(dir_.path(), args, display);
  }

  scratch_dir dir_;
};

const char kHelp[] =
    "        norvex: check the equivalence of blif automata\n"
    "        author Tessaro, version 0.2.1\n\n   syntax:\n\n"
    "         norvex [--prove] [--stats] [--batch] [-o DIR] <filename1> <filename2>\n\n"
    "         or norvex -v\n\n"
    "         or norvex -h\n\n"
    "   options:\n\n"
    "      -h : this help\n\n"
    "      -v : version\n\n"
    "      -p, --prove : also decide pairs the search cannot finish (status 3: no verdict)\n\n"
    "      --stats : which stage decided, with its figures, on the error stream\n\n"
    "      --batch : for scripts: no window opens, its text goes to the error stream;\n"
    "                -h and -v may follow it and print to the standard output\n\n"
    "      -o DIR, --output-dir DIR : write the log, the result and the waveform\n"
    "                into DIR, created if missing\n\n";
const char kVersion[] = "norvex : version  0.2.1";
const char kUsage[] =
    "missing input filename in parameter !\nsyntax :\n\n"
    "   norvex <filename1> <filename2>\n\n   or norvex -v\n\n   or norvex -h";

// Without a display every window's text goes to the standard error stream,
// followed by a newline.
TEST_F(NorvexRun, AnswersHelpVersionAndUsage) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{}, 1, std::string(kUsage) + "\n"},
      {{"-h"}, 0, std::string(kHelp) + "\n"},
      {{"-h", "extra", "words"}, 0, std::string(kHelp) + "\n"},
      {{"-v"}, 0, std::string(kVersion) + "\n"},
      {{"-v", "x", "y"}, 0, std::string(kVersion) + "\n"},
      {{"--help"}, 0, std::string(kHelp) + "\n"},
      {{"--help", "a", "b"}, 0, std::string(kHelp) + "\n"},
      {{"--version"}, 0, std::string(kVersion) + "\n"},
      {{"--version", "a", "b"}, 0, std::string(kVersion) + "\n"},
      {{"--hel"}, 1, std::string(kUsage) + "\n"},
      {{"-help"}, 1, std::string(kUsage) + "\n"},
      {{"onlyone"}, 1, std::string(kUsage) + "\n"},
      {{"-hv"}, 1, std::string(kUsage) + "\n"},
      {{"-H"}, 1, std::string(kUsage) + "\n"},
      {{"-H", "a", "b"}, 1, "ERROR: unknown option -H\n" + std::string(kUsage).substr(38) + "\n"},
      {{"a", "b", "--stats"}, 1,
       "ERROR: option --stats must come before the file names\n" + std::string(kUsage).substr(38) + "\n"},
  };
  for (const Row& r : rows) {
    const std::string label = r.args.empty() ? "(none)" : r.args[0];
    const norvex_outcome o = run(r.args);
    EXPECT_EQ(o.status, r.status) << label;
    EXPECT_EQ(o.out, "") << label;
    EXPECT_EQ(o.err, r.err) << label;
  }
}

// With --batch, help and version come on the standard output; every other
// text stays on the error stream.
TEST_F(NorvexRun, BatchPrintsHelpAndVersionOnTheStandardOutput) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::string syntax = std::string(kUsage).substr(38);
  const Row rows[] = {
      {{"--batch", "-h"}, 0, std::string(kHelp) + "\n", ""},
      {{"--batch", "--help", "a", "b"}, 0, std::string(kHelp) + "\n", ""},
      {{"--batch", "-o", "d", "-v"}, 0, std::string(kVersion) + "\n", ""},
      {{"--batch", "--version"}, 0, std::string(kVersion) + "\n", ""},
      {{"--batch"}, 1, "", std::string(kUsage) + "\n"},
      {{"--batch", "--batch", "a", "b"}, 1, "", "ERROR: option --batch given twice\n" + syntax + "\n"},
      {{"-o"}, 1, "", "ERROR: option -o needs a folder name\n" + syntax + "\n"},
  };
  for (const Row& r : rows) {
    std::string label;
    for (const std::string& a : r.args) label += a + " ";
    const norvex_outcome o = run(r.args);
    EXPECT_EQ(o.status, r.status) << label;
    EXPECT_EQ(o.out, r.out) << label;
    EXPECT_EQ(o.err, r.err) << label;
  }
}

// -o DIR writes the log, the result and the waveform into DIR, created with
// its parents, under the names they would have had next to the first file;
// the verdict and the disagreement line name them there. Nothing is written
// next to the inputs.
TEST_F(NorvexRun, OutputFolderTakesTheLogTheResultAndTheWaveform) {
  mkdir(path("dir").c_str(), 0755);
  dir_.write_blif("dir/a", ".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n");
  dir_.write_blif("b", ".model b\n.inputs x\n.outputs y\n.names x y\n0 1\n.end\n");
  for (const char* option : {"-o", "--output-dir"}) {
    const std::string folder = std::string("out") + option + "/deeper";
    const norvex_outcome o = run({option, folder, "dir/a", "b"});
    EXPECT_EQ(o.status, 0) << option << "\n" << o.err;
    EXPECT_EQ(o.out, "parsing of dir/a.blif and b.blif\nFile dir/a.blif and file b.blif\n\n"
                     "     are not equivalent !!!\n\n open file: " + folder + "/a_b.rst for understanding ...\n")
        << option;
    EXPECT_NE(o.err.find("(see " + folder + "/a_b.vcd)\n"), std::string::npos) << o.err;
    for (const char* ext : {".log", ".rst", ".vcd", ".gtkw"}) {
      EXPECT_NE(read_file(path(folder + "/a_b" + ext)), "") << option << " " << ext;
      EXPECT_FALSE(file_exists(path(std::string("dir/a_b") + ext))) << option << " " << ext;
    }
  }
}

// A folder that cannot be made fails the run before it reads anything; a
// result file that cannot be written next to the inputs can be had with -o,
// as its warning says.
TEST_F(NorvexRun, OutputFolderThatCannotBeMadeAndTheWayOutOfAnUnwritableResult) {
  dir_.write_blif("a", ".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n");
  dir_.write_blif("b", ".model b\n.inputs x\n.outputs y\n.names x y\n0 1\n.end\n");
  make_file("plain");
  norvex_outcome o = run({"-o", "plain/sub", "a", "b"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "ERROR: cannot create output folder plain/sub\n");
  o = run({"-o", "plain", "a", "b"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "ERROR: cannot create output folder plain\n");

  mkdir(path("a_b.rst").c_str(), 0755);
  o = run({"a", "b"});
  EXPECT_NE(o.err.find("WARNING: cannot write result file a_b.rst; use -o DIR to write it into a folder DIR\n"),
            std::string::npos)
      << o.err;
  o = run({"-o", "elsewhere", "a", "b"});
  EXPECT_EQ(o.err.find("WARNING"), std::string::npos) << o.err;
  EXPECT_EQ(read_file(path("elsewhere/a_b.rst")).rfind("CHECK PROPERTY: equiv IS ALWAYS TRUE", 0), 0u);
}

// A display that is named but cannot be reached is no display either.
TEST_F(NorvexRun, UnreachableDisplayFallsBackToTheErrorStream) {
  const norvex_outcome o = run({"-v"}, ":12345");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, std::string(kVersion) + "\n");
}

// An input that cannot be opened ends the run with status 1, naming each
// missing input in order; the log is created anyway and stays empty.
TEST_F(NorvexRun, MissingInputsFailAndStillCreateTheLog) {
  struct Row {
    std::vector<std::string> present;
    std::string err;
  };
  const Row rows[] = {
      {{}, "ERROR: cannot open file a.blif\nERROR: cannot open file b.blif\n"},
      {{"b.blif"}, "ERROR: cannot open file a.blif\n"},
      {{"a.blif"}, "ERROR: cannot open file b.blif\n"},
  };
  for (const Row& r : rows) {
    for (const char* f : {"a.blif", "b.blif", "a_b.log"}) std::remove(path(f).c_str());
    for (const std::string& f : r.present) make_file(f);
    const norvex_outcome o = run({"a", "b"});
    EXPECT_EQ(o.status, 1) << r.err;
    EXPECT_EQ(o.out, "parsing of a.blif and b.blif\n");
    EXPECT_EQ(o.err, r.err);
    ASSERT_TRUE(file_exists(path("a_b.log"))) << r.err;
    EXPECT_EQ(read_file(path("a_b.log")), "");
  }
}

// An argument ending in ".blif" names that file unless the doubled name
// exists; the log drops the extension. Arguments after the second are ignored.
TEST_F(NorvexRun, DerivesFileNamesFromTheArguments) {
  norvex_outcome o = run({"a.blif", "b.blif"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "parsing of a.blif and b.blif\n");
  EXPECT_EQ(o.err, "ERROR: cannot open file a.blif\nERROR: cannot open file b.blif\n");
  EXPECT_TRUE(file_exists(path("a_b.log")));

  make_file("a.blif.blif");
  o = run({"a.blif", "b.blif"});
  EXPECT_EQ(o.out, "parsing of a.blif.blif and b.blif\n");
  EXPECT_EQ(o.err, "ERROR: cannot open file b.blif\n");
  EXPECT_TRUE(file_exists(path("a.blif_b.log")));

  o = run({"x", "-h", "c"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "parsing of x.blif and -h.blif\n");
  EXPECT_EQ(o.err, "ERROR: cannot open file x.blif\nERROR: cannot open file -h.blif\n");
  EXPECT_TRUE(file_exists(path("x_-h.log")));
}

// Whatever form the arguments take, the run reads the same two files and
// writes its log and result into the first file's folder, named after the
// files' own names.
TEST_F(NorvexRun, WritesLogAndResultNextToTheFirstFile) {
  const std::string circuit_a = ".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n";
  const std::string circuit_b = ".model b\n.inputs x\n.outputs y\n.names x y\n0 1\n.end\n";
  for (const char* folder : {"dir", "other"}) mkdir(path(folder).c_str(), 0755);
  for (const char* base : {"a", "dir/a"}) dir_.write_blif(base, circuit_a);
  for (const char* base : {"b", "other/b"}) dir_.write_blif(base, circuit_b);
  struct Row {
    std::vector<std::string> args;
    std::string input1, input2, stem;
  };
  const Row rows[] = {
      {{"a", "b"}, "a.blif", "b.blif", "a_b"},
      {{"a.blif", "b.blif"}, "a.blif", "b.blif", "a_b"},
      {{"dir/a", "other/b"}, "dir/a.blif", "other/b.blif", "dir/a_b"},
      {{"dir/a.blif", "b"}, "dir/a.blif", "b.blif", "dir/a_b"},
      {{"a", "other/b.blif"}, "a.blif", "other/b.blif", "a_b"},
  };
  for (const Row& r : rows) {
    const std::string label = r.args[0] + " " + r.args[1];
    for (const char* ext : {".log", ".rst"}) std::remove(path(r.stem + ext).c_str());
    const norvex_outcome o = run(r.args);
    EXPECT_EQ(o.status, 0) << label;
    const std::string files = "File " + r.input1 + " and file " + r.input2;
    const std::string verdict = files + "\n\n     are not equivalent !!!\n\n open file: " + r.stem +
                                ".rst for understanding ...\n";
    EXPECT_EQ(o.out, "parsing of " + r.input1 + " and " + r.input2 + "\n" + verdict) << label;
    EXPECT_NE(read_file(path(r.stem + ".log")), "") << label;
    EXPECT_EQ(read_file(path(r.stem + ".rst")).rfind("CHECK PROPERTY: equiv IS ALWAYS TRUE", 0), 0u)
        << label;
  }
}

// An existing log is truncated even though the run fails.
TEST_F(NorvexRun, TruncatesAnExistingLog) {
  std::ofstream(path("p_q.log")) << "old contents\n";
  const norvex_outcome o = run({"p", "q"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(read_file(path("p_q.log")), "");
}

}  // namespace
