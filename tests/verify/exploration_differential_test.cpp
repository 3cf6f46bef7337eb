// The exploration against the reference one it replaced: on the same
// composed automaton both must write the same result file (seconds aside),
// the same standard error stream and return the same verdict, also when
// unheld nodes are freed after every expansion, and whether the search
// finds the cases of a state from truth tables or with BDDs. Pairs:
// generated circuits (equivalent and not, some with undriven registers and
// loops through locals), and benchmark pairs with mutants of them. Agreeing
// pairs that the proof before the search decides are among them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blif_test_support.h"
#include "circuit_generator.h"
#include "seq_circuit.h"
#include "verify/check_b_automaton.h"
#include "verify/equiv_observer.h"
#include "reference_exploration.h"
#include "verify/proof_pipeline.h"

namespace {

// Pairs that images decided when they ran first.
int images_decided = 0;
// Pairs whose search found the cases from truth tables as run.
int searched_by_truth_tables = 0;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string mask_seconds(const std::string& text) {
  static const std::regex seconds("TERMINATED IN [0-9]+ SECONDS");
  return std::regex_replace(text, seconds, "TERMINATED IN # SECONDS");
}

struct check_run {
  int verdict = -1;
  std::string result, err;
};

template <class check_function>
check_run run_check(check_function check, b_automaton* composed, const std::string& file) {
  check_run r;
  testing::internal::CaptureStderr();
  r.verdict = check(file, composed, composed->nb_outputs() - 1);
  r.err = testing::internal::GetCapturedStderr();
  r.result = mask_seconds(file_text(file));
  std::filesystem::remove(file);
  return r;
}

// Reads both texts, composes them with the observer and compares the two
// explorations. Returns false when a text is not read (nothing compared).
// proved, when given, tells whether the proof before the search decided the
// pair, so that the search did not run.
bool compare_explorations(const std::string& what, const std::string& text1,
                          const std::string& text2, int* verdict = nullptr,
                          bool* proved = nullptr) {
  const blif_test::reading a = blif_test::read_blif(text1, 0);
  const blif_test::reading b = blif_test::read_blif(text2, 0);
  if (a.result != 0 || b.result != 0) return false;
  b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
  composed->sort();
  if (composed->nb_outputs() != 1) return false;
  // CTest runs the tests of this file as parallel processes: one file each.
  const std::string file = testing::TempDir() + "exploration_differential_" +
                           std::to_string(getpid()) + ".rst";
  const check_run reference = run_check(check_always_true_property_reference, composed, file);
  // As run, freeing unheld nodes after every expansion, with images in
  // place of the first enumeration, and with budgets too small for any
  // stage of the proof: the search then runs as it would have.
  check_options reclaiming, images_first, starved, cases_by_bdds;
  reclaiming.reclaim_threshold = 0;
  cases_by_bdds.truth_table_search = false;
  images_first.budgets.quick_enumeration_work = 0;
  starved.budgets.quick_enumeration_work = 0;
  starved.budgets.images.nodes = 0;
  starved.budgets.enumeration_memory = 0;
  struct variant {
    const char* what;
    check_options options;
  };
  for (const variant& v : {variant{"as run", check_options()}, variant{"reclaiming", reclaiming},
                           variant{"images first", images_first}, variant{"starved", starved},
                           variant{"cases by BDDs", cases_by_bdds}}) {
    std::vector<stage_report> reports;
    check_options options = v.options;
    options.reports = &reports;
    const check_run r = run_check(
        [&](std::string name, b_automaton* automaton, int output) {
          return check_always_true_property(name, automaton, output, nullptr, options);
        },
        composed, file);
    EXPECT_EQ(r.verdict, reference.verdict) << what << ", " << v.what;
    EXPECT_EQ(r.err, reference.err) << what << ", " << v.what;
    EXPECT_EQ(r.result, reference.result) << what << ", " << v.what << "\n" << text1 << "\n" << text2;
    EXPECT_FALSE(reports.empty()) << what;
    if (reports.empty()) continue;
    const stage_report& decided = reports.back();
    if (v.what == std::string("as run") && proved != nullptr)
      *proved = decided.stage != "search" && decided.said == stage_report::outcome::equivalent;
    if (v.what == std::string("images first") && decided.stage == "images") ++images_decided;
    if (v.what == std::string("as run") && decided.figures.find("by truth tables") != std::string::npos)
      ++searched_by_truth_tables;
    if (v.what == std::string("starved")) {
      EXPECT_EQ(decided.stage, "search") << what;
    }
  }
  if (verdict != nullptr) *verdict = reference.verdict;
  return true;
}

TEST(ExplorationDifferential, GeneratedPairs) {
  circuit_generator gen(20261213);
  std::mt19937 rng(7);
  int compared = 0, different = 0, proved_count = 0;
  for (int i = 0; i < 60; ++i) {
    const bool rich = i % 3 != 0;
    const seq_circuit first = gen.random_circuit("g" + std::to_string(i), rich);
    seq_circuit second = gen.rewrite(i % 2 == 0 ? first : gen.mutate(first));
    second.model = first.model + "_b";
    // Every fifth pair gets a loop, every seventh an undriven register.
    if (i % 5 == 4) circuit_generator::add_loop(second, rng);
    if (i % 7 == 6) circuit_generator::undriven_register(second, rng);
    int verdict = -1;
    bool proved = false;
    if (compare_explorations("pair " + std::to_string(i), first.to_blif(), second.to_blif(),
                             &verdict, &proved)) {
      ++compared;
      different += verdict == 0;
      proved_count += proved;
      EXPECT_FALSE(proved && verdict == 0) << "pair " << i;
    }
  }
  // The generator must keep giving both kinds of pairs, or this compares little.
  EXPECT_GE(compared, 50);
  EXPECT_GE(different, 10);
  EXPECT_GE(compared - different, 10);
  EXPECT_GE(proved_count, 5);
  EXPECT_GE(images_decided, 5);
  EXPECT_GE(searched_by_truth_tables, 5);
}

// Parity of the first nine inputs or fewer, of six to twelve inputs:
// states whose inputs split into many cases, within the successor limit.
std::string parity_text(int inputs, int parity_inputs, bool inverted) {
  std::string text = ".model p\n.inputs";
  for (int k = 0; k < inputs; ++k) text += " i" + std::to_string(k);
  text += "\n.outputs y\n.latch t" + std::to_string(parity_inputs - 1) + " x 0\n.names i0 x t0\n10 1\n01 1\n";
  for (int k = 1; k < parity_inputs; ++k)
    text += ".names t" + std::to_string(k - 1) + " i" + std::to_string(k) + " t" + std::to_string(k) +
            "\n10 1\n01 1\n";
  return text + (inverted ? ".names x y\n0 1\n.end\n" : ".names x y\n1 1\n.end\n");
}

TEST(ExplorationDifferential, StatesWithManyCases) {
  for (int inputs : {6, 9, 10, 12}) {
    const int parity_inputs = std::min(inputs, 9);
    const std::string same = parity_text(inputs, parity_inputs, false);
    const int searched_before = searched_by_truth_tables;
    EXPECT_TRUE(compare_explorations("parity", same, same));
    EXPECT_TRUE(compare_explorations("inverted parity", same, parity_text(inputs, parity_inputs, true)));
    // Past nine inputs the proof leaves both pairs to the search.
    if (inputs > 9) {
      EXPECT_EQ(searched_by_truth_tables, searched_before + 2) << inputs;
    }
  }
}

// Past the successor limit (which the reference exploration does not
// survive), the search by truth tables stops where the BDD search stops,
// with the same message and result file.
TEST(ExplorationDifferential, SuccessorLimitAsTheBddSearchMeetsIt) {
  for (int inputs : {10, 11, 12}) {
    const blif_test::reading a = blif_test::read_blif(parity_text(inputs, inputs, false), 0);
    const blif_test::reading b = blif_test::read_blif(parity_text(inputs, inputs, true), 0);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
    composed->sort();
    const std::string file = testing::TempDir() + "successor_limit_" + std::to_string(getpid()) + ".rst";
    check_run runs[2];
    for (int by_bdds = 0; by_bdds < 2; ++by_bdds) {
      std::vector<stage_report> reports;
      check_options options;
      options.reports = &reports;
      options.truth_table_search = by_bdds == 0;
      runs[by_bdds] = run_check(
          [&](std::string name, b_automaton* automaton, int output) {
            return check_always_true_property(name, automaton, output, nullptr, options);
          },
          composed, file);
    }
    EXPECT_EQ(runs[0].verdict, kSuccessorLimitMet) << inputs;
    EXPECT_EQ(runs[0].verdict, runs[1].verdict) << inputs;
    EXPECT_EQ(runs[0].err, runs[1].err) << inputs;
    EXPECT_EQ(runs[0].result, runs[1].result) << inputs;
  }
}

TEST(ExplorationDifferential, BenchmarkPairsAndMutants) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  circuit_generator gen(99);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"s27", "s27_opt"}, {"s27", "s27_ret"}, {"s27", "s27_onehot"}, {"s298", "s298_opt"},
      {"s386", "s386_ret"}, {"s208", "s208_opt"}, {"s344", "s344_ret"}};
  for (const auto& p : pairs) {
    const std::string text1 = file_text(fixtures + "/" + p.first + ".blif");
    const std::string text2 = file_text(fixtures + "/" + p.second + ".blif");
    std::string error;
    bool proved = false;
    EXPECT_TRUE(compare_explorations(p.second, text1, text2, nullptr, &proved));
    // s208 has 11 inputs, more than the proof takes on.
    EXPECT_EQ(proved, p.first != "s208") << p.second;
    seq_circuit partner;
    ASSERT_TRUE(seq_circuit::from_blif(text2, &partner, &error)) << error;
    for (int m = 0; m < 2; ++m) {
      seq_circuit mutant = gen.mutate(partner);
      mutant.model = partner.model + "_m";
      EXPECT_TRUE(compare_explorations(p.second + " mutant", text1, mutant.to_blif()));
    }
  }
}

// Pairs the proof must leave to the search: a loop through locals, an output
// only one side has, more than nine inputs; and pairs it decides: an
// agreeing nine-input pair whose states split into many cases, and a
// register without a driver, which the reader drives with 0.
TEST(ExplorationDifferential, PairsAtTheEdgesOfTheProof) {
  const std::string one_input = ".model m\n.inputs a\n.outputs o\n";
  const std::string ten_inputs =
      ".model wide\n.inputs i0 i1 i2 i3 i4 i5 i6 i7 i8 i9\n.outputs o\n"
      ".latch n q 0\n.names i0 i1 i2 i3 i4 i5 i6 i7 i8 i9 q n\n"
      "1---------- 1\n-1--------- 1\n---------11 1\n"
      ".names q i9 o\n11 1\n.end\n";
  const std::string nine_inputs =
      ".model many\n.inputs i0 i1 i2 i3 i4 i5 i6 i7 i8\n.outputs o\n"
      ".latch n q 0\n.names i0 i1 i2 i3 i4 i5 i6 i7 i8 q n\n"
      "1-0-1-0-1- 1\n-1-0-1-0-1 1\n0-0-0-0-0- 1\n"
      ".names i0 i1 i2 i3 i4 i5 i6 i7 i8 o\n101010101 1\n010101010 1\n.end\n";
  struct edge_pair {
    const char* what;
    std::string first, second;
    bool proved;
  };
  const std::vector<edge_pair> pairs = {
      {"undriven register", one_input + ".latch n q 0\n.names q a o\n11 1\n.end\n",
       one_input + ".latch n q 0\n.names q a o\n11 1\n.end\n", true},
      {"loop through locals",
       one_input + ".names a y x\n1- 1\n-1 1\n.names x y\n1 1\n.names x o\n1 1\n.end\n",
       one_input + ".names a o\n1 1\n.end\n", false},
      {"ten inputs", ten_inputs, ten_inputs, false},
      {"nine inputs", nine_inputs, nine_inputs, true},
  };
  for (const edge_pair& p : pairs) {
    bool proved = !p.proved;
    EXPECT_TRUE(compare_explorations(p.what, p.first, p.second, nullptr, &proved)) << p.what;
    EXPECT_EQ(proved, p.proved) << p.what;
  }
}

// Thirty-six registers a side, more than one word of a state between them,
// on eight inputs: register 0 takes input 0, the others their input when
// register 0 is set and otherwise 0 (odd ones) or 1, so that in a state
// some next states vary with the inputs and the others do not. changed
// takes the next input for its register, if any.
std::string registers_on_inputs(const std::string& model, int changed) {
  std::string text = ".model " + model + "\n.inputs i0 i1 i2 i3 i4 i5 i6 i7\n.outputs o\n";
  for (int k = 0; k < 36; ++k) text += ".latch n" + std::to_string(k) + " r" + std::to_string(k) + " 0\n";
  text += ".names i0 n0\n1 1\n";
  for (int k = 1; k < 36; ++k)
    text += ".names i" + std::to_string((k + (k == changed)) % 8) + " r0 n" + std::to_string(k) +
            (k % 2 ? "\n11 1\n" : "\n1- 1\n-0 1\n");
  // The output, the parity of the registers, reads all of them.
  text += ".names r0 t0\n1 1\n";
  for (int k = 1; k < 36; ++k)
    text += ".names t" + std::to_string(k - 1) + " r" + std::to_string(k) + " t" + std::to_string(k) + "\n10 1\n01 1\n";
  return text + ".names t35 o\n1 1\n.end\n";
}

TEST(ExplorationDifferential, StatesOfSeveralWords) {
  const std::string first = registers_on_inputs("words", -1);
  for (int changed : {-1, 30})
    EXPECT_TRUE(compare_explorations("register " + std::to_string(changed) + " changed", first,
                                     registers_on_inputs("words_b", changed)));
}

// A register of bits bits that adds the number on its inputs at every step:
// from 0 it reaches every value.
std::string adder_counter(const std::string& model, int bits, int inputs) {
  std::string text = ".model " + model + "\n.inputs";
  for (int k = 0; k < inputs; ++k) text += " a" + std::to_string(k);
  text += "\n.outputs o\n";
  for (int k = 0; k < bits; ++k) text += ".latch n" + std::to_string(k) + " s" + std::to_string(k) + " 0\n";
  for (int k = 0; k < bits; ++k) {
    const std::string s = "s" + std::to_string(k), n = "n" + std::to_string(k), c = "c" + std::to_string(k);
    const std::string a = "a" + std::to_string(k), carry = "c" + std::to_string(k + 1);
    const bool adds = k < inputs, carries = k > 0;
    if (adds && carries)
      text += ".names " + s + " " + a + " " + c + " " + n + "\n100 1\n010 1\n001 1\n111 1\n" + ".names " + s +
              " " + a + " " + c + " " + carry + "\n11- 1\n1-1 1\n-11 1\n";
    else if (adds || carries)
      text += ".names " + s + " " + (adds ? a : c) + " " + n + "\n10 1\n01 1\n" + ".names " + s + " " +
              (adds ? a : c) + " " + carry + "\n11 1\n";
    else
      text += ".names " + s + " " + n + "\n0 1\n";
  }
  text += ".names s" + std::to_string(bits - 1) + " o\n1 1\n.end\n";
  return text;
}

// The enumeration splits its states among threads, which pass each other
// next states and take each other's states to expand: any number of them
// must count the same.
TEST(ExplorationDifferential, EnumerationCountsTheSameOnAnyNumberOfThreads) {
  struct counted_pair {
    std::string what, first, second;
    long states;
  };
  const std::string fixtures = CROSSCHECK_FIXTURES;
  const std::vector<counted_pair> pairs = {
      {"adder, 2 inputs", adder_counter("add2", 13, 2), adder_counter("add2_b", 13, 2), 1 << 13},
      {"adder, 7 inputs", adder_counter("add7", 13, 7), adder_counter("add7_b", 13, 7), 1 << 13},
      {"adder, 9 inputs", adder_counter("add9", 12, 9), adder_counter("add9_b", 12, 9), 1 << 12},
      {"s298", file_text(fixtures + "/s298.blif"), file_text(fixtures + "/s298_ret.blif"), 218},
  };
  for (const counted_pair& p : pairs) {
    const blif_test::reading a = blif_test::read_blif(p.first, 0);
    const blif_test::reading b = blif_test::read_blif(p.second, 0);
    ASSERT_EQ(a.result, 0) << p.what;
    ASSERT_EQ(b.result, 0) << p.what;
    b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
    composed->sort();
    for (unsigned threads = 1; threads <= 4; ++threads) {
      proof_budgets budgets;
      budgets.threads = threads;
      proof_pipeline proof(composed, composed->nb_outputs() - 1, budgets);
      EXPECT_EQ(proof.run(), stage_report::outcome::equivalent) << p.what << ", " << threads << " threads";
      EXPECT_EQ(proof.states_covered(), p.states) << p.what << ", " << threads << " threads";
    }
  }
}

}  // namespace
