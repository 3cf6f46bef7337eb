/*
 * Runs check_always_true_property on tiny automata with one register and compares the verdict and
 * the whole result file with expected text. A builder enters the equations into a record,
 * one_register_automaton makes an automaton of it, and the check explores that and writes the
 * file, which is then read back. One test lets the check finish; the other requests a stop
 * beforehand and looks at the reported stage. The stop request is shared by the whole process, so
 * that test withdraws it after each run.
 */
#include "verify/check_b_automaton.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"
#include "util/stop_request.h"

namespace {

// A file that can't be opened gives an empty string, which then fails the comparison, as every
// expected text starts with kHeader.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The running time differs between runs; with it masked, the rest of the file can be compared
// exactly.
std::string mask_seconds(const std::string& text) {
  return std::regex_replace(text, std::regex("TERMINATED IN [0-9]+ SECONDS"),
                            "TERMINATED IN # SECONDS");
}

// Variables, by index: x (state), nx (next state), a (input), equiv (output).
// The builder enters the equations; x starts at 0.
using builder = std::function<void(quenda_manager*, Bddexpressionwood*)>;

// The equations must be in the record before the b_automaton is built from it, so the builder runs
// first. The caller owns the result.
b_automaton* one_register_automaton(const builder& equations) {
  b_autom_dec record({"x"}, {"nx"}, std::list<std::string>{"a"},
                     std::list<std::string>{"equiv"}, std::list<std::string>{});
  equations(record.manager_associe(), record.wood_associee());
  const int initial[] = {0};
  quenda_manager* m = record.manager_associe();
  return new b_automaton(&record, initial, m->Bdd_one(), m->Bdd_zero());
}

// The name must be one the record declares, as the BDD variable is looked up by it. The pointer
// isn't kept here: the wood given to the constructor is the link to the new expression.
void define(quenda_manager* m, Bddexpressionwood* wood, const char* name, const bdd& f) {
  new Bddexpression(name, wood, m->Bdd_var_by_name(name), f, 0, 0);
}

const char kHeader[] = "CHECK PROPERTY: equiv IS ALWAYS TRUE\n\n";
const char kDashes[] = "-----------------------------------------------\n";

TEST(CheckAlwaysTrue, ExploresAndReportsEveryBadStep) {
  struct row {
    const char* what;
    builder equations;
    int verdict;
    std::string blocks;
    // covered counts the states that good steps reach, bad the steps on which equiv is false.
    int covered, bad;
  };
  const std::vector<row> rows = {
      // Cases under a come first; x = 1 makes equiv false under both.
      {"one register fed by a",
       [](quenda_manager* m, Bddexpressionwood* w) {
         // At x = 0 equiv is 1; a leads to x = 1 and not a back to x = 0, so two states are
         // covered. At x = 1 equiv is 0 under a and under not a, which gives the two paths.
         define(m, w, "nx", m->Bdd_var_by_name("a"));
         define(m, w, "equiv", m->Bdd_not(m->Bdd_var_by_name("x")));
       },
       0,
       std::string("PATH: 1\n- a  ---> equiv ::\n- a  ---> not equiv ::\n\n") + kDashes +
           "PATH: 2\n- a  ---> equiv ::\n- not a  ---> not equiv ::\n\n" + kDashes,
       2, 2},
      // One case, everything free: the state 1 is covered once.
      {"no equations", [](quenda_manager*, Bddexpressionwood*) {}, 1, "", 1, 0},
      {"constant equations only",
       [](quenda_manager* m, Bddexpressionwood* w) {
         // From x = 0 the step leads to x = 1, and from there to x = 1 again, so one state is
         // covered. The initial state isn't counted, as no step comes back to it.
         define(m, w, "nx", m->Bdd_one());
         define(m, w, "equiv", m->Bdd_one());
       },
       1, "", 1, 0},
      // A bad step's next state is not explored.
      {"bad from the first step",
       [](quenda_manager* m, Bddexpressionwood* w) {
         define(m, w, "nx", m->Bdd_one());
         define(m, w, "equiv", m->Bdd_zero());
       },
       0, std::string("PATH: 1\n- 1  ---> not equiv ::\n\n") + kDashes, 0, 1},
  };
  // The process id keeps test processes that run in parallel from writing the same file. The rows
  // reuse the name, so the comparison also shows that each check starts the file afresh.
  const std::string file = ::testing::TempDir() + "check_always_true_" +
                           std::to_string(getpid()) + ".rst";
  for (const row& r : rows) {
    const std::unique_ptr<b_automaton> automaton(one_register_automaton(r.equations));
    EXPECT_EQ(check_always_true_property(file, automaton.get(), 0), r.verdict) << r.what;
    EXPECT_EQ(mask_seconds(read_file(file)),
              kHeader + r.blocks + "EXPLORATION TERMINATED IN # SECONDS, COVERING " +
                  std::to_string(r.covered) + " REAL STATES:\n   ==> FINDING " +
                  std::to_string(r.bad) + " BAD CASES... \n")
        << r.what;
  }
  std::remove(file.c_str());
}

// A stop requested before the check ends it in its first stage, the proof's
// quick enumeration or, when the gate keeps the pair from the proof, the
// search: the result file keeps its header only.
TEST(CheckAlwaysTrue, AStopRequestEndsTheCheckInItsStage) {
  struct row {
    const char* what;
    int most_inputs;
    std::string stage;
    std::string figures;  // a regular expression
  };
  const std::vector<row> rows = {
      {"through the gate", 9, "the quick enumeration", "[0-9]+ states found"},
      {"kept from the proof", 0, "the search", "depth 0, 0 states covered"},
  };
  const std::string file = ::testing::TempDir() + "check_stopped_" + std::to_string(getpid()) + ".rst";
  for (const row& r : rows) {
    const std::unique_ptr<b_automaton> automaton(
        one_register_automaton([](quenda_manager* m, Bddexpressionwood* w) {
          // These equations give two bad steps when the check runs to its end, so the zero
          // disagreements expected below show that it stopped before it met them.
          define(m, w, "nx", m->Bdd_var_by_name("a"));
          define(m, w, "equiv", m->Bdd_not(m->Bdd_var_by_name("x")));
        }));
    check_options options;
    // The automaton has one input: a limit of 9 lets it into the proof, while a limit of 0 keeps
    // it out and the check goes to the search.
    options.budgets.most_inputs = r.most_inputs;
    stop_position where;
    options.stopped_at = &where;
    stop_request::make(2);
    const int verdict = check_always_true_property(file, automaton.get(), 0, nullptr, options);
    // Withdrawn before the results are looked at, as a request left standing would also reach
    // checks that run later in this process.
    stop_request::withdraw();
    EXPECT_EQ(verdict, kStopRequested) << r.what;
    EXPECT_EQ(where.stage, r.stage) << r.what;
    // The whole text has to match, but the number of states found before the stop is left open.
    EXPECT_TRUE(std::regex_match(where.figures, std::regex(r.figures))) << r.what << ": " << where.figures;
    EXPECT_EQ(where.disagreements, 0) << r.what;
    EXPECT_EQ(read_file(file), kHeader) << r.what;
  }
  std::remove(file.c_str());
}

}  // namespace
