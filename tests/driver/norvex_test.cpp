// Runs the built norvex binary as a real process without a display, in a
// fresh directory, and checks its exit status, streams and the files it makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class NorvexRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "norvex_driver_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void make_file(const std::string& name) const { std::ofstream(path(name)) << ".model m\n.end\n"; }

  // Runs norvex with args in the test directory, DISPLAY unset or set to
  // the given value.
  Outcome run(const std::vector<std::string>& args, const char* display = nullptr) const {
    const std::string out = path(".stdout"), err = path(".stderr");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      if (display != nullptr) {
        setenv("DISPLAY", display, 1);
      } else {
        unsetenv("DISPLAY");
      }
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(NORVEX_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(NORVEX_BINARY, argv.data());
      _exit(127);
    }
    Outcome r;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      r.status = WEXITSTATUS(wstatus);
    r.out = read_file(out);
    r.err = read_file(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
  }

  std::string dir_;
};

const char kHelp[] =
    "        norvex: check the equivalence of blif automata\n"
    "        author Tessaro, version 0.2.1\n\n   syntax:\n\n"
    "         norvex <filename1> <filename2>\n\n"
    "         or norvex -v\n\n"
    "         or norvex -h\n\n"
    "   options:\n\n"
    "      -h : this help\n\n"
    "      -v : version\n\n";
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
      {{"onlyone"}, 1, std::string(kUsage) + "\n"},
      {{"-hv"}, 1, std::string(kUsage) + "\n"},
      {{"-H"}, 1, std::string(kUsage) + "\n"},
  };
  for (const Row& r : rows) {
    const std::string label = r.args.empty() ? "(none)" : r.args[0];
    const Outcome o = run(r.args);
    EXPECT_EQ(o.status, r.status) << label;
    EXPECT_EQ(o.out, "") << label;
    EXPECT_EQ(o.err, r.err) << label;
  }
}

// A display that is named but cannot be reached is no display either.
TEST_F(NorvexRun, UnreachableDisplayFallsBackToTheErrorStream) {
  const Outcome o = run({"-v"}, ":12345");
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
    const Outcome o = run({"a", "b"});
    EXPECT_EQ(o.status, 1) << r.err;
    EXPECT_EQ(o.out, "parsing of a.blif and b.blif\n");
    EXPECT_EQ(o.err, r.err);
    ASSERT_TRUE(file_exists(path("a_b.log"))) << r.err;
    EXPECT_EQ(read_file(path("a_b.log")), "");
  }
}

// Base names are used as given: no extension is stripped, and arguments after
// the second are ignored.
TEST_F(NorvexRun, DerivesFileNamesByPlainConcatenation) {
  Outcome o = run({"a.blif", "b.blif"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "parsing of a.blif.blif and b.blif.blif\n");
  EXPECT_EQ(o.err,
            "ERROR: cannot open file a.blif.blif\nERROR: cannot open file b.blif.blif\n");
  EXPECT_TRUE(file_exists(path("a.blif_b.blif.log")));

  o = run({"x", "-h", "c"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "parsing of x.blif and -h.blif\n");
  EXPECT_EQ(o.err, "ERROR: cannot open file x.blif\nERROR: cannot open file -h.blif\n");
  EXPECT_TRUE(file_exists(path("x_-h.log")));
}

// An existing log is truncated even though the run fails.
TEST_F(NorvexRun, TruncatesAnExistingLog) {
  std::ofstream(path("p_q.log")) << "old contents\n";
  const Outcome o = run({"p", "q"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(read_file(path("p_q.log")), "");
}

}  // namespace
