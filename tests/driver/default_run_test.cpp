// Pins what a default run writes on a set of pairs: standard output and
// error, exit status, result file (seconds masked) and waveform, byte for
// byte, against the files in fixtures/default_runs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "norvex_process.h"

namespace {

const std::string kGolden = DEFAULT_RUN_FIXTURES;

std::string mask_seconds(const std::string& text) {
  static const std::regex seconds("TERMINATED IN [0-9]+ SECONDS");
  return std::regex_replace(text, seconds, "TERMINATED IN # SECONDS");
}

std::vector<std::pair<std::string, std::string>> pairs() {
  std::vector<std::pair<std::string, std::string>> list;
  std::ifstream in(kGolden + "/pairs");
  std::string a, b;
  while (in >> a >> b) list.emplace_back(a, b);
  return list;
}

void copy_circuits(const std::string& folder, const scratch_dir& dir) {
  DIR* d = opendir(folder.c_str());
  ASSERT_NE(d, nullptr) << folder;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".blif") == 0)
      std::ofstream(dir.file(name), std::ios::binary) << read_file(folder + "/" + name);
  }
  closedir(d);
}

// The lines of text that start with prefix, and the others.
std::pair<std::string, std::string> split_lines(const std::string& text, const std::string& prefix) {
  std::pair<std::string, std::string> parts;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    (line.compare(0, prefix.size(), prefix) == 0 ? parts.first : parts.second) += line + "\n";
  return parts;
}

// Runs every pair with the given options before the file names and checks
// that each writes what the default run wrote. With --stats the standard
// error stream also has the stages' lines, the deciding one last.
void expect_default_run_output(const std::vector<std::string>& options) {
  const bool stats = std::find(options.begin(), options.end(), "--stats") != options.end();
  scratch_dir dir;
  copy_circuits(NORVEX_EXAMPLES_DIR, dir);
  copy_circuits(CROSSCHECK_FIXTURES, dir);
  copy_circuits(kGolden, dir);
  const auto list = pairs();
  ASSERT_GE(list.size(), 8u);
  for (const auto& [a, b] : list) {
    const std::string base = a + "_" + b;
    std::vector<std::string> args = options;
    args.push_back(a);
    args.push_back(b);
    const norvex_outcome o = run_norvex(dir.path(), args);
    EXPECT_EQ(std::to_string(o.status) + "\n", read_file(kGolden + "/" + base + ".status")) << base;
    EXPECT_EQ(o.out, read_file(kGolden + "/" + base + ".out")) << base;
    const auto [stage_lines, err] = split_lines(o.err, "stats: ");
    EXPECT_EQ(err, read_file(kGolden + "/" + base + ".err")) << base;
    // A pair whose outputs cannot be compared never reaches the check.
    if (stats && o.status == 0) {
      EXPECT_NE(stage_lines.find("equivalent;"), std::string::npos) << base << "\n" << stage_lines;
    } else if (o.status == 0) {
      EXPECT_EQ(stage_lines, "") << base;
    }
    for (const char* kind : {".rst", ".vcd"}) {
      const std::string expected = read_file(kGolden + "/" + base + kind);
      EXPECT_EQ(mask_seconds(read_file(dir.file(base + kind))), expected) << base << kind;
    }
  }
}

TEST(DefaultRun, WritesWhatItAlwaysWrote) { expect_default_run_output({}); }

TEST(DefaultRun, StatsAddOnlyTheirLines) { expect_default_run_output({"--stats"}); }

// Every pair here is within the budget of the search of a run with --prove.
TEST(DefaultRun, ProveWritesTheSameWhereTheSearchFinishes) { expect_default_run_output({"--prove"}); }

}  // namespace
