// Solvers under a watch, on pigeonhole formulas (n + 1 pigeons, n holes:
// unsatisfiable, and hard in n): the watch counts their conflicts and is
// ticked while they solve; a stop request ends a call with no answer.
#include "aig/solver_watch.h"

#include <gtest/gtest.h>

#include <vector>

#include "aig/aig_network.h"
#include "aig/sat_unrolling.h"
#include "util/stop_request.h"

namespace {

void add_pigeonhole(sat_unrolling& u, int holes) {
  std::vector<std::vector<int>> in(static_cast<std::size_t>(holes + 1), std::vector<int>(static_cast<std::size_t>(holes)));
  for (auto& pigeon : in)
    for (int& v : pigeon) v = u.new_variable();
  for (const auto& pigeon : in) u.add_clause(pigeon);
  for (int h = 0; h < holes; ++h)
    for (std::size_t p = 0; p < in.size(); ++p)
      for (std::size_t q = p + 1; q < in.size(); ++q) u.add_clause({-in[p][h], -in[q][h]});
}

TEST(SolverWatch, CountsConflictsOfEverySolverOfItsThread) {
  const aig_network net;
  long ticks = 0, last_seen = 0;
  const solver_watch watch([&](long conflicts) {
    ++ticks;
    EXPECT_GE(conflicts, last_seen);
    last_seen = conflicts;
  });
  long spent = 0;
  for (int holes : {5, 6}) {
    sat_unrolling u(net, true);
    add_pigeonhole(u, holes);
    EXPECT_EQ(u.solve({}, -1), sat_unrolling::answer::unsatisfiable) << holes;
    spent += u.conflicts();
  }
  EXPECT_GT(spent, 0);
  EXPECT_EQ(watch.conflicts(), spent);
  EXPECT_GT(ticks, 0);
}

// A stop requested while a hard call runs, or before the call, ends it at
// once, far below its budget.
TEST(SolverWatch, AStopRequestEndsTheCallUnanswered) {
  const aig_network net;
  for (const bool during : {true, false}) {
    const solver_watch watch([&](long conflicts) {
      if (during && conflicts >= 10) stop_request::make(15);
    });
    if (!during) stop_request::make(15);
    sat_unrolling u(net, true);
    add_pigeonhole(u, 11);
    EXPECT_EQ(u.solve({}, 5000000), sat_unrolling::answer::unknown) << during;
    stop_request::withdraw();
    EXPECT_LT(u.conflicts(), 5000) << during;
    EXPECT_EQ(u.calls(), 1) << during;
  }
}

}  // namespace
