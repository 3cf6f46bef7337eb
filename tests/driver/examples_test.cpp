// The example circuits that the README runs norvex on: ABC, the reference
// checker, must agree with the verdict each pair is meant to have, and the
// README's ABC commands must work on them as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "norvex_process.h"

namespace {

// Runs command through the shell in dir; returns its standard output and
// error, joined.
std::string shell_in(const std::string& dir, const std::string& command) {
  FILE* p = popen(("cd '" + dir + "' && " + command + " 2>&1").c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
}

std::string abc_dsec(const std::string& a, const std::string& b) {
  const std::string dir = NORVEX_EXAMPLES_DIR;
  return shell_in(dir, "berkeley-abc -q 'dsec " + a + ".blif " + b + ".blif'");
}

TEST(Examples, PairsHaveTheirIntendedVerdict) {
  struct Row {
    std::string a, b;
    bool equivalent;
  };
  const Row rows[] = {
      {"counter3_bin", "counter3_gray", true},
      {"counter3_bin", "counter3_bad", false},
      {"counter3_gray", "counter3_bad", false},
  };
  for (const Row& r : rows) {
    const std::string out = abc_dsec(r.a, r.b);
    const bool says_equivalent = out.find("Networks are equivalent") != std::string::npos;
    const bool says_different = out.find("NOT EQUIVALENT") != std::string::npos;
    EXPECT_EQ(says_equivalent, r.equivalent) << r.a << " " << r.b << ": " << out;
    EXPECT_EQ(says_different, !r.equivalent) << r.a << " " << r.b << ": " << out;
  }
}

// The README's ABC commands on the shipped .bench file, run as written in a
// copy of the examples folder; norvex reads what they write.
TEST(Examples, ReadmeAbcCommandsWorkAsWritten) {
  std::ifstream readme(NORVEX_README);
  ASSERT_TRUE(readme) << NORVEX_README;
  std::vector<std::string> commands;
  for (std::string line; std::getline(readme, line);)
    if (line.rfind("berkeley-abc -c \"read_bench counter3.bench", 0) == 0) commands.push_back(line);
  ASSERT_EQ(commands.size(), 2u);

  const scratch_dir dir;
  for (const char* name : {"counter3.bench", "counter3_bin.blif", "counter3_bad.blif"}) {
    std::ifstream in(std::string(NORVEX_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    std::ofstream(dir.file(name), std::ios::binary) << in.rdbuf();
  }
  std::string abc_said;
  for (const std::string& command : commands) abc_said += shell_in(dir.path(), command);
  struct Row {
    std::string a, b;
    bool equivalent;
  };
  const Row rows[] = {
      {"counter3_abc", "counter3_dc2", true},
      {"counter3_bin", "counter3_abc", true},
      {"counter3_dc2", "counter3_bad", false},
  };
  for (const Row& r : rows) {
    const norvex_outcome o = run_norvex(dir.path(), r.a, r.b);
    EXPECT_EQ(o.status, 0) << r.a << " " << r.b << "\n" << o.err << abc_said;
    const std::string verdict = "File " + r.a + ".blif and file " + r.b + ".blif are equivalent\n";
    EXPECT_EQ(o.out.find(verdict) != std::string::npos, r.equivalent) << r.a << " " << r.b << o.out;
  }
}

}  // namespace
