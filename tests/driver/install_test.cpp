// Installs the build into a fresh prefix with `cmake --install`, then runs
// the installed binary on the examples and renders the installed man page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct shell_outcome {
  int status = -1;
  std::string output;  // standard output and standard error together
};

shell_outcome shell(const std::string& command) {
  shell_outcome o;
  FILE* p = popen(("( " + command + " ) 2>&1").c_str(), "r");
  if (p == nullptr) return o;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) o.output += buf;
  const int raw = pclose(p);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

class NorvexInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/norvex_install_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    prefix_ = pattern;
  }
  void TearDown() override {
    if (!prefix_.empty()) shell("rm -rf '" + prefix_ + "'");
  }
  std::string prefix_;
};

TEST_F(NorvexInstall, RunsTheExamplesAndHasItsManPage) {
  const shell_outcome install =
      shell("'" CMAKE_COMMAND "' --install '" NORVEX_BUILD_DIR "' --prefix '" + prefix_ + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  const std::string binary = prefix_ + "/bin/norvex";
  const std::string man_page = prefix_ + "/share/man/man1/norvex.1";
  ASSERT_EQ(access(binary.c_str(), X_OK), 0) << install.output;
  ASSERT_EQ(access(man_page.c_str(), R_OK), 0) << install.output;

  // The run writes next to the circuits, so they are copied out of the sources.
  ASSERT_EQ(shell("cp -r '" NORVEX_EXAMPLES_DIR "' '" + prefix_ + "/ex'").status, 0);
  struct Row {
    std::string a, b, out;
  };
  const Row rows[] = {
      {"counter3_bin", "counter3_gray",
       "parsing of ex/counter3_bin.blif and ex/counter3_gray.blif\n"
       "File ex/counter3_bin.blif and file ex/counter3_gray.blif are equivalent\n"},
      {"counter3_gray.blif", "counter3_bad",
       "parsing of ex/counter3_gray.blif and ex/counter3_bad.blif\n"
       "File ex/counter3_gray.blif and file ex/counter3_bad.blif\n\n"
       "     are not equivalent !!!\n\n"
       " open file: ex/counter3_gray_counter3_bad.rst for understanding ...\n"},
  };
  for (const Row& r : rows) {
    // Without a display the window's text goes to the error stream, dropped here.
    const shell_outcome run = shell("cd '" + prefix_ + "' && env -u DISPLAY '" + binary + "' ex/" +
                                    r.a + " ex/" + r.b + " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << r.a;
    EXPECT_EQ(run.output, r.out) << r.a;
  }

  const shell_outcome version = shell("env -u DISPLAY '" + binary + "' --version");
  EXPECT_EQ(version.output, "norvex : version  0.2.1\n");

  // groff warns on the error stream; -z drops the rendered page.
  const shell_outcome render = shell("groff -man -ww -z '" + man_page + "'");
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.output, "");
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH FILES", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"}) {
    EXPECT_EQ(shell(std::string("grep -qx '") + section + "' '" + man_page + "'").status, 0) << section;
  }

  // Every option the help lists is described in the man page and in the
  // README. The help's option lines are "      -x, --long ARG : what".
  const shell_outcome help = shell("env -u DISPLAY '" + binary + "' --batch --help");
  std::vector<std::string> options;
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(" : ");
    if (line.rfind("      -", 0) != 0 || colon == std::string::npos) continue;
    std::istringstream words(line.substr(0, colon));
    for (std::string word; words >> word;)
      if (word[0] == '-') options.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
  }
  EXPECT_EQ(options.size(), 8u) << help.output;
  for (const std::string& option : options) {
    std::string in_roff;  // the man page writes each - as \-
    for (char c : option) in_roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_EQ(shell("grep -qF -- '" + in_roff + "' '" + man_page + "'").status, 0) << option;
    EXPECT_EQ(shell("grep -qF -- '`" + option + "' '" NORVEX_EXAMPLES_DIR "/../README.md'").status, 0) << option;
  }
}

}  // namespace
