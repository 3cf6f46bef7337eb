#include "verify/vcd_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../blif/blif_test_support.h"
#include "verify/FSM_context.h"
#include "verify/check_b_automaton.h"
#include "verify/disagreement_trace.h"
#include "verify/equiv_observer.h"

namespace {

b_automaton* read_circuit(const std::string& text) {
  const blif_test::reading r = blif_test::read_blif(text);
  EXPECT_EQ(r.result, 0) << r.err;
  return r.reader->automaton;
}

// Two circuits, their composition with the observer and the first bad path
// that the check hands over (empty when the circuits agree).
struct checked_pair {
  b_automaton* first;
  b_automaton* second;
  b_automaton* composed;
  FSM_context path;
};

checked_pair check_pair(const std::string& first, const std::string& second) {
  checked_pair c;
  c.first = read_circuit(first);
  c.second = read_circuit(second);
  c.composed = observateur_equivalence(c.first, c.second);
  c.composed->sort();
  check_always_true_property("/dev/null", c.composed, c.composed->nb_outputs() - 1, &c.path);
  return c;
}

// y is the parity of the steps with a = 1 in p, and of the steps with a = 1
// or b = 1 in r: they disagree at step 2 at the earliest, after b = 1 and
// a = 0 at step 1. Both read clk, which drives nothing.
const char kCountA[] =
    ".model p\n.inputs clk a b\n.outputs y\n.latch d q 0\n.names a q d\n10 1\n01 1\n"
    ".names q y\n1 1\n.end\n";
const char kCountAOrB[] =
    ".model r\n.inputs clk a b\n.outputs y\n.latch d q 0\n.names a b q d\n1-0 1\n-10 1\n001 1\n"
    "111 1\n.names q y\n1 1\n.end\n";

std::string dump_of(const disagreement_trace& trace, const std::vector<std::string>& controls) {
  std::ostringstream os;
  vcd_writer(trace, controls).write(os);
  return os.str();
}

TEST(VcdWriter, EscapesWhatIsNoPlainIdentifier) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"q0", "q0"},     {"_x$1", "_x$1"}, {"count[3]", "\\count[3]"},
      {"a.b", "\\a.b"}, {"3x", "\\3x"},   {"$x", "\\$x"},
      {"a@1", "\\a@1"}, {"\\a", "\\\\a"}, {"", "\\"}};
  for (const auto& row : rows) EXPECT_EQ(vcd_writer::escaped(row.first), row.second) << row.first;
}

TEST(VcdWriter, CheckHandsOverTheShortestBadPathOnlyWhenThereIsOne) {
  EXPECT_EQ(check_pair(kCountA, kCountA).path.inputs().size(), 0u);
  const checked_pair c = check_pair(kCountA, kCountAOrB);
  ASSERT_EQ(c.path.inputs().size(), 2u);

  const disagreement_trace trace(c.composed, c.path, c.first, "p.blif", c.second, "r.blif");
  ASSERT_EQ(trace.steps(), 2);
  ASSERT_EQ(trace.inputs().size(), 3u);
  EXPECT_EQ(trace.inputs()[0].name, "a");
  EXPECT_EQ(trace.inputs()[0].values[0], 0);
  EXPECT_EQ(trace.inputs()[1].name, "b");
  EXPECT_EQ(trace.inputs()[1].values[0], 1);
  EXPECT_EQ(trace.inputs()[2].name, "clk");
  EXPECT_EQ(trace.inputs()[2].values, (std::vector<int>{0, 0}));
  EXPECT_EQ(trace.first().latches[0].values, (std::vector<int>{0, 0}));
  EXPECT_EQ(trace.second().latches[0].values, (std::vector<int>{0, 1}));
  EXPECT_EQ(trace.equiv().values, (std::vector<int>{1, 0}));
  EXPECT_TRUE(trace.differences(1).empty());
  EXPECT_EQ(trace.first_disagreement_line("p_r.vcd"),
            "first disagreement at step 2: output y is 0 in p.blif and 1 in r.blif (see p_r.vcd)");
}

// A latch control among the inputs is drawn as the clock; otherwise the
// clock is a signal of its own.
TEST(VcdWriter, DrawsALatchControlInputAsTheClock) {
  const checked_pair c = check_pair(kCountA, kCountAOrB);
  const disagreement_trace trace(c.composed, c.path, c.first, "p.blif", c.second, "r.blif");
  const std::string clock_edges = "#5\n0!\n#10\n1!\n";
  struct Row {
    std::vector<std::string> controls;
    std::vector<std::string> held, absent;
  };
  const Row rows[] = {
      {{"clk"}, {"$var wire 1 ! clk $end\n", clock_edges}, {" clock ", "\" clk"}},
      {{"other", "clk"}, {"$var wire 1 ! clk $end\n"}, {" clock "}},
      {{}, {"$var wire 1 ! clock $end\n", "$var wire 1 $ clk $end\n", clock_edges}, {}},
      {{"d"}, {"$var wire 1 ! clock $end\n"}, {}},
  };
  for (const Row& r : rows) {
    const std::string dump = dump_of(trace, r.controls);
    for (const std::string& text : r.held)
      EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
    for (const std::string& text : r.absent)
      EXPECT_EQ(dump.find(text), std::string::npos) << text << "\n" << dump;
  }
}

}  // namespace
