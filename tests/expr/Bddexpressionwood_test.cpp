/*
 * Checks the equation forest end to end: growth and copying of its tables, scheduling dates,
 * simplification, cycle handling and printed text. Small hand-made forests pin exact values.
 * Random ones compare the forest with plain recursive or pass-by-pass versions written here, run
 * on a snapshot, on the same forest or on a twin built from the same seed. Building an equation
 * with a forest pointer enters it in that forest's table, which is why many results of `new` are
 * not kept. Dates must be computed before the sorts and the split choice are read, and a copy
 * shares its source's manager when the flag is set beforehand.
 */
#include "expr/Bddexpressionwood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/expr/forest_fixture.h"

namespace {

using ids = std::list<long>;
using idset = std::set<long>;
// Copies the elements into an ordered standard set, so that later changes to the forest cannot
// alter what a reference walk iterates over.
idset as_idset(const index_set& s) { return idset(s.begin(), s.end()); }

// Replaces hexadecimal addresses with a fixed word, since they differ between runs and between
// twin forests while the rest of the text must match exactly.
std::string mask_addresses(const std::string& s) {
  return std::regex_replace(s, std::regex("0x[0-9a-f]+"), "ADDR");
}

// ---------------------------------------------------------------- model

TEST(BddexpressionwoodModel, ArrayLengthFollowsVariableCount) {
  struct row {
    int vars;
    int length;
  };
  // The length is the smallest power of two that holds the variables, with 1 for an empty manager:
  // 5 variables give 8, 8 still give 8, and 9 give 16. The variable count itself stays exact.
  for (const row& r : std::vector<row>{{0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {17, 32}}) {
    quenda_manager m;
    for (int i = 0; i < r.vars; ++i) m.New_var_last("v" + std::to_string(i));
    Bddexpressionwood w(&m);
    EXPECT_EQ(w.Length(), r.length) << r.vars << " variables";
    EXPECT_EQ(w.Nb_bdd_vars(), r.vars);
  }
}

TEST(BddexpressionwoodModel, GrowingKeepsEquationsSetsAndDates) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "d", "e"}) f.var(n);
  ASSERT_EQ(f.w.Length(), 8);
  // Here c = a * b and e = c + d. The early dates are therefore 1 for c and 2 for e, and the level
  // is one more than the highest date, which gives 3.
  Bddexpression* c = f.eq("c", f.all({f.lit(0), f.lit(1)}));
  Bddexpression* e = f.eq("e", f.any({f.lit(2), f.lit(3)}));
  ASSERT_EQ(f.w.compute_dates(), 3);
  // Five variables plus these three exactly fill the eight slots, so the array must not grow until
  // the ninth arrives.
  for (const char* n : {"f", "g", "h"}) f.var(n);
  EXPECT_EQ(f.w.Length(), 8);
  f.var("i");  // ninth variable
  EXPECT_EQ(f.w.Length(), 16);
  EXPECT_EQ(f.w.Nb_bdd_vars(), 9);
  EXPECT_EQ(f.w.Exp_table()[2], c);
  EXPECT_EQ(f.w.Exp_table()[4], e);
  EXPECT_EQ(f.w.To_vars(0), (idset{2}));
  EXPECT_EQ(f.w.To_vars(2), (idset{4}));
  EXPECT_EQ(f.w.To_vars(3), (idset{4}));
  EXPECT_EQ(c->early_date, 1);
  EXPECT_EQ(e->early_date, 2);
  EXPECT_EQ(c->getLateDate(), 1);
  EXPECT_EQ(f.w.Late_date(0), 2);
  // Slots beyond the five original variables, including those added by the doubling, must start
  // with no equation, no readers and date 0.
  for (long i = 5; i < 9; ++i) {
    EXPECT_EQ(f.w.Exp_table()[i], nullptr);
    EXPECT_TRUE(f.w.To_vars(i).empty());
    EXPECT_EQ(f.w.Late_date(i), 0);
  }
}

TEST(BddexpressionwoodModel, ReplacingAnEquationUpdatesTableAndReaders) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "x"}) f.var(n);
  Bddexpression* first = f.eq("x", f.all({f.lit(0), f.lit(1)}));
  EXPECT_EQ(f.w.exp_number(), 1);
  // Constructing a second equation for x puts it in slot 3 in place of the first. Its reads go
  // from {a, b} to {b, c}, so a loses x as a reader, b keeps it and c gains it, while the equation
  // count stays at 1.
  Bddexpression* replacement = new Bddexpression("x", &f.w, f.lit(3), f.any({f.lit(1), f.lit(2)}), 0, 0);
  EXPECT_EQ(f.w.Exp_table()[3], replacement);
  EXPECT_EQ(f.w.exp_number(), 1);
  EXPECT_TRUE(f.w.To_vars(0).empty());
  EXPECT_EQ(f.w.To_vars(1), (idset{3}));
  EXPECT_EQ(f.w.To_vars(2), (idset{3}));
  // Entering the same equation again changes nothing.
  f.w.learn_expression(replacement);
  EXPECT_EQ(f.w.exp_number(), 1);
  EXPECT_EQ(f.w.To_vars(2), (idset{3}));
  delete first;  // left the table, not destroyed by it
}

TEST(BddexpressionwoodModel, LearnExpressionRejectsBadEquations) {
  forest_fixture f;
  f.var("a");
  quenda_manager other;
  for (const char* n : {"p", "q", "r"}) other.New_var_last(n);
  Bddexpressionwood other_wood(&other);
  // This left side has index 2 in a manager with three variables, while the forest under test
  // knows just index 0, so the index falls outside its manager.
  Bddexpression* beyond = new Bddexpression("r", &other_wood, other.Bdd_var_by_index(2), other.Bdd_one(), 0, 0);
  Bddexpression constant_left("k", &f.w, f.m.Bdd_one(), f.m.Bdd_one(), 0, 0);  // rejected
  struct row {
    Bddexpression* e;
    const char* second_line;
  };
  for (const row& r : std::vector<row>{{nullptr, "no expression !!!"},
                                       {&constant_left, "no left member in expression"},
                                       {beyond, "bdd variable doesn't exist in Bdd manager"}}) {
    // Capture starts after the equations are built, so whatever their construction prints stays
    // out of the compared text.
    testing::internal::CaptureStderr();
    f.w.learn_expression(r.e);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("INTERNAL ERROR in Bddexpressionwood::learn_expression():\n") + r.second_line + "\n\n");
  }
  // A rejected equation must leave the table untouched, so the count is still zero after all three
  // attempts.
  EXPECT_EQ(f.w.exp_number(), 0);
}

TEST(BddexpressionwoodModel, ExpSkipsEmptySlotsAndReportsBadNumbers) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "d", "e", "g"}) f.var(n);
  Bddexpression* c = f.eq("c", f.lit(0));
  Bddexpression* g = f.eq("g", f.lit(1));
  // The argument counts occupied slots in index order and is not an index: with equations in slots
  // 2 and 5, number 0 is c and number 1 is g.
  EXPECT_EQ(f.w.exp(0), c);
  EXPECT_EQ(f.w.exp(1), g);
  // One past the last valid number and one below the first. Both give null, and the message lists
  // the occupied indexes rather than the accepted numbers.
  for (int k : {2, -1}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.w.exp(k), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR in Bddexpressionwood::exp(): " + std::to_string(k) + " bad number ...\npossible: {2,5}\n");
  }
  // The order follows the table when it changes.
  Bddexpression* a = new Bddexpression("e", &f.w, f.lit(4), f.lit(0), 0, 0);
  EXPECT_EQ(f.w.exp(0), c);
  EXPECT_EQ(f.w.exp(1), a);
  EXPECT_EQ(f.w.exp(2), g);
}

TEST(BddexpressionwoodModel, ConstantEquationReadsNothing) {
  forest_fixture f;
  f.var("a");
  // A constant function depends on no variable, so the equation has no reads and registers itself
  // as a reader nowhere, not even under its own variable.
  Bddexpression* a = f.eq("a", f.m.Bdd_zero());
  EXPECT_TRUE(a->dependances.empty());
  EXPECT_TRUE(f.w.To_vars(0).empty());
}

TEST(BddexpressionwoodModel, SharedCopyCopiesNoNodeAndMatchesSource) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "t", "o"}) f.var(n);
  f.eq("t", f.all({f.lit(0), f.m.Bdd_not(f.lit(1))}));
  f.eq("o", f.any({f.lit(3), f.lit(2)}), 1);
  f.w.compute_dates();
  // The flag must be set before copying, because it decides whether the copy uses the same manager
  // or one of its own.
  f.w.common_bdd_manager = 1;
  // The next node id serves as a creation counter: if it has not moved after the copy, no node was
  // built.
  const long nodes = f.m.next_global_id();
  Bddexpressionwood copy(&f.w);
  EXPECT_EQ(f.m.next_global_id(), nodes);
  EXPECT_EQ(copy.manager, &f.m);
  EXPECT_EQ(copy.common_bdd_manager, 1);
  EXPECT_EQ(copy.Nb_level(), f.w.Nb_level());
  EXPECT_EQ(copy.Expression_ids(), f.w.Expression_ids());
  for (long i = 0; i < 5; ++i) {
    EXPECT_EQ(copy.To_vars(i), f.w.To_vars(i));
    EXPECT_EQ(copy.Late_date(i), f.w.Late_date(i));
    const Bddexpression* s = f.w.Exp_table()[i];
    const Bddexpression* c = copy.Exp_table()[i];
    ASSERT_EQ(s == nullptr, c == nullptr);
    if (s == nullptr) continue;
    // The copy has its own equation objects, pointing back to the copy, but with one shared
    // manager their functions can be compared directly as handles.
    EXPECT_NE(s, c);
    EXPECT_EQ(c->wood, &copy);
    EXPECT_EQ(c->bdd_var, s->bdd_var);
    EXPECT_EQ(c->bdd_exp, s->bdd_exp);
    EXPECT_EQ(c->dependances, s->dependances);
    EXPECT_EQ(c->early_date, s->early_date);
    EXPECT_EQ(c->user_type, s->user_type);
  }
}

// Variables made through the manager behind the forest's back: the
// statistics say so, and a copy still covers every variable.
TEST(BddexpressionwoodModel, VariablesTheForestHasNotFollowed) {
  forest_fixture f;
  f.var("a");
  f.var("b");
  f.eq("b", f.m.Bdd_not(f.lit(0)));
  // These three calls go straight to the manager, so the forest still counts 2 variables in arrays
  // of length 2 while the manager holds 5.
  for (const char* n : {"c", "d", "e"}) f.m.New_var_last(n);
  std::ostringstream os;
  f.w.stat(os);
  EXPECT_NE(os.str().find("  - variables number used : 2\n"
                          "INTERNAL ERROR: bdd variables number doesn't corresponding !!!\n"
                          "  - arrays's length  : 2\n"),
            std::string::npos);
  f.w.common_bdd_manager = 1;
  Bddexpressionwood copy(&f.w);
  // The copy takes its size from the manager, so it covers 5 variables in arrays of length 8, and
  // the three variables the source never followed get empty slots.
  EXPECT_EQ(copy.Nb_bdd_vars(), 5);
  EXPECT_EQ(copy.Length(), 8);
  EXPECT_NE(copy.Exp_table()[1], nullptr);
  for (long i = 2; i < 5; ++i) {
    EXPECT_EQ(copy.Exp_table()[i], nullptr);
    EXPECT_TRUE(copy.To_vars(i).empty());
  }
}

TEST(BddexpressionwoodModel, OwnManagerCopyCarriesFunctions) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "o"}) f.var(n);
  f.eq("o", f.any({f.all({f.lit(0), f.lit(1)}), f.all({f.m.Bdd_not(f.lit(0)), f.lit(2)})}), 1);
  // The sharing flag is not set here, so the copy builds a second manager holding the same four
  // variables.
  Bddexpressionwood copy(&f.w);
  ASSERT_NE(copy.manager, &f.m);
  EXPECT_EQ(copy.manager->var_count(), 4);
  const Bddexpression* c = copy.Exp_table()[3];
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bdd_exp.manager_ref(), copy.manager);
  // The two functions live in different managers, so they are compared as printed text rather than
  // as handles.
  EXPECT_EQ(copy.manager->Print_sop_to_String_pref_suff(" + ", " * ", "!", "", c->bdd_exp, "", "", 1),
            f.text(f.w.Exp_table()[3]->bdd_exp));
  EXPECT_EQ(c->dependances, (idset{0, 1, 2}));
  EXPECT_EQ(copy.To_vars(0), (idset{3}));
}

// ---------------------------------------------------------------- dates

// The t, u, o forest: inputs a, b; t = a.b, u = !t, o = u + a.
struct dated_forest : forest_fixture {
  dated_forest() {
    for (const char* n : {"a", "b", "t", "u", "o"}) var(n);
    eq("t", all({lit(0), lit(1)}));
    eq("u", m.Bdd_not(lit(2)));
    eq("o", any({lit(3), lit(0)}), 1);
  }
};

TEST(BddexpressionwoodDates, ScheduleOfASmallForest) {
  dated_forest f;
  // The early dates run t = 1, u = 2, o = 3, and the level is the highest date plus one, hence 4.
  // Late dates count back from o, which nothing reads: o = 0, u = 1, t = 2.
  EXPECT_EQ(f.w.compute_dates(), 4);
  struct row {
    long index, early, late;
  };
  for (const row& r : std::vector<row>{{2, 1, 2}, {3, 2, 1}, {4, 3, 0}}) {
    EXPECT_EQ(f.w.Exp_table()[r.index]->early_date, r.early) << r.index;
    EXPECT_EQ(f.w.Late_date(r.index), r.late) << r.index;
  }
  // Input a is read by o (late date 0) and by t (late date 2). The longer path decides, so its
  // late date is 3 and not 1.
  EXPECT_EQ(f.w.Late_date(0), 3);
  EXPECT_EQ(f.w.Late_date(1), 3);
  EXPECT_EQ(f.w.earliest_sort(), (ids{2, 3, 4}));
  EXPECT_EQ(f.w.latest_sort(), (ids{2, 3, 4}));
  EXPECT_TRUE(f.w.loop_detection().empty());
  // Dates are computed once.
  f.w.Exp_table()[2]->early_date = 7;
  EXPECT_EQ(f.w.compute_dates(), 4);
  EXPECT_EQ(f.w.Exp_table()[2]->early_date, 7);
}

TEST(BddexpressionwoodDates, EmptyAndConstantForests) {
  {
    forest_fixture f;
    EXPECT_EQ(f.w.compute_dates(), 0);
    f.var("a");
    EXPECT_EQ(f.w.compute_dates(), 0);
    EXPECT_TRUE(f.w.earliest_sort().empty());
    EXPECT_TRUE(f.w.latest_sort().empty());
    EXPECT_TRUE(f.w.loop_detection().empty());
  }
  {
    // A constant that nothing reads keeps its dates at 0 and still counts.
    forest_fixture f;
    for (const char* n : {"a", "k"}) f.var(n);
    Bddexpression* k = f.eq("k", f.m.Bdd_one());
    EXPECT_EQ(f.w.compute_dates(), 1);
    EXPECT_EQ(k->early_date, 0);
    EXPECT_EQ(k->getLateDate(), 0);
    EXPECT_EQ(f.w.earliest_sort(), (ids{1}));
    EXPECT_EQ(f.w.latest_sort(), (ids{1}));
  }
}

// The latest order against a plain sort by decreasing late date, then
// increasing index, dates outside 0 .. the level left out: with few dates
// for many equations, and with a level far above their number.
TEST(BddexpressionwoodDates, LatestOrderSortsByDecreasingLateDateThenIndex) {
  // The fourth constructor argument is an early date. Giving 5000 to the last index, if it gets an
  // equation, lifts the level far above the 300 slots, whereas 0 leaves a handful of dates shared
  // by many equations.
  for (const long top_early : {0L, 5000L}) {
    forest_fixture f;
    std::mt19937 rng(static_cast<unsigned>(11 + top_early));
    const long n = 300;
    for (long i = 0; i < n; ++i) f.var("v" + std::to_string(i));
    for (long i = 1; i < n; ++i) {
      if (rng() % 4 == 0) continue;
      // Gives values from -1 to 5. The constructor receives 0 in place of -1, and the setter then
      // writes the negative date.
      const long late = static_cast<long>(rng() % 7) - 1;  // -1: outside the dates
      new Bddexpression(&f.w, f.lit(i), f.lit(i - 1), i == n - 1 ? top_early : 0, late < 0 ? 0 : late);
      if (late < 0) f.w.setLate_date(i, -1);
    }
    std::vector<std::pair<long, long>> keyed;
    for (long i = 0; i < n; ++i) {
      const long d = f.w.Late_date(i);
      // Keys are (-date, index), so an ordinary ascending sort yields the wanted order: date 5 at
      // index 9 becomes (-5, 9) and comes before (-3, 2) for date 3 at index 2.
      if (f.w.Exp_table()[i] != nullptr && d >= 0 && d <= f.w.Nb_level()) keyed.emplace_back(-d, i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<long> want;
    for (const auto& k : keyed) want.push_back(k.second);
    EXPECT_EQ(f.w.latest_order(), want) << "level " << f.w.Nb_level();
    const ids as_list = f.w.latest_sort();
    EXPECT_EQ(std::vector<long>(as_list.begin(), as_list.end()), want);
  }
}

TEST(BddexpressionwoodDates, TwoEquationLoopIsCutOffAndDetected) {
  forest_fixture f;
  for (const char* n : {"i", "x", "y", "z"}) f.var(n);
  f.eq("x", f.lit(2));
  f.eq("y", f.any({f.lit(1), f.lit(0)}));
  const int n = f.w.Nb_bdd_vars();
  // x and y read each other, so each raise of one raises the other and the dates have no natural
  // end. With four variables the climb stops once the level passes 8, and a level above twice the
  // variable count is the sign of a loop.
  EXPECT_GT(f.w.compute_dates(), 2 * n);
  // Only the members of the loop are reported, not i, which feeds it.
  EXPECT_EQ(f.w.loop_detection(), (ids{1, 2}));
}

// The dates as the plain recursive definition computes them, on a snapshot
// of the forest's graph. The forest must give the same dates whatever
// strategy it uses.
struct reference_dates {
  long n;
  std::vector<char> has;
  std::vector<idset> readers, deps;
  std::vector<long> early, late;
  long level = 0;

  explicit reference_dates(Bddexpressionwood& w) : n(w.Nb_bdd_vars()) {
    for (long i = 0; i < n; ++i) {
      const Bddexpression* e = w.Exp_table()[i];
      has.push_back(e != nullptr);
      readers.push_back(as_idset(w.To_vars(i)));
      deps.push_back(e ? as_idset(e->dependances) : idset{});
      // Early dates start from whatever the equations already hold, because leftovers influence
      // the result. Late dates start at 0.
      early.push_back(e ? e->early_date : 0);
      late.push_back(0);
    }
  }
  void early_prop(long i, long d) {
    // A date can only rise. A walk ends at a variable without an equation or at one already dated
    // at least as late, which keeps shared readers from being raised again for nothing.
    if (!has[i] || early[i] >= d) return;
    early[i] = d;
    level = std::max(level, d + 1);
    // The date and the level are stored before this test, so the raise that crosses the limit
    // still counts and just its continuation is dropped. The level is shared by both walks and
    // never falls, so after a crossing each later raise goes a single step, which makes the order
    // of raises visible in the result.
    if (level > 2 * n) return;
    for (long u : readers[i])
      if (u < n) early_prop(u, d + 1);
  }
  void late_prop(long i, long d) {
    if (late[i] >= d && late[i] != 0) return;
    // Unlike early dates, late dates are also given to inputs. The walk merely stops there, since
    // an input reads nothing.
    late[i] = d;
    level = std::max(level, d + 1);
    if (has[i] && level <= 2 * n)
      for (long d2 : idset(deps[i]))
        if (d2 < n) late_prop(d2, d + 1);
  }
  void run() {
    // Indexes are taken in increasing order, and each one pushes early dates to its readers and
    // then late dates to what it reads. With a, b, t, u, o, index 0 already raises t to 1, u to 2
    // and o to 3, and the later direct raise of o to 1 is ignored.
    for (long i = 0; i < n; ++i) {
      if (!readers[i].empty()) {
        for (long u : readers[i]) early_prop(u, has[i] ? early[i] + 1 : 1);
      } else if (has[i]) {
        // An equation that nothing reads starts no early walk, so its own date has to be added to
        // the level here. A lone constant at date 0 thus gives level 1.
        level = std::max(level, early[i] + 1);
      }
      if (has[i])
        for (long d : idset(deps[i]))
          if (d < n) late_prop(d, late[i] + 1);
    }
  }
};

// Random forest over n variables; each equation ORs one to three others.
// Acyclic ones read only variables later in a random order.
void random_forest(forest_fixture& f, std::mt19937& rng, int n, bool acyclic) {
  std::vector<long> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    f.var("v" + std::to_string(i));
    order[static_cast<std::size_t>(i)] = i;
  }
  std::shuffle(order.begin(), order.end(), rng);
  // The last variable in the shuffled order never gets an equation, so at least one input remains
  // and an acyclic equation always has something later to read.
  for (int p = 0; p + 1 < n; ++p) {
    if (rng() % 4 == 0) continue;  // an input
    const long x = order[static_cast<std::size_t>(p)];
    bdd fn = f.m.Bdd_zero();
    const int reads = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < reads; ++r) {
      const int lo = acyclic ? p + 1 : 0;
      const long y = order[static_cast<std::size_t>(lo + static_cast<int>(rng() % static_cast<unsigned>(n - lo)))];
      // A variable picked for its own equation is skipped, so no equation reads itself directly.
      // If every pick is skipped the function stays constant zero, and repeated picks simply
      // merge.
      if (y != x) fn = f.m.Bdd_or(fn, f.lit(y));
    }
    new Bddexpression(&f.w, f.lit(x), fn, 0, 0);
  }
}

TEST(BddexpressionwoodDates, MatchRecursiveDefinitionOnRandomForests) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    forest_fixture f;
    const bool acyclic = round % 2 == 0;
    // Sizes run from 5 to 21 variables, with even rounds acyclic and odd rounds free to form
    // loops.
    random_forest(f, rng, 5 + round % 17, acyclic);
    // Some leftover early dates, as a forest that was dated before has.
    if (round % 3 == 0)
      for (long i = 0; i < f.w.Nb_bdd_vars(); ++i)
        if (Bddexpression* e = f.w.Exp_table()[i]) e->early_date = static_cast<long>(rng() % 3);
    // A date beyond the cut-off makes the order of the raises matter even
    // without a loop.
    if (round % 5 == 1)
      for (long i = 0; i < f.w.Nb_bdd_vars(); ++i)
        if (Bddexpression* e = f.w.Exp_table()[i]; e != nullptr && !f.w.To_vars(i).empty()) {
          // In round 6 there are 11 variables, so the planted date is 21. Its readers are raised
          // to 22 and the level to 23, past the limit of 22, although that forest has no loop.
          e->early_date = 2L * f.w.Nb_bdd_vars() - 1;
          break;
        }
    // The snapshot must be taken before the forest computes its dates, because that call
    // overwrites the early dates the reference starts from.
    reference_dates ref(f.w);
    ref.run();
    EXPECT_EQ(f.w.compute_dates(), ref.level) << "round " << round;
    for (long i = 0; i < ref.n; ++i) {
      EXPECT_EQ(f.w.Late_date(i), ref.late[i]) << "round " << round << " index " << i;
      if (ref.has[i]) {
        EXPECT_EQ(f.w.Exp_table()[i]->early_date, ref.early[i]) << "round " << round << " index " << i;
      }
    }
  }
}

// A chain x1 = a, x2 = x1, ... in increasing or decreasing index order.
struct chain_forest : forest_fixture {
  long n;
  bool rising;
  explicit chain_forest(long length, bool up) : n(length), rising(up) {
    // The formula that maps chain position to index is its own inverse, so it also tells which
    // name belongs at index k. There are n + 1 variables for n equations.
    for (long k = 0; k <= n; ++k) var("x" + std::to_string(rising ? k : n - k));
    for (long k = 1; k <= n; ++k) new Bddexpression(&w, lit(at(k)), lit(at(k - 1)), 0, 0);
  }
  long at(long k) const { return rising ? k : n - k; }  // index of x_k (x0 is a)
};

TEST(BddexpressionwoodDates, LongChainsAreDatedAndSortedWithoutDeepRecursion) {
  for (bool rising : {true, false}) {
    // The CHAIN environment variable overrides the length. The default of 200000 links would put
    // that many frames on the stack if each link cost one recursive call.
    chain_forest f(std::getenv("CHAIN") ? std::atol(std::getenv("CHAIN")) : 200000, rising);
    EXPECT_EQ(f.w.compute_dates(), f.n + 1);
    for (long k : {1L, 2L, f.n / 2, f.n}) {
      // x_k lies k steps after the input and n - k steps before the end, so those are its early
      // and late dates and the level is n + 1.
      EXPECT_EQ(f.w.Exp_table()[f.at(k)]->early_date, k);
      EXPECT_EQ(f.w.Late_date(f.at(k)), f.n - k);
    }
    EXPECT_EQ(f.w.Late_date(f.at(0)), f.n);
    const ids early = f.w.earliest_sort();
    const ids late = f.w.latest_sort();
    ASSERT_EQ(early.size(), static_cast<std::size_t>(f.n));
    EXPECT_EQ(early.front(), f.at(1));
    EXPECT_EQ(early.back(), f.at(f.n));
    EXPECT_EQ(late.front(), f.at(1));
    EXPECT_EQ(late.back(), f.at(f.n));
    EXPECT_TRUE(f.w.loop_detection().empty());
    // The walks of a right-side change run along the whole chain.
    testing::internal::CaptureStderr();
    f.w.Exp_table()[f.at(f.n)]->setBddExp(f.any({f.lit(f.at(f.n - 1)), f.lit(f.at(0))}));
    // Each link adds its weight of 1 to the starting base of 1, giving n + 1. Walking down from
    // the input starts at base 0 and passes n equations, giving n. The depth stays under the
    // variable count, so no cycle message may appear.
    EXPECT_EQ(f.w.up_critical_path(f.at(f.n), 0, 1), f.n + 1);
    EXPECT_EQ(f.w.down_critical_path(f.at(0), 0, 0), f.n);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A constant at the root runs through the chain; x(n-1), which the
    // simplified x(n) no longer reads, stays.
    f.w.common_bdd_manager = 1;
    Bddexpressionwood copy(&f.w);
    // The set {1} names the user types that survive substitution. The chain's equations are not of
    // that type, so each constant that is read is dropped once its reader has absorbed it.
    copy.reduce_expressions(f.lit(f.at(0)), {1});
    EXPECT_EQ(copy.Expression_ids(), (idset{f.at(f.n - 1), f.at(f.n)}));
    for (long k : {f.n - 1, f.n}) EXPECT_EQ(copy.Exp_table()[f.at(k)]->bdd_exp, f.m.Bdd_one());
  }
}

// ---------------------------------------------------------------- simplifications

struct simple_forest : forest_fixture {
  simple_forest() {
    for (const char* n : {"a", "b", "c", "t", "o"}) var(n);
    eq("t", all({lit(0), lit(1)}), 0);
    eq("o", any({lit(3), lit(2)}), 1);
  }
};

TEST(BddexpressionwoodSimplify, ReduceUnderConditions) {
  struct row {
    const char* what;
    // The condition is a function because its handles belong to the manager of the forest built
    // for that row.
    std::function<bdd(simple_forest&)> condition;
    std::string o_text;
  };
  const std::vector<row> rows = {
      {"not a", [](simple_forest& f) { return f.m.Bdd_not(f.lit(0)); }, "c"},
      {"a and b and not c", [](simple_forest& f) { return f.all({f.lit(0), f.lit(1), f.m.Bdd_not(f.lit(2))}); },
       "1"},
  };
  for (const row& r : rows) {
    simple_forest f;
    // Under not a, t = a * b becomes 0 and o = t + c becomes c. Under a * b * !c, t becomes 1 and
    // o becomes 1. In both cases t was read and is not of a kept type, so it leaves the table.
    f.w.reduce_expressions(r.condition(f), {1});
    EXPECT_EQ(f.w.Exp_table()[3], nullptr) << r.what;
    EXPECT_EQ(f.w.Expression_ids(), (idset{4})) << r.what;
    ASSERT_NE(f.w.Exp_table()[4], nullptr) << r.what;
    EXPECT_EQ(f.text(f.w.Exp_table()[4]->bdd_exp), r.o_text) << r.what;
    EXPECT_EQ(f.w.exp(0), f.w.Exp_table()[4]);
    for (long i = 0; i < 5; ++i) {
      // Only the first row leaves a reader relation, o reading c. In the second row o is constant
      // and reads nothing.
      const idset expected = (r.o_text == "c" && i == 2) ? idset{4} : idset{};
      EXPECT_EQ(f.w.To_vars(i), expected) << r.what << " index " << i;
    }
  }
}

TEST(BddexpressionwoodSimplify, UnreadConstantStaysAndKeptTypesSurvive) {
  forest_fixture f;
  for (const char* n : {"a", "k", "t", "o"}) f.var(n);
  f.eq("k", f.m.Bdd_one(), 0);  // nothing reads it
  f.eq("t", f.m.Bdd_zero(), 1);
  f.eq("o", f.any({f.lit(2), f.lit(0)}), 1);
  // Propagation acts on constants that have readers, so k stays although its type is not kept. t
  // is read and gets substituted into o, but its type 1 keeps its equation in the table.
  f.w.constants_propagation({1});
  EXPECT_EQ(f.w.Expression_ids(), (idset{1, 2, 3}));
  EXPECT_EQ(f.text(f.w.Exp_table()[3]->bdd_exp), "a");
  EXPECT_TRUE(f.w.To_vars(2).empty());
  EXPECT_EQ(f.w.To_vars(0), (idset{3}));
}

// A right side changed behind the forest's back: simplifying it under an
// unrelated condition still brings its readers up to date before the
// constants run, so k, which x no longer reads, is not substituted away.
TEST(BddexpressionwoodSimplify, ReduceRefreshesStaleDependances) {
  forest_fixture f;
  for (const char* n : {"a", "b", "k", "x"}) f.var(n);
  f.eq("k", f.m.Bdd_one());
  Bddexpression* x = f.eq("x", f.lit(2), 1);
  // Assigning the field directly leaves the recorded sets as they were: x is still listed as
  // reading k, while its function now reads b.
  x->bdd_exp = f.lit(1);
  f.w.reduce_expressions(f.lit(0), {1});
  EXPECT_EQ(f.w.Expression_ids(), (idset{2, 3}));
  EXPECT_EQ(x->dependances, (idset{1}));
  EXPECT_EQ(f.w.To_vars(1), (idset{3}));
  EXPECT_TRUE(f.w.To_vars(2).empty());
}

// Constant propagation replayed as plain passes over a parallel forest in
// a second, identical manager: same survivors, same functions, and the
// same nodes created in the same order.
TEST(BddexpressionwoodSimplify, PropagationMatchesPlainPasses) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    const int n = 8 + round % 13;
    const unsigned seed = static_cast<unsigned>(rng());
    forest_fixture f, g;
    // Equal seeds make both forests create the same variables and nodes in the same order, which
    // the node count comparison at the end relies on.
    std::mt19937 r1(seed), r2(seed);
    random_forest(f, r1, n, true);
    random_forest(g, r2, n, true);
    // Turn some equations into constants, and mark some as kept.
    std::map<long, int> types;
    for (long i = 0; i < n; ++i) {
      if (f.w.Exp_table()[i] == nullptr) continue;
      // About two equations in five become constants. The direct writes leave the reader sets
      // unchanged in both forests, so the reference and the forest start from the same recorded
      // readers.
      const unsigned pick = static_cast<unsigned>(rng() % 5);
      if (pick == 0) {
        f.w.Exp_table()[i]->bdd_exp = f.m.Bdd_one();
        g.w.Exp_table()[i]->bdd_exp = g.m.Bdd_one();
      } else if (pick == 1) {
        f.w.Exp_table()[i]->bdd_exp = f.m.Bdd_zero();
        g.w.Exp_table()[i]->bdd_exp = g.m.Bdd_zero();
      }
      types[i] = rng() % 3 == 0 ? 1 : 0;
      f.w.Exp_table()[i]->user_type = types[i];
    }
    // The reference: the passes as described, on plain maps.
    std::map<long, bdd> exps;
    std::vector<idset> readers;
    for (long i = 0; i < n; ++i) {
      if (g.w.Exp_table()[i]) exps[i] = g.w.Exp_table()[i]->bdd_exp;
      readers.push_back(as_idset(g.w.To_vars(i)));
    }
    const idset all_ids(g.w.Expression_ids().begin(), g.w.Expression_ids().end());
    // A constant created at an index the pass has already gone by waits for the next pass, so
    // passes repeat until one finds nothing to substitute.
    for (bool changed = true; changed;) {
      changed = false;
      for (long x : all_ids) {
        if (!exps.count(x) || readers[x].empty()) continue;
        const bool one = g.m.Bdd_is_tautology(exps[x], 1) != 0;
        if (!one && g.m.Bdd_is_tautology(exps[x], 0) == 0) continue;
        // Reducing under x, or under !x, fixes x at its constant value inside the reader.
        const bdd lit = one ? g.lit(x) : g.m.Bdd_not(g.lit(x));
        for (long u : readers[x])
          if (exps.count(u)) exps[u] = g.m.Bdd_reduce(exps[u], lit);
        changed = true;
        // Erasing is harmless to the loop, which walks a separate fixed id set. Clearing the
        // readers below means a constant is substituted once at most, even when its equation is
        // kept, and so the passes end.
        if (types[x] != 1) exps.erase(x);
        readers[x].clear();
      }
    }
    f.w.constants_propagation({1});
    idset survivors;
    for (const auto& p : exps) survivors.insert(p.first);
    ASSERT_EQ(f.w.Expression_ids(), survivors) << "round " << round;
    for (const auto& p : exps)
      EXPECT_EQ(f.text(f.w.Exp_table()[p.first]->bdd_exp), g.text(p.second)) << "round " << round;
    // Printing can create nodes, so the counters agree only because each survivor is printed in
    // both forests.
    EXPECT_EQ(f.m.next_global_id(), g.m.next_global_id()) << "round " << round;
    // Expected readers are derived from the final functions alone, so a reader left over from
    // before a simplification would show up as a mismatch.
    for (long i = 0; i < n; ++i) {
      idset expected;
      for (const auto& p : exps)
        if (g.m.set_of_index_depend_on(p.second).count(i)) expected.insert(p.first);
      EXPECT_EQ(f.w.To_vars(i), expected) << "round " << round << " index " << i;
    }
  }
}

TEST(BddexpressionwoodSimplify, NextSplit) {
  {
    simple_forest f;
    f.w.compute_dates();
    // t has late date 1 and o has 0, so t comes first in the latest order and its right side is
    // the split.
    EXPECT_EQ(f.w.reduce_proposition_by_assertion(), f.all({f.lit(0), f.lit(1)}));
  }
  {
    forest_fixture f;
    for (const char* n : {"a", "x", "y"}) f.var(n);
    f.eq("x", f.m.Bdd_one());
    f.eq("y", f.m.Bdd_zero());
    f.w.compute_dates();
    // With only constant right sides there is nothing to split on, and the answer is the constant
    // one.
    EXPECT_EQ(f.w.reduce_proposition_by_assertion(), f.m.Bdd_one());
  }
  {
    // Equal late dates: the smaller index comes first.
    forest_fixture f;
    for (const char* n : {"a", "b", "p", "q"}) f.var(n);
    f.eq("q", f.m.Bdd_not(f.lit(1)));
    f.eq("p", f.lit(0));
    f.w.compute_dates();
    // p and q both have late date 0. p has index 2 and q index 3, so p's right side is returned
    // although q was entered first.
    EXPECT_EQ(f.w.reduce_proposition_by_assertion(), f.lit(0));
  }
}

// ---------------------------------------------------------------- cycle checks and text

TEST(BddexpressionwoodCycles, SelfDependenceEndsTheProcess) {
  forest_fixture f;
  f.var("x");
  f.eq("x", f.m.Bdd_not(f.lit(0)));
  // The exit check runs the call in a child process, so the test itself survives, and it matches
  // the message as a regular expression, hence the escaped brackets.
  EXPECT_EXIT(f.w.useless_local(0), testing::ExitedWithCode(1),
              "ERROR: detected self-dependance about variable : 0 !!!\nin associated expression: \\(0x[0-9a-f]+\\) "
              "<x> \\[type:0\\]x = !x  weight: 1 usertype: 0\n\nin associated wood:\nwood Bddexpression statistics:");
}

TEST(BddexpressionwoodCycles, ClosingALoopWarnsThenEndsTheProcess) {
  forest_fixture f;
  for (const char* n : {"a", "x", "y"}) f.var(n);
  f.eq("x", f.lit(2));
  Bddexpression* y = f.eq("y", f.lit(0));
  // x already reads y, so making y read x closes the loop. The leading anchor demands that nothing
  // is printed before the error.
  EXPECT_EXIT(y->setBddExp(f.lit(1)), testing::ExitedWithCode(1),
              "^ERROR: detected self-dependance about variable : 2 !!!\n");
}

TEST(BddexpressionwoodCycles, UselessLocalSubstitutesIntoReaders) {
  forest_fixture f;
  for (const char* n : {"a", "b", "t", "o", "p"}) f.var(n);
  f.eq("t", f.all({f.lit(0), f.lit(1)}));
  f.eq("o", f.m.Bdd_not(f.lit(2)));
  f.eq("p", f.any({f.lit(2), f.lit(0)}));
  // Replacing t by a * b turns o = !t into !(a * b), and p = t + a into a * b + a, which
  // simplifies to a.
  f.w.useless_local(2);
  EXPECT_EQ(f.text(f.w.Exp_table()[3]->bdd_exp), f.text(f.m.Bdd_not(f.all({f.lit(0), f.lit(1)}))));
  EXPECT_EQ(f.text(f.w.Exp_table()[4]->bdd_exp), "a");
  EXPECT_EQ(f.w.Exp_table()[3]->dependances, (idset{0, 1}));
  EXPECT_TRUE(f.w.To_vars(2).empty());
  EXPECT_EQ(f.w.To_vars(0), (idset{3, 4}));
  // Both former readers of t are now listed under a and under b, which includes p under b although
  // its function has become just a.
  EXPECT_EQ(f.w.To_vars(1), (idset{3, 4}));
  // Substitution takes away t's readers but leaves its own equation in the table.
  ASSERT_NE(f.w.Exp_table()[2], nullptr);
}

TEST(BddexpressionwoodCycles, CriticalPathsOnALoopFreeForest) {
  dated_forest f;
  testing::internal::CaptureStderr();
  // The arguments are index, depth and base. The base is added to the heaviest path below: from b
  // with base 5 the three equations of weight 1 give 8, and o, which nothing reads, returns its
  // base unchanged.
  EXPECT_EQ(f.w.down_critical_path(0, 0, 0), 3);  // a -> t -> u -> o
  EXPECT_EQ(f.w.down_critical_path(1, 0, 5), 8);
  EXPECT_EQ(f.w.down_critical_path(4, 0, 2), 2);
  EXPECT_EQ(f.w.up_critical_path(4, 0, 1), 4);  // o <- u <- t
  EXPECT_EQ(f.w.up_critical_path(0, 0, 1), 1);
  f.w.Exp_table()[3]->setW(10);
  // Each equation passes its own weight on as the base of the next: t returns 10 + 1 = 11, u
  // returns 1 + 11 = 12, and o with base 0 returns 12.
  EXPECT_EQ(f.w.up_critical_path(4, 0, 0), 12);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The walks as the plain recursive definition reads, through the public
// operations of a second, identical forest.
long reference_down(Bddexpressionwood& w, long index, long depth, long base, int& warnings) {
  // A variable without readers ends the path. On a loop the walk goes round until the depth
  // reaches the variable count, and from there each reader that has an equation counts as one
  // warning instead of being followed.
  if (w.To_vars(index).empty()) return base;
  long m = 0;
  for (long u : w.To_vars(index)) {
    if (w.Exp_table()[u] == nullptr) continue;
    if (depth < w.Nb_bdd_vars())
      m = std::max(m, reference_down(w, u, depth + 1, w.Exp_table()[u]->getW(), warnings));
    else
      ++warnings;
  }
  return base + m;
}

long reference_up(Bddexpressionwood& w, long index, long depth, long base) {
  Bddexpression* e = w.Exp_table()[index];
  if (e == nullptr) return base;
  const long c = e->getW();
  // The reads are copied before the substitution below, which rewrites the equations of this
  // variable's readers. On a loop those can be equations the walk is still inside.
  const idset deps = as_idset(e->dependances);
  if (depth >= w.Nb_bdd_vars()) w.useless_local(index);
  // Past the depth limit the walk must be on a loop, and it then changes the forest as well as
  // measuring it. The maximum starts at the equation's own weight, so one that reads only inputs
  // returns base plus weight.
  long m = c;
  for (long d : deps)
    if (w.Exp_table()[d] != nullptr) m = std::max(m, reference_up(w, d, depth + 1, c));
  return base + m;
}

// Random forest with loops: every equation reads one to three variables
// anywhere, with random weights.
void looping_forest(forest_fixture& f, std::mt19937& rng, int n) {
  for (int i = 0; i < n; ++i) f.var("v" + std::to_string(i));
  for (int i = 0; i < n; ++i) {
    if (rng() % 3 == 0) continue;
    bdd fn = f.m.Bdd_zero();
    // The equation's own variable is not excluded, so an equation may read itself here.
    for (int r = 1 + static_cast<int>(rng() % 2); r > 0; --r) fn = f.m.Bdd_or(fn, f.lit(static_cast<long>(rng() % static_cast<unsigned>(n))));
    (new Bddexpression(&f.w, f.lit(i), fn, 0, 0))->setW(1 + static_cast<long>(rng() % 3));
  }
}

TEST(BddexpressionwoodCycles, DownWalkMatchesRecursiveDefinition) {
  const std::string warning =
      "WARNING in Bddexpressionwood::down_critical_path():\n   possible infinite recursion due to a signals cycle\n";
  std::mt19937 rng(5);
  for (int round = 0; round < 80; ++round) {
    forest_fixture f;
    looping_forest(f, rng, 3 + round % 6);
    for (long root = 0; root < f.w.Nb_bdd_vars(); ++root) {
      int warnings = 0;
      // The reference walk only reads, so one forest serves both sides. It runs before the
      // capture, which leaves just the tested walk's messages in the captured text.
      const long expected = reference_down(f.w, root, 0, 2, warnings);
      testing::internal::CaptureStderr();
      EXPECT_EQ(f.w.down_critical_path(root, 0, 2), expected) << "round " << round << " root " << root;
      std::string expected_err;
      // The message is expected once per reader left unfollowed at the depth limit, so the number
      // of warnings is checked along with their text.
      for (int k = 0; k < warnings; ++k) expected_err += warning;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_err) << "round " << round << " root " << root;
    }
  }
}

// Loops that vanish when substituted (x = y.a + t, y = x.!a), read by a
// random upper part and reading, through t, a random loop-free lower part:
// the walk up goes round the loop past the depth limit and substitutes
// without meeting a self-dependence, and meets loop-free parts at every
// depth on the way.
void vanishing_loop_forest(forest_fixture& f, std::mt19937& rng, int n) {
  for (int i = 0; i < n + 3; ++i) f.var("v" + std::to_string(i));
  const long a = n, x = n + 1, y = n + 2;
  const long half = n / 2;
  // t is taken from the lower half, whose equations never read x or y, so the loop between x and y
  // stays the only one.
  const long t = half + static_cast<long>(rng() % static_cast<unsigned>(n - half));
  // Putting y into x gives x * !a * a + t, where the first term is zero, so x = t. Putting x into
  // y gives t * !a. Neither result reads its own variable.
  new Bddexpression(&f.w, f.lit(x), f.any({f.all({f.lit(y), f.lit(a)}), f.lit(t)}), 0, 0);
  new Bddexpression(&f.w, f.lit(y), f.all({f.lit(x), f.m.Bdd_not(f.lit(a))}), 0, 0);
  for (long i = 0; i < n; ++i) {
    if (rng() % 4 == 0) continue;
    const unsigned pick = i < half ? static_cast<unsigned>(rng() % 3) : 2;
    bdd fn = pick == 0 ? f.lit(x) : pick == 1 ? f.lit(y) : f.m.Bdd_zero();
    // Reads go from i + 1 up to n, and n is the input a, so these reads cannot close a loop.
    for (int r = 1 + static_cast<int>(rng() % 2); r > 0; --r)
      fn = f.m.Bdd_or(fn, f.lit(i + 1 + static_cast<long>(rng() % static_cast<unsigned>(n - i))));
    new Bddexpression(&f.w, f.lit(i), fn, 0, 0);
  }
}

TEST(BddexpressionwoodCycles, UpWalkMatchesRecursiveDefinition) {
  std::mt19937 rng(3);
  int substituted = 0;
  for (int round = 0; round < 60; ++round) {
    const unsigned seed = static_cast<unsigned>(rng());
    const int n = 2 + round % 9;
    for (long root = 0; root < n + 3; ++root) {
      // Each root gets a new pair of forests, because a walk that passes the depth limit leaves
      // its forest changed.
      forest_fixture f, g;
      std::mt19937 r1(seed), r2(seed);
      vanishing_loop_forest(f, r1, n);
      vanishing_loop_forest(g, r2, n);
      std::ostringstream before, before_f;  // printing builds nodes: both sides print
      before << g.w;
      before_f << f.w;
      const long expected = reference_up(g.w, root, 0, 1);
      EXPECT_EQ(f.w.up_critical_path(root, 0, 1), expected) << "round " << round << " root " << root;
      std::ostringstream fs, gs;
      fs << f.w;
      gs << g.w;
      // The whole printed state has to agree, not just the returned length, so the same
      // substitutions must have been made on both sides.
      EXPECT_EQ(mask_addresses(fs.str()), mask_addresses(gs.str())) << "round " << round << " root " << root;
      EXPECT_EQ(f.m.next_global_id(), g.m.next_global_id());
      // Both texts come from the same forest, so a difference means the reference walk substituted
      // something. The final check on the count keeps the test from passing on walks that never
      // reached the limit.
      if (before.str() != gs.str()) ++substituted;
    }
  }
  EXPECT_GT(substituted, 50);  // the walks did go past the limit
}

TEST(BddexpressionwoodText, StatisticsAndEquationList) {
  forest_fixture f;
  for (const char* n : {"a", "b", "t"}) f.var(n);
  f.eq("t", f.all({f.lit(0), f.lit(1)}));
  f.w.compute_dates();
  std::ostringstream os;
  os << f.w;
  // For t the dates are early 1 and late 0, and for the inputs 0 and 1. The level is 2 and the
  // listing runs through level 2 itself, which is empty. Inputs do not appear in the level lists,
  // so early date 0 is blank too.
  EXPECT_EQ(mask_addresses(os.str()),
            "wood Bddexpression statistics:\n"
            "  - adress: ADDR\n"
            "  - bbd variables number of the bdd manager: 3\n"
            "  - variables number used : 3\n"
            "  - arrays's length  : 4\n"
            "  - expression ids set {2}\n"
            "  - nb levels 2\n"
            "      level: 0\n"
            "        early date: \n"
            "        late date: 2 \n"
            "      level: 1\n"
            "        early date: 2 \n"
            "        late date: \n"
            "      level: 2\n"
            "        early date: \n"
            "        late date: \n"
            "\n"
            "   earliest date sorting:\n"
            "2 \n\n"
            "   latest date sorting:\n"
            "2 \n\n"
            "Equations list:\n"
            "0: a = - dates (0,1)  to vars {2}\n"
            "1: b = - dates (0,1)  to vars {2}\n"
            "2: (ADDR) <t> [type:0]t = a * b  weight: 1 usertype: 0 dates (1,0) from vars {0,1}  to vars {}\n");
}

}  // namespace
