// End to end: a circuit may use any name, including the names the run makes
// for the composition (component name, "_", signal name) and for the
// observer ("equiv", "equiv_observer_autom1_" + output). Such a pair gives
// exactly what a copy with that name renamed gives, with the name printed as
// written; the observer's output still prints as "equiv".
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "norvex_process.h"

namespace {

std::string mask_seconds(const std::string& text) {
  static const std::regex seconds("TERMINATED IN [0-9]+ SECONDS");
  return std::regex_replace(text, seconds, "TERMINATED IN # SECONDS");
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The signal roles of the circuits below, with their everyday names.
using role_names = std::map<std::string, std::string>;
const role_names kEverydayNames = {
    {"input", "i"}, {"latch_out", "q"}, {"latch_in", "d"}, {"local", "n"}, {"output", "y"}};

// A toggle flip-flop driven by the input; y shows the register, or, in the
// differing variant, the register xor the input.
std::string circuit(const role_names& names, bool differing, const std::string& extra_output) {
  const auto at = [&](const char* role) { return names.at(role); };
  std::string text = ".model m\n.inputs " + at("input") + "\n.outputs " + at("output");
  if (!extra_output.empty()) text += " " + extra_output;
  text += "\n.latch " + at("latch_in") + " " + at("latch_out") + " 0\n";
  text += ".names " + at("input") + " " + at("latch_out") + " " + at("local") + "\n01 1\n10 1\n";
  text += ".names " + at("local") + " " + at("latch_in") + "\n1 1\n";
  if (differing)
    text += ".names " + at("latch_out") + " " + at("input") + " " + at("output") + "\n10 1\n01 1\n";
  else
    text += ".names " + at("latch_out") + " " + at("output") + "\n1 1\n";
  if (!extra_output.empty()) text += ".names " + at("latch_out") + " " + extra_output + "\n1 1\n";
  return text + ".end\n";
}

// Everything a run shows and writes, with the processor time masked.
struct run_record {
  norvex_outcome outcome;
  std::string log, result;
};

struct pair_setup {
  role_names first, second;
  bool differing;
  std::string extra_output;  // an output of the first circuit only, when not empty
};

run_record run_pair(const pair_setup& setup) {
  scratch_dir dir;
  dir.write_blif("a", circuit(setup.first, false, setup.extra_output));
  dir.write_blif("b", circuit(setup.second, setup.differing, ""));
  run_record r;
  r.outcome = run_norvex(dir.path(), "a", "b");
  r.log = read_file(dir.file("a_b.log"));
  r.result = mask_seconds(read_file(dir.file("a_b.rst")));
  return r;
}

TEST(NorvexUserNames, NamesTheRunMakesBehaveAsAnyOtherName) {
  const std::string kStandIn = "zzstandinzz";
  struct Row {
    std::string role;  // the role that takes the name, or "extra" for an unpaired output
    std::string name;
    bool in_second;    // the second circuit uses the name too
    bool differing;
  };
  const Row rows[] = {
      {"input", "equiv", true, false},
      {"input", "equiv", true, true},
      {"input", "equiv", false, true},
      {"input", "autom1_q", true, false},
      {"input", "autom2_q", true, true},
      {"input", "autom1_d", true, false},
      {"input", "autom2_d", false, true},
      {"input", "autom1_n", true, true},
      {"input", "autom1_y", true, true},
      {"input", "autom2_y", false, true},
      {"input", "observer_equiv_observer_autom1_y", true, true},
      {"input", "observer_equiv_observer_autom2_y", true, false},
      {"input", "equiv_observer_autom1_y", true, true},
      {"latch_out", "equiv", true, true},
      {"latch_in", "equiv", false, true},
      {"local", "equiv", true, false},
      {"output", "equiv", true, true},
      {"latch_out", "autom2_q", true, true},
      {"local", "observer_equiv_observer_autom1_y", true, true},
      {"extra", "autom1_q", false, false},
      {"extra", "autom1_y", false, false},
      {"extra", "observer_equiv_observer_autom1_y", false, false},
  };
  for (const Row& r : rows) {
    const std::string label = r.role + " " + r.name + (r.in_second ? " in both" : "") +
                              (r.differing ? " differing" : "");
    pair_setup clashing{kEverydayNames, kEverydayNames, r.differing, ""};
    pair_setup renamed = clashing;
    if (r.role == "extra") {
      clashing.extra_output = r.name;
      renamed.extra_output = kStandIn;
    } else {
      clashing.first[r.role] = r.name;
      renamed.first[r.role] = kStandIn;
      if (r.in_second) {
        clashing.second[r.role] = r.name;
        renamed.second[r.role] = kStandIn;
      }
    }
    const run_record got = run_pair(clashing);
    const run_record expected = run_pair(renamed);
    EXPECT_EQ(got.outcome.status, expected.outcome.status) << label;
    EXPECT_EQ(got.outcome.out, expected.outcome.out) << label;
    EXPECT_EQ(got.outcome.err, replace_all(expected.outcome.err, kStandIn, r.name)) << label;
    EXPECT_EQ(got.log, replace_all(expected.log, kStandIn, r.name)) << label;
    EXPECT_EQ(got.result, replace_all(expected.result, kStandIn, r.name)) << label;
    // The rows are meant to reach the check, or the outputs report for "extra".
    EXPECT_EQ(expected.outcome.status, r.role == "extra" ? 1 : 0) << label;
    if (r.role != "extra") {
      EXPECT_EQ(got.result.rfind("CHECK PROPERTY: equiv IS ALWAYS TRUE\n", 0), 0u) << label;
    }
  }
}

}  // namespace
