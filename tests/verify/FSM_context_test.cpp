/*
 * Checks the text and the copy behaviour of FSM_context, a path of states and steps given as BDDs.
 * The fixture owns one manager and its variables; a test defines that manager on a context, adds
 * an initial state, then adds steps and compares strings. What print writes is checked against
 * literal text first, and then serves as the reference for append_step_lines and step_text_memo.
 * Later tests copy contexts, extend the copies apart and release a very long path.
 */
#include "verify/FSM_context.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Variables a, b, c, equiv in that order.
class FSMContextTest : public ::testing::Test {
 protected:
  FSMContextTest() {
    a = m.New_var_last("a");
    b = m.New_var_last("b");
    c = m.New_var_last("c");
    eq = m.New_var_last("equiv");
  }
  static std::string text(const FSM_context& ctx, int show_states) {
    std::ostringstream os;
    ctx.print(os, show_states);
    return os.str();
  }
  // Declared before the BDD members and so destroyed after them: the handles are gone before their
  // manager is.
  quenda_manager m;
  bdd a, b, c, eq;
};

TEST_F(FSMContextTest, PathText) {
  const bdd one = m.Bdd_one();
  const bdd zero = m.Bdd_zero();
  const bdd a_nb = m.Bdd_and(a, m.Bdd_not(b));
  struct step {
    bdd input, output, state;
  };
  struct row {
    const char* what;
    bool with_manager;
    std::vector<step> steps;
    int show_states;
    std::string expected;
  };
  // In the last row the context starts in not a and takes one step, so showing states adds the
  // initial state line and puts the new state, a and b, after the output. The row with constants
  // shows that input 1 is written as 1, while an output of constant 0 leaves nothing between the
  // arrow and the colons.
  const std::vector<row> rows = {
      {"no manager", false, {}, 0, "empty context ...\n"},
      {"no manager, states shown", false, {}, 1, "empty context ...\n"},
      {"initial state only", true, {}, 0, ""},
      {"initial state only, shown", true, {}, 1, "initial state: not a\n"},
      {"two steps",
       true,
       {{a_nb, eq, a}, {c, m.Bdd_not(eq), one}},
       0,
       "- a and not b  ---> equiv ::\n- c  ---> not equiv ::\n"},
      {"output constant 0 and input constant 1", true, {{one, zero, a}}, 0, "- 1  --->  ::\n"},
      {"states shown",
       true,
       {{m.Bdd_or(a_nb, c), eq, m.Bdd_and(a, b)}},
       1,
       "initial state: not a\n- a and not b or c  ---> equiv :: with new state: a and b\n"},
  };
  // One memo over all rows: a text it keeps is the text print makes, also
  // once it was cleared, and once the manager freed nodes.
  step_text_memo memo(&m);
  for (const row& r : rows) {
    FSM_context ctx;
    if (r.with_manager) {
      ctx.define_manager(&m);
      ctx.add_state(m.Bdd_not(a));
    }
    for (const step& s : r.steps) ctx.add_trans(s.input, s.output, s.state);
    EXPECT_EQ(text(ctx, r.show_states), r.expected) << r.what;
    // The kept text, asked twice, is the text print makes.
    for (int pass = 0; pass < 2; ++pass) {
      std::string kept;
      ctx.append_step_lines(kept);
      EXPECT_EQ(kept, text(ctx, 0)) << r.what << " pass " << pass;
    }
    // Without a manager print writes the empty context line, while the memo, given no steps, would
    // append nothing, so the two can't be compared.
    if (!r.with_manager) continue;
    for (int pass = 0; pass < 2; ++pass) {
      std::string lines;
      for (const step& s : r.steps) memo.append_step_line(s.input, s.output, lines);
      EXPECT_EQ(lines, text(ctx, 0)) << r.what << " pass " << pass;
      // Pass 0 may use texts kept from earlier rows; pass 1 starts from a cleared memo and has to
      // build them anew. What pass 1 leaves behind stays for the next row.
      if (pass == 0) memo.clear();
      m.Bdd_reclaim_unreferenced();
    }
  }
}

TEST_F(FSMContextTest, KeptLinesFollowEachPathAndStopWhereStatesRunOut) {
  FSM_context root;
  root.define_manager(&m);
  root.add_state(m.Bdd_not(a));
  root.add_trans(a, eq, a);
  std::string shared;
  root.append_step_lines(shared);  // the first step's line is now kept
  // Copied after the first line was kept, then given different second steps: what is kept for the
  // shared step must not bring one path's second step into the other.
  FSM_context left = root, right = root;
  left.add_trans(b, eq, b);
  right.add_trans(c, m.Bdd_not(eq), c);
  for (const FSM_context* path : {&left, &right, &root}) {
    // The x in front shows that append_step_lines adds to the string and doesn't overwrite it.
    std::string kept = "x";
    path->append_step_lines(kept);
    EXPECT_EQ(kept, "x" + text(*path, 0));
  }
  // Without an initial state the last step has no state after it.
  FSM_context no_initial;
  // The states are then a and b alone. Step 0 leads to state 1, which is b, and is printed; step 1
  // would need a state 2, so its line is left out.
  no_initial.define_manager(&m);
  no_initial.add_trans(a, eq, a);
  no_initial.add_trans(b, eq, b);
  std::string kept;
  no_initial.append_step_lines(kept);
  EXPECT_EQ(kept, text(no_initial, 0));
  EXPECT_EQ(kept, "- a  ---> equiv ::\n");
}

TEST_F(FSMContextTest, CopiesAreIndependent) {
  FSM_context base;
  base.define_manager(&m);
  base.add_state(m.Bdd_not(a));
  base.add_trans(a, eq, a);
  EXPECT_EQ(base.last_state(), a);

  FSM_context left = base;
  FSM_context right;
  right = base;
  left.add_trans(b, eq, b);
  right.add_trans(c, m.Bdd_not(eq), c);

  EXPECT_EQ(text(base, 0), "- a  ---> equiv ::\n");
  EXPECT_EQ(text(left, 0), "- a  ---> equiv ::\n- b  ---> equiv ::\n");
  EXPECT_EQ(text(right, 0), "- a  ---> equiv ::\n- c  ---> not equiv ::\n");
  EXPECT_EQ(left.last_state(), b);
  EXPECT_EQ(right.last_state(), c);
  // There is one more state than steps: state 0 is the initial one and step k leads from state k
  // to state k + 1. base must still hold two states after both copies grew.
  EXPECT_EQ(base.state(), (std::vector<bdd>{m.Bdd_not(a), a}));
  EXPECT_EQ(left.inputs(), (std::vector<bdd>{a, b}));
  EXPECT_EQ(right.outputs(), (std::vector<bdd>{eq, m.Bdd_not(eq)}));

  // Assigning a copy over the context it came from keeps the shared steps.
  left = right;
  right = FSM_context();
  EXPECT_EQ(text(left, 0), "- a  ---> equiv ::\n- c  ---> not equiv ::\n");
  EXPECT_EQ(text(right, 0), "empty context ...\n");
}

TEST_F(FSMContextTest, LongPathIsReleasedWithoutDeepRecursion) {
  FSM_context ctx;
  ctx.define_manager(&m);
  ctx.add_state(a);
  // The last k is 199999, which is odd, so the path ends in a.
  for (int k = 0; k < 200000; ++k) ctx.add_trans(b, eq, (k % 2) ? a : c);
  FSM_context copy = ctx;
  EXPECT_EQ(copy.last_state(), a);
  // copy still holds the path here, so its steps are released at the latest when copy goes out of
  // scope. A release that took one stack frame for each of the 200000 steps could overflow the
  // stack.
  ctx = FSM_context();
}

}  // namespace
