// The stages of the proof on a pair of 4-bit counters, with a progress line
// whose clock moves a second at every look, so that each look draws it.
#include "verify/proof_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "blif_test_support.h"
#include "util/stop_request.h"
#include "expr/Bddexpressionwood.h"
#include "verify/equiv_observer.h"
#include "verify/exploration_progress.h"

namespace {

// A 4-bit counter that counts when en is 1; y when it is 15.
std::string counter(const std::string& model) {
  std::string text = ".model " + model + "\n.inputs en\n.outputs y\n";
  for (int k = 0; k < 4; ++k) text += ".latch n" + std::to_string(k) + " q" + std::to_string(k) + " 0\n";
  text += ".names en c0\n1 1\n";
  for (int k = 0; k < 4; ++k) {
    const std::string q = "q" + std::to_string(k), c = "c" + std::to_string(k);
    text += ".names " + q + " " + c + " n" + std::to_string(k) + "\n10 1\n01 1\n";
    if (k < 3) text += ".names " + q + " " + c + " c" + std::to_string(k + 1) + "\n11 1\n";
  }
  return text + ".names q0 q1 q2 q3 y\n1111 1\n.end\n";
}

b_automaton* counter_pair() {
  const blif_test::reading a = blif_test::read_blif(counter("a"), 0);
  const blif_test::reading b = blif_test::read_blif(counter("b"), 0);
  b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
  composed->sort();
  composed->wood_associee()->compute_dates();
  return composed;
}

// A clock that moves a second at every look: every look draws the line.
exploration_progress::clock_function hurried_clock() {
  auto seconds = std::make_shared<long>(0);
  return [seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds((*seconds)++)); };
}

// Without the budget of the quick enumeration the images decide, 16 deep;
// the line shows each stage and each image. One thread enumerates, so that
// it looks at the line before it meets the budget.
TEST(ProofPipeline, EveryStageAndImageOnTheProgressLine) {
  proof_budgets budgets;
  budgets.quick_enumeration_work = 0;
  budgets.threads = 1;
  std::ostringstream terminal;
  exploration_progress progress(terminal, true, hurried_clock());
  proof_pipeline proof(counter_pair(), 0, budgets, &progress);
  EXPECT_EQ(proof.run(), stage_report::outcome::equivalent);
  EXPECT_FALSE(proof.stopped());
  EXPECT_EQ(proof.reports().back().stage, "images");
  const std::string text = terminal.str();
  EXPECT_NE(text.find("enumerating: 1 states found, "), std::string::npos) << text;
  for (int depth = 1; depth <= 16; ++depth)
    EXPECT_NE(text.find("computing images: depth " + std::to_string(depth) + ", "), std::string::npos)
        << depth << "\n" << text;
}

// A terminal that requests a stop once the line shows the third image.
class stopping_terminal : public std::stringbuf {
 protected:
  int sync() override {
    if (str().find("computing images: depth 3,") != std::string::npos) stop_request::make(2);
    return 0;
  }
};

// A stop requested during the images ends the proof there, its depth known.
TEST(ProofPipeline, AStopRequestEndsTheImagesWhereTheyStand) {
  proof_budgets budgets;
  budgets.quick_enumeration_work = 0;
  stopping_terminal buffer;
  std::ostream terminal(&buffer);
  exploration_progress progress(terminal, true, hurried_clock());
  proof_pipeline proof(counter_pair(), 0, budgets, &progress);
  const stage_report::outcome said = proof.run();
  stop_request::withdraw();
  EXPECT_EQ(said, stage_report::outcome::gave_up);
  EXPECT_TRUE(proof.stopped());
  EXPECT_EQ(proof.stopped_at().stage, "the images");
  EXPECT_TRUE(std::regex_match(proof.stopped_at().figures, std::regex("depth 3, [0-9]+ nodes")))
      << proof.stopped_at().figures;
  EXPECT_EQ(buffer.str().find("depth 4,"), std::string::npos);
}

}  // namespace
