// The example circuits that the README runs norvex on: ABC, the reference
// checker, must agree with the verdict each pair is meant to have.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string abc_dsec(const std::string& a, const std::string& b) {
  const std::string dir = NORVEX_EXAMPLES_DIR;
  const std::string cmd =
      "berkeley-abc -q 'dsec " + dir + "/" + a + ".blif " + dir + "/" + b + ".blif' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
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

}  // namespace
