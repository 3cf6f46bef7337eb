// The check of a run with --prove, its search stopped at once so that the
// SAT stages decide, against the default check on the same pairs: the same
// verdict, the first disagreement at the same step, and a result file with
// one path to it and the closing lines that say how the verdict was reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "blif_test_support.h"
#include "circuit_generator.h"
#include "seq_circuit.h"
#include "verify/check_b_automaton.h"
#include "reach/lane_program.h"
#include "verify/equiv_observer.h"
#include "verify/proof_pipeline.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run with --prove whose proof and search stop at once: the SAT stages
// decide.
check_options engines_only() {
  check_options options;
  options.prove = true;
  options.search.register_cases = 0;
  options.budgets.quick_enumeration_work = 0;
  options.budgets.images.nodes = 0;
  options.budgets.enumeration_memory = 0;
  return options;
}

// The two texts read and composed with the observer; null when one is not
// read. What is read stays allocated, as in a run.
b_automaton* composed_pair(const std::string& text1, const std::string& text2) {
  const blif_test::reading a = blif_test::read_blif(text1, 0);
  const blif_test::reading b = blif_test::read_blif(text2, 0);
  if (a.result != 0 || b.result != 0) return nullptr;
  b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
  composed->sort();
  return composed;
}

struct prove_counts {
  int compared = 0, different = 0, proved = 0, undecided = 0;
};

// Checks one pair both ways; false when a text is not read.
bool compare_with_search(const std::string& what, const std::string& text1, const std::string& text2,
                         prove_counts& counts) {
  b_automaton* composed = composed_pair(text1, text2);
  if (composed == nullptr || composed->nb_outputs() != 1) return false;
  const std::string file =
      testing::TempDir() + "prove_differential_" + std::to_string(getpid()) + ".rst";

  FSM_context search_path;
  const int expected = check_always_true_property(file, composed, 0, &search_path);

  check_options options = engines_only();
  std::string known;
  options.known = &known;
  FSM_context engine_path;
  const int verdict = check_always_true_property(file, composed, 0, &engine_path, options);
  const std::string result = file_text(file);
  std::filesystem::remove(file);

  ++counts.compared;
  counts.different += expected == 0;
  if (verdict == kUndecided) {
    ++counts.undecided;
    EXPECT_NE(result.find("NO VERDICT IN "), std::string::npos) << what;
    return true;
  }
  EXPECT_EQ(verdict, expected) << what << "\n" << text1 << "\n" << text2;
  if (verdict == 1) {
    ++counts.proved;
    EXPECT_TRUE(std::regex_search(result, std::regex("\nPROVED BY [A-Z ]+ IN [0-9]+ SECONDS, STATES NOT COUNTED:\n"
                                                     "   ==> FINDING 0 BAD CASES... \n$")))
        << what << "\n" << result;
  } else if (verdict == 0) {
    const std::size_t step = search_path.inputs().size();
    EXPECT_EQ(engine_path.inputs().size(), step) << what;
    EXPECT_TRUE(std::regex_search(
        result, std::regex("^CHECK PROPERTY: equiv IS ALWAYS TRUE\n\nPATH: 1\n(- .*\n){" + std::to_string(step) +
                           "}\n-{47}\nSEARCH STOPPED AT THE FIRST DISAGREEMENT IN [0-9]+ SECONDS, AT STEP " +
                           std::to_string(step) + ":\n   ==> FINDING 1 BAD CASES... \n$")))
        << what << "\n" << result;
  }
  return true;
}

TEST(ProveDifferential, GeneratedPairsGetTheSearchsVerdictAndStep) {
  circuit_generator gen(20261214);
  std::mt19937 rng(11);
  prove_counts counts;
  for (int i = 0; i < 80; ++i) {
    const seq_circuit first = gen.random_circuit("p" + std::to_string(i), i % 3 != 0);
    seq_circuit second = gen.rewrite(i % 2 == 0 ? first : gen.mutate(first));
    second.model = first.model + "_b";
    if (i % 7 == 6) circuit_generator::undriven_register(second, rng);
    compare_with_search("pair " + std::to_string(i), first.to_blif(), second.to_blif(), counts);
  }
  EXPECT_GE(counts.compared, 70);
  EXPECT_GE(counts.different, 15);
  EXPECT_GE(counts.proved, 20);
  // Only pairs whose disagreement needs a free signal other than 0 may stay
  // undecided: the simulation holds free signals at 0.
  EXPECT_LE(counts.undecided, 5);
}

TEST(ProveDifferential, BenchmarkPairsAndMutants) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  circuit_generator gen(7);
  prove_counts counts;
  for (const char* partner : {"s27_opt", "s27_onehot", "s298_opt", "s386_ret", "s208_opt"}) {
    const std::string original = std::string(partner).substr(0, std::string(partner).rfind('_'));
    const std::string text1 = file_text(fixtures + "/" + original + ".blif");
    const std::string text2 = file_text(fixtures + "/" + partner + ".blif");
    EXPECT_TRUE(compare_with_search(partner, text1, text2, counts));
    seq_circuit copy;
    std::string error;
    ASSERT_TRUE(seq_circuit::from_blif(text2, &copy, &error)) << error;
    for (int m = 0; m < 3; ++m) {
      seq_circuit mutant = gen.mutate(copy);
      mutant.model = copy.model + "_m";
      compare_with_search(std::string(partner) + " mutant", text1, mutant.to_blif(), counts);
    }
  }
  EXPECT_EQ(counts.undecided, 0);
}

// The same logic over more inputs (inputs in all, at least 6 more) in both
// circuits of a pair: a register set by some of them and an output that
// reads it and others.
void widen(seq_circuit& c, std::size_t inputs) {
  for (int k = 0; c.inputs.size() < inputs; ++k) c.inputs.push_back("w" + std::to_string(k));
  c.outputs.push_back("wo");
  c.latches.push_back(seq_latch{"wn", "wq", 0});
  c.tables.push_back(seq_table{{"w0", "w1", "wq"}, "wt", {"11-", "--1"}, true});
  c.tables.push_back(seq_table{{"wt", "w2", "w3"}, "wn", {"1--", "-11"}, true});
  c.tables.push_back(seq_table{{"wq", "w4", "w5"}, "wo", {"1-1", "01-"}, true});
}

std::string mask_seconds(const std::string& text) {
  return std::regex_replace(text, std::regex(" IN [0-9]+ SECONDS"), " IN s SECONDS");
}

// Pairs of more than 9 inputs: a run with --prove enumerates them, and
// where a default run's search ends it writes what that run writes.
TEST(ProveDifferential, WideInputsAreEnumeratedToWhatTheSearchFinds) {
  circuit_generator gen(20270102);
  int compared = 0, enumerated = 0;
  for (int i = 0; i < 30; ++i) {
    seq_circuit first = gen.random_circuit("v" + std::to_string(i), true);
    seq_circuit second = gen.rewrite(i % 3 == 2 ? gen.mutate(first) : first);
    second.model = first.model + "_b";
    // 10 to 12 inputs.
    const std::size_t inputs = std::max<std::size_t>(first.inputs.size() + 6, 10 + i % 3);
    widen(first, inputs);
    widen(second, inputs);
    b_automaton* composed = composed_pair(first.to_blif(), second.to_blif());
    ASSERT_NE(composed, nullptr) << i;
    const std::string file = testing::TempDir() + "wide_inputs_" + std::to_string(getpid()) + ".rst";
    const int expected = check_always_true_property(file, composed, composed->nb_outputs() - 1);
    const std::string expected_result = mask_seconds(file_text(file));
    if (expected != 0 && expected != 1) continue;
    check_options options;
    options.prove = true;
    options.budgets.most_inputs_without_limit = lane_program::kMostInputs;
    std::vector<stage_report> reports;
    options.reports = &reports;
    EXPECT_EQ(check_always_true_property(file, composed, composed->nb_outputs() - 1, nullptr, options), expected)
        << i;
    EXPECT_EQ(mask_seconds(file_text(file)), expected_result) << i;
    std::filesystem::remove(file);
    ++compared;
    enumerated += !reports.empty() && reports.front().stage == "quick enumeration" &&
                  reports.front().said == stage_report::outcome::equivalent;
  }
  EXPECT_GE(compared, 25);
  EXPECT_GE(enumerated, 10);
}

// With --prove the search by truth tables writes what the search by BDDs
// writes where both end within their budgets, and its budget of states
// hands the pair to the engines as the node budget does for BDDs.
TEST(ProveDifferential, SearchByTruthTablesAsTheSearchByBdds) {
  circuit_generator gen(20270103);
  int compared = 0, stopped = 0;
  for (int i = 0; i < 30; ++i) {
    const seq_circuit first = gen.random_circuit("t" + std::to_string(i), i % 3 != 0);
    seq_circuit second = gen.rewrite(i % 2 == 0 ? first : gen.mutate(first));
    second.model = first.model + "_b";
    b_automaton* composed = composed_pair(first.to_blif(), second.to_blif());
    ASSERT_NE(composed, nullptr) << i;
    const std::string file = testing::TempDir() + "truth_table_prove_" + std::to_string(getpid()) + ".rst";
    // The proof gives up at once, so that the search runs.
    auto run = [&](bool by_truth_tables, std::uint64_t states) {
      check_options options;
      options.prove = true;
      options.budgets.quick_enumeration_work = 0;
      options.budgets.images.nodes = 0;
      options.budgets.enumeration_memory = 0;
      options.truth_table_search = by_truth_tables;
      options.search.states_by_truth_tables = states;
      std::vector<stage_report> reports;
      options.reports = &reports;
      FSM_context path;
      const int verdict = check_always_true_property(file, composed, composed->nb_outputs() - 1, &path, options);
      std::string search;
      for (const stage_report& r : reports)
        if (r.stage == "search") search = r.figures;
      return std::make_tuple(verdict, mask_seconds(file_text(file)), path.inputs().size(), search);
    };
    const auto by_bdds = run(false, 0);
    const auto by_tables = run(true, std::uint64_t(1) << 14);
    if (std::get<3>(by_tables).find("by truth tables") == std::string::npos) continue;
    ASSERT_EQ(std::get<3>(by_bdds).find("stopped"), std::string::npos) << i;
    EXPECT_EQ(std::get<0>(by_tables), std::get<0>(by_bdds)) << i;
    EXPECT_EQ(std::get<1>(by_tables), std::get<1>(by_bdds)) << i;
    EXPECT_EQ(std::get<2>(by_tables), std::get<2>(by_bdds)) << i;
    ++compared;
    // One state only: a pair of more is left to the engines, or to the
    // paths found before the budget ran out; the verdict stays.
    const auto one_state = run(true, 1);
    EXPECT_EQ(std::get<0>(one_state), std::get<0>(by_bdds)) << i;
    if (std::get<3>(one_state).find("stopped at its budget") != std::string::npos) ++stopped;
  }
  std::filesystem::remove(testing::TempDir() + "truth_table_prove_" + std::to_string(getpid()) + ".rst");
  EXPECT_GE(compared, 20);
  EXPECT_GE(stopped, 10);
}

// Runs the check of a run with --prove, its search stopped once it has
// spent register_cases (at once by default), its quick enumeration once it
// has spent enumeration_work (at once by default) with the engines started
// beside it from its first states, the engines on the given threads;
// returns the verdict, the result file with its seconds blanked and the
// path's steps.
std::tuple<int, std::string, std::size_t> prove_with_threads(b_automaton* composed, unsigned threads,
                                                             std::uint64_t register_cases = 0,
                                                             std::uint64_t enumeration_work = 0) {
  const std::string file = testing::TempDir() + "side_by_side_" + std::to_string(getpid()) + ".rst";
  check_options options = engines_only();
  options.search.register_cases = register_cases;
  options.sat.threads = threads;
  if (enumeration_work > 0) {
    options.budgets.quick_enumeration_work = enumeration_work;
    options.budgets.enumeration_memory = check_options().budgets.enumeration_memory;
    options.enumeration_work_before_engines = 0;
  }
  FSM_context path;
  const int verdict = check_always_true_property(file, composed, composed->nb_outputs() - 1, &path, options);
  std::string result = std::regex_replace(file_text(file), std::regex(" IN [0-9]+ SECONDS"), " IN s SECONDS");
  std::filesystem::remove(file);
  return {verdict, result, path.inputs().size()};
}

// Induction and the retimed stages, within each chain latch
// correspondence and induction over every node, and the engines and the
// search or the quick enumeration, side by side or one after the other,
// end the same way: the same verdict, path and result file, whichever
// stage decides and whichever is stopped for it.
TEST(ProveDifferential, StagesSideBySideEndAsOneAfterTheOther) {
  std::vector<std::tuple<std::string, std::string, std::string>> pairs;
  // b13_ret: the retimed stages prove it while induction runs; s298_ret:
  // induction proves it first; s1423_opt_mut: neither does, and the bounded
  // check then runs on what induction proved.
  const std::string fixtures = CROSSCHECK_FIXTURES;
  for (const char* partner : {"b13_ret", "s298_ret", "s1423_opt_mut"}) {
    const std::string original = std::string(partner).substr(0, std::string(partner).find('_'));
    pairs.emplace_back(partner, file_text(fixtures + "/" + original + ".blif"),
                       file_text(fixtures + "/" + partner + ".blif"));
  }
  // Generated pairs, where induction also meets disagreements.
  circuit_generator gen(20261215);
  for (int i = 0; i < 8; ++i) {
    const seq_circuit first = gen.random_circuit("q" + std::to_string(i), true);
    seq_circuit second = gen.rewrite(i % 2 == 0 ? first : gen.mutate(first));
    second.model = first.model + "_b";
    pairs.emplace_back("pair " + std::to_string(i), first.to_blif(), second.to_blif());
  }
  for (const auto& [what, text1, text2] : pairs) {
    b_automaton* composed = composed_pair(text1, text2);
    ASSERT_NE(composed, nullptr) << what;
    const auto one_after_the_other = prove_with_threads(composed, 1);
    EXPECT_EQ(one_after_the_other, prove_with_threads(composed, 2)) << what;
    EXPECT_EQ(one_after_the_other, prove_with_threads(composed, 4)) << what;
    // A search that runs a while, beside the engines or before them.
    EXPECT_EQ(prove_with_threads(composed, 1, 20000), prove_with_threads(composed, 4, 20000)) << what;
    // So does an enumeration, which may also decide and stop the engines.
    constexpr std::uint64_t kEnumerationWork = std::uint64_t(1) << 20;
    EXPECT_EQ(prove_with_threads(composed, 1, 0, kEnumerationWork), prove_with_threads(composed, 4, 0, kEnumerationWork))
        << what;
  }
}

}  // namespace
