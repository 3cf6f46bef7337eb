/*
 * Builds small automata through the fixture, composes them and computes their successors,
 * comparing diagram handles, names, indexes and stderr text. Many checks rest on the variable
 * order: with s registers and ni inputs, register k has index k, its next-state variable s + k,
 * input i has 2s + i, output j has 2s + ni + j, and locals follow. The evaluation tests sort the
 * forest first, then read successors from parallel arrays of condition, next state and outputs.
 * Expected values come by hand, from a direct evaluation of the equations, or from a second way of
 * computing the same cases.
 */
#include "automaton/b_automaton.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "automaton/automaton_messages.h"
#include "automaton/successor_walk.h"
#include "expr/Bddexpressionwood.h"
#include "tests/automaton/automaton_fixture.h"
#include "tests/bdd/bdd_test_support.h"

namespace {

namespace msg = automaton_messages;

// ---- model and declarations

TEST(BAutomaton, NameAccessorsAnswerQuestionMarkOutOfRange) {
  automaton_builder b({"s0", "s1"}, {"n0", "n1"}, {"i0", "i1", "i2"}, {"o0"}, {"l0", "l1", "l2", "l3"});
  std::unique_ptr<b_automaton> a(b.build({0, 0}));
  struct row {
    std::function<std::string()> call;
    std::string name;
    std::string message;
  };
  const std::vector<row> rows = {
      {[&] { return a->nom_state_var(1); }, "s1", ""},
      {[&] { return a->nom_next_state_var(0); }, "n0", ""},
      {[&] { return a->nom_input(2); }, "i2", ""},
      {[&] { return a->nom_output(0); }, "o0", ""},
      {[&] { return a->nom_local(3); }, "l3", ""},
      {[&] { return a->nom_state_var(2); }, "?", msg::kNomStateVar},
      {[&] { return a->nom_state_var(-1); }, "?", msg::kNomStateVar},
      {[&] { return a->nom_next_state_var(2); }, "?", msg::kNomNextStateVar},
      {[&] { return a->nom_input(3); }, "?", msg::kNomInput},
      {[&] { return a->nom_output(1); }, "?", msg::kNomOutput},
      {[&] { return a->nom_local(4); }, "?", msg::kNomLocal},
  };
  // The calls are stored as lambdas so that each runs inside its own capture. An index in range
  // must print nothing, and one out of range must print exactly its own message and a newline.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(rows[r].call(), rows[r].name) << "row " << r;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, rows[r].message.empty() ? "" : rows[r].message + "\n") << "row " << r;
  }
  EXPECT_EQ(a->outputs_list(), std::list<std::string>{"o0"});
  EXPECT_EQ(a->nb_state_vars() + a->nb_inputs() + a->nb_outputs() + a->nb_locals(), 10);
}

TEST(BAutomaton, ConstructionKeepsOnlyRegisterAndOutputEquations) {
  automaton_builder b({"s0", "s1"}, {"n0", "n1"}, {"i"}, {"o0", "o1"}, {"t"});
  b.eq("n0", b.v("i"));  // n1 and o1 have no equation
  b.eq("o0", b.v("t"));
  b.eq("t", b.m()->Bdd_and(b.v("i"), b.v("s0")));
  testing::internal::CaptureStderr();
  std::unique_ptr<b_automaton> a(b.build({1, 0}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Bddexpression** table = a->wood_associee()->Exp_table();
  // The indexes follow from the declarations: s0 and s1 are 0 and 1, n0 and n1 are 2 and 3, i is
  // 4, o0 and o1 are 5 and 6, t is 7. Building the automaton gives user type 1 to the equations of
  // next-state variables and outputs, while the local t has 0.
  EXPECT_EQ(table[2]->getUserType(), 1);  // n0
  EXPECT_EQ(table[5]->getUserType(), 1);  // o0
  EXPECT_EQ(table[7]->getUserType(), 0);  // t
  EXPECT_EQ(a->wood_associee(), b.dec.wood);
  EXPECT_EQ(a->manager_associe(), b.m());
  EXPECT_EQ(a->assertion(), b.m()->Bdd_one());
  EXPECT_EQ(a->invariant(), b.m()->Bdd_zero());
  EXPECT_EQ(a->nb_levels(), 0);
}

TEST(BAutomaton, InitialStateIsProductOfCopiedValues) {
  automaton_builder b({"x0", "x1", "x2"}, {"y0", "y1", "y2"}, {}, {}, {});
  int values[3] = {1, 0, 2};
  std::unique_ptr<b_automaton> a(new b_automaton(&b.dec, values, b.m()->Bdd_one(), b.m()->Bdd_zero()));
  values[0] = 0;  // the automaton holds its own copy
  quenda_manager* m = b.m();
  // The values are still {1, 0, 2} inside the automaton. Only the 1 gives a positive literal; the
  // 0 and the 2 both give a negated one, although the accessor below still reports the 2 as it was
  // given.
  EXPECT_EQ(a->bdd_etat_init(), m->Bdd_and(m->Bdd_and(b.v("x0"), b.n("x1")), b.n("x2")));
  // The answer 2 is ambiguous: register 2 really holds it, and indexes 3 and -1 get it as the
  // out-of-range answer. Only the message on stderr tells the two apart, which is why both are
  // checked.
  const std::vector<std::pair<int, int>> rows = {{0, 1}, {1, 0}, {2, 2}, {3, 2}, {-1, 2}};
  for (const auto& row : rows) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(a->valeur_initiale_state_var(row.first), row.second) << row.first;
    const bool out_of_range = row.first < 0 || row.first >= 3;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              out_of_range ? std::string(msg::kInitialValueRange) + "\n" : "")
        << row.first;
  }

  // Without registers the product has no factors, so it is the constant 1. The builder still
  // passes a valid array, holding just its padding 0.
  automaton_builder c({}, {}, {"i"}, {}, {});
  std::unique_ptr<b_automaton> no_register(c.build({}));
  EXPECT_EQ(no_register->bdd_etat_init(), c.m()->Bdd_one());
}

TEST(BAutomaton, IsomorpheRebuildsFunctionsUnderAnyMap) {
  automaton_builder b({}, {}, {"a", "b", "c", "d", "e", "f", "g", "h"}, {}, {});
  std::unique_ptr<b_automaton> a(b.build({}));
  quenda_manager* m = b.m();
  // Eight-variable parity: 16 nodes, 256 paths.
  bdd parity = m->Bdd_zero();
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) parity = m->Bdd_xor(parity, b.v(name));
  const bdd mux = m->Bdd_or(m->Bdd_and(b.v("a"), b.v("b")), m->Bdd_and(b.n("a"), b.v("c")));

  const int identity[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // Copying into the same manager under the identity map must give back the very same function,
  // constants and complements included. The parity makes the copy meet the same nodes along many
  // paths.
  for (const bdd& f : {m->Bdd_one(), m->Bdd_zero(), b.v("e"), b.n("e"), mux, parity})
    EXPECT_EQ(a->bdd_isomorphe(m, f, identity), f);
  EXPECT_EQ(a->bdd_isomorphe(m, bdd(), identity), bdd());

  // Target with the variables in reverse order, plus one unused variable.
  quenda_manager target;
  // The map is indexed by source variable and gives the target index: a is 0 and goes to 8, which
  // is A, and h is 7 and goes to 1, which is H. Index 0 is the unused variable. Since the order is
  // reversed, the copy cannot keep the shape of the source diagram and has to be rebuilt with the
  // target's operations.
  for (const char* name : {"unused", "H", "G", "F", "E", "D", "C", "B", "A"}) target.New_var_last(name);
  const int reversed[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  auto t = [&](const char* name) { return target.Bdd_var_by_name(name); };
  bdd expected_parity = target.Bdd_zero();
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
    expected_parity = target.Bdd_xor(expected_parity, t(name));
  EXPECT_EQ(a->bdd_isomorphe(&target, parity, reversed), expected_parity);
  EXPECT_EQ(a->bdd_isomorphe(&target, mux, reversed),
            target.Bdd_or(target.Bdd_and(t("A"), t("B")), target.Bdd_and(target.Bdd_not(t("A")), t("C"))));
  EXPECT_EQ(a->bdd_isomorphe(&target, m->Bdd_zero(), reversed), target.Bdd_zero());
  EXPECT_EQ(a->bdd_isomorphe(&target, b.n("h"), reversed), target.Bdd_not(t("H")));
}

// An unmemoised walk with the copy's rule, for the nodes it creates.
bdd plain_copy(quenda_manager& to, quenda_manager* from, const bdd& f, const int* map) {
  if (from->Bdd_is_tautology(f, 0)) return to.Bdd_zero();
  if (from->Bdd_is_tautology(f, 1)) return to.Bdd_one();
  // The order of the calls matters here, not just the result: the then branch is copied before the
  // else branch, and the low part is built before the high part. Node ids are handed out as nodes
  // are created, so swapping two of these steps could give equal functions with different ids and
  // make the comparison in the next test fail.
  const bdd high = plain_copy(to, from, from->Bdd_then(f), map);
  const bdd low = plain_copy(to, from, from->Bdd_else(f), map);
  const bdd y = to.Bdd_var_by_index(map[from->Bdd_if_index(f)]);
  const bdd low_part = to.Bdd_and(to.Bdd_not(y), low);
  const bdd high_part = to.Bdd_and(y, high);
  return to.Bdd_or(low_part, high_part);
}

TEST(BAutomaton, IsomorpheCreatesTheNodesOfAPlainWalkInItsOrder) {
  automaton_builder b({}, {}, {"a", "b", "c", "d", "e", "f"}, {}, {});
  std::unique_ptr<b_automaton> a(b.build({}));
  quenda_manager* m = b.m();
  bdd parity = m->Bdd_zero();
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) parity = m->Bdd_xor(parity, b.v(name));
  const bdd mux = m->Bdd_or(m->Bdd_and(b.v("a"), b.v("d")), m->Bdd_and(b.n("a"), m->Bdd_xor(b.v("c"), b.v("f"))));
  // A function and its complement, shared sub-functions, and a function
  // met again after others were copied.
  const std::vector<bdd> functions = {parity, m->Bdd_not(parity), mux, m->Bdd_and(mux, parity),
                                      m->Bdd_not(mux), b.n("e"), parity};
  // Twin targets, each with the variables in an order unlike the source's.
  quenda_manager walked, plain;
  // Both targets start with the same variables created in the same order, so their id counters
  // agree before the first copy and later ids can be compared number by number.
  for (quenda_manager* target : {&walked, &plain})
    for (const char* name : {"F", "C", "E", "A", "D", "B"}) target->New_var_last(name);
  // Under the target order F, C, E, A, D, B the map sends each letter to its capital: a goes to 3,
  // which is A, b to 5, which is B, and f to 0, which is F.
  const int map[6] = {3, 5, 1, 4, 2, 0};
  for (std::size_t k = 0; k < functions.size(); ++k) {
    const bdd copy = a->bdd_isomorphe(&walked, functions[k], map);
    const bdd expected = plain_copy(plain, m, functions[k], map);
    // Link type and node id together identify the returned function, and the next free id shows
    // that neither side created an extra node on the way. These are ASSERTs because both targets
    // are kept for the whole list: once the counters differ, comparisons for later functions mean
    // nothing.
    ASSERT_EQ(copy.link_type(), expected.link_type()) << k;
    ASSERT_EQ(copy.node()->global_id, expected.node()->global_id) << k;
    ASSERT_EQ(walked.next_global_id(), plain.next_global_id()) << k;
  }
  EXPECT_EQ(bddtest::stats_text(walked), bddtest::stats_text(plain));
}

TEST(BAutomaton, SortDatesTheForestAndReportsLoops) {
  // t = a b, u = not t, o = u + a: levels 0..3 plus the inputs at 3.
  automaton_builder acyclic({}, {}, {"a", "b"}, {"o"}, {"t", "u"});
  acyclic.eq("t", acyclic.m()->Bdd_and(acyclic.v("a"), acyclic.v("b")));
  acyclic.eq("u", acyclic.n("t"));
  acyclic.eq("o", acyclic.m()->Bdd_or(acyclic.v("u"), acyclic.v("a")));
  std::unique_ptr<b_automaton> a(acyclic.build({}));
  EXPECT_TRUE(a->sort().empty());
  EXPECT_EQ(a->nb_levels(), 4);
  // The sorted indexes are those of the equations: o is 2, t is 3 and u is 4. They come in
  // dependency order, t first because it reads only inputs, then u, then o, which reads u.
  EXPECT_EQ(a->wood_associee()->latest_sort(), (std::list<long>{3, 4, 2}));

  automaton_builder cyclic({}, {}, {"a"}, {"o"}, {"x", "y"});
  cyclic.eq("x", cyclic.v("y"));
  cyclic.eq("y", cyclic.v("x"));
  cyclic.eq("o", cyclic.v("a"));
  std::unique_ptr<b_automaton> c(cyclic.build({}));
  // Here a is 0, o is 1, x is 2 and y is 3. The two locals read each other, so the sort returns
  // their indexes; o depends only on a and is not reported. An empty list, as above, means there
  // is no loop.
  EXPECT_EQ(c->sort(), (std::list<long>{2, 3}));
}

// ---- composition

TEST(BAutomatonConnector, TextFormAndUnsetFields) {
  std::ostringstream os;
  // The four fields are source automaton, its output, target automaton and its input. In the
  // default connector they are all -1, which a composition rejects as out of range.
  os << b_automaton_connector() << b_automaton_connector(0, 1, 2, 3);
  EXPECT_EQ(os.str(), "-1:-1 --> -1:-1\n0:1 --> 2:3\n");
}

// a: register q (next qa), input x, outputs o and z; o = q, z = x q, qa = x.
// b: register q (next qb), inputs x and i, output z, local t; qb = i t,
// t = x, z = not q. The connector feeds a.o into b.i.
struct composition_fixture {
  automaton_builder ab{{"q"}, {"qa"}, {"x"}, {"o", "z"}, {}};
  automaton_builder bb{{"q"}, {"qb"}, {"x", "i"}, {"z"}, {"t"}};
  std::unique_ptr<b_automaton> a, b;

  composition_fixture() {
    ab.eq("qa", ab.v("x"));
    ab.eq("o", ab.v("q"));
    ab.eq("z", ab.m()->Bdd_and(ab.v("x"), ab.v("q")));
    bb.eq("qb", bb.m()->Bdd_and(bb.v("i"), bb.v("t")));
    bb.eq("t", bb.v("x"));
    bb.eq("z", bb.n("q"));
    a.reset(ab.build({1}));
    int zero = 0;
    // The builder's own build always passes the constant 1 as assertion, so b is constructed
    // directly to give it 0. The address of a local value is enough because the constructor copies
    // the initial values.
    b.reset(new b_automaton(&bb.dec, &zero, bb.m()->Bdd_zero(), bb.m()->Bdd_zero()));
  }

  b_automaton* compose(std::vector<b_automaton_connector> connectors) {
    const b_automaton* parts[2] = {a.get(), b.get()};
    const std::string names[2] = {"a", "b"};
    return new b_automaton(2, parts, names, static_cast<int>(connectors.size()), connectors.data());
  }
};

TEST(BAutomatonComposition, NamesLayoutEquationsAndConditions) {
  composition_fixture fx;
  testing::internal::CaptureStderr();
  std::unique_ptr<b_automaton> r(fx.compose({b_automaton_connector(0, 0, 1, 1)}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  quenda_manager* m = r->manager_associe();
  ASSERT_NE(m, fx.a->manager_associe());
  ASSERT_NE(m, fx.b->manager_associe());

  // Registers, next-state variables and locals get their automaton's name in front. The input x is
  // shared and the output z joined under their plain names. The connector turns both of its ends,
  // b's input i and a's output o, into the locals b_i and a_o.
  const std::vector<std::string> by_index = {"a_q", "b_q", "a_qa", "b_qb", "x", "z", "b_i", "a_o", "b_t"};
  ASSERT_EQ(m->var_count(), static_cast<long>(by_index.size()));
  for (std::size_t k = 0; k < by_index.size(); ++k) EXPECT_EQ(m->Name_var_by_index(k), by_index[k]);
  EXPECT_EQ(r->nb_state_vars(), 2);
  EXPECT_EQ(r->nb_inputs(), 1);
  EXPECT_EQ(r->nb_outputs(), 1);
  EXPECT_EQ(r->nb_locals(), 3);
  EXPECT_EQ(r->nom_next_state_var(1), "b_qb");
  EXPECT_EQ(r->nom_local(0), "b_i");
  EXPECT_EQ(r->valeur_initiale_state_var(0), 1);
  EXPECT_EQ(r->valeur_initiale_state_var(1), 0);

  auto v = [&](const char* name) { return m->Bdd_var_by_name(name); };
  struct row {
    std::string variable;
    bdd function;
    int user_type;
  };
  // The connection survives as an equation, b_i = a_o, rather than being substituted away. Both
  // parts drive z, so its function is the disjunction of theirs: a gives x and a_q, b gives not
  // b_q. The user types split as in a simple automaton, 1 for registers and outputs and 0 for
  // locals.
  const std::vector<row> rows = {
      {"a_qa", v("x"), 1},
      {"b_qb", m->Bdd_and(v("b_i"), v("b_t")), 1},
      {"z", m->Bdd_or(m->Bdd_and(v("x"), v("a_q")), m->Bdd_not(v("b_q"))), 1},
      {"b_i", v("a_o"), 0},
      {"a_o", v("a_q"), 0},
      {"b_t", v("x"), 0},
  };
  Bddexpressionwood* w = r->wood_associee();
  EXPECT_EQ(w->exp_number(), static_cast<int>(rows.size()));
  for (const row& e : rows) {
    Bddexpression* eq = w->Exp_table()[m->Index_var_by_name(e.variable)];
    ASSERT_NE(eq, nullptr) << e.variable;
    EXPECT_EQ(eq->bdd_exp, e.function) << e.variable;
    EXPECT_EQ(eq->getUserType(), e.user_type) << e.variable;
    EXPECT_EQ(eq->name, e.variable);
  }
  // The reader sets follow the joined output.
  EXPECT_EQ(w->To_vars(m->Index_var_by_name("b_q")).count(m->Index_var_by_name("z")), 1u);
  // One component asserts 0: the joint assertion is 0.
  EXPECT_EQ(r->assertion(), m->Bdd_zero());
  EXPECT_EQ(r->invariant(), m->Bdd_zero());
}

TEST(BAutomatonComposition, UnconnectedInterfacesStayAndAreSharedByName) {
  composition_fixture fx;
  std::unique_ptr<b_automaton> r(fx.compose({}));
  EXPECT_EQ(r->nb_inputs(), 2);  // x shared, then b's i
  EXPECT_EQ(r->nom_input(0), "x");
  EXPECT_EQ(r->nom_input(1), "i");
  EXPECT_EQ(r->outputs_list(), (std::list<std::string>{"o", "z"}));
  EXPECT_EQ(r->nb_locals(), 1);
  EXPECT_EQ(r->nom_local(0), "b_t");
  quenda_manager* m = r->manager_associe();
  // Index 4 is the shared x, after the two registers and the two next-state variables. b's local
  // reads it through the composed manager, although x has index 2 in b itself.
  EXPECT_EQ(r->wood_associee()->Exp_table()[m->Index_var_by_name("b_t")]->bdd_exp, m->Bdd_var_by_index(4));
}

// Component inputs and outputs named like the names the composition makes:
// every variable keeps its place and its name; lookups by name find the
// output, else the first variable of that name.
TEST(BAutomatonComposition, MadeNamesMeetingComponentNamesStayApart) {
  // The clashes are deliberate: a's input b_q is named like b's register, b's input a_q like a's
  // register, and a's output a_d like a's next-state variable.
  automaton_builder ab{{"q"}, {"d"}, {"b_q", "z"}, {"a_d"}, {}};
  automaton_builder bb{{"q"}, {"d"}, {"a_q"}, {"z"}, {}};
  ab.eq("d", ab.v("b_q"));
  ab.eq("a_d", ab.v("q"));
  bb.eq("d", bb.v("a_q"));
  bb.eq("z", bb.n("q"));
  std::unique_ptr<b_automaton> a(ab.build({0})), b(bb.build({1}));
  const b_automaton* parts[2] = {a.get(), b.get()};
  const std::string names[2] = {"a", "b"};
  testing::internal::CaptureStderr();
  std::unique_ptr<b_automaton> r(new b_automaton(2, parts, names, 0, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  quenda_manager* m = r->manager_associe();

  // a's input z meets b's output z: both stay, as input and output.
  const std::vector<std::string> by_index = {"a_q", "b_q", "a_d", "b_d", "b_q", "z", "a_q", "a_d", "z"};
  ASSERT_EQ(m->var_count(), static_cast<long>(by_index.size()));
  for (std::size_t k = 0; k < by_index.size(); ++k) EXPECT_EQ(m->Name_var_by_index(k), by_index[k]) << k;
  EXPECT_EQ(r->nb_inputs(), 3);
  EXPECT_EQ(r->nb_outputs(), 2);
  // The name a_q stands at 0 and 6 and b_q at 1 and 4; neither is an output, so the first one is
  // found. For a_d, at 2 and 7, and z, at 5 and 8, the later index wins because it is the output.
  EXPECT_EQ(m->Index_var_by_name("a_q"), 0);
  EXPECT_EQ(m->Index_var_by_name("b_q"), 1);
  EXPECT_EQ(m->Index_var_by_name("a_d"), 7);
  EXPECT_EQ(m->Index_var_by_name("z"), 8);

  // Each equation reads the variable of its own component's signal.
  Bddexpression* const* table = r->wood_associee()->Exp_table();
  // These compare by index because a lookup by name would return the wrong twin. a's d reads the
  // input b_q at 4, not the register at 1, and b's d reads the input a_q at 6, not the register at
  // 0.
  EXPECT_EQ(table[2]->bdd_exp, m->Bdd_var_by_index(4));
  EXPECT_EQ(table[3]->bdd_exp, m->Bdd_var_by_index(6));
  EXPECT_EQ(table[7]->bdd_exp, m->Bdd_var_by_index(0));
  EXPECT_EQ(table[8]->bdd_exp, m->Bdd_not(m->Bdd_var_by_index(1)));
}

TEST(BAutomatonCompositionDeathTest, ConnectorsOutsideTheComponentsEndTheRun) {
  // In turn: automaton 2 of two, output 2 of a's two, input 2 of b's two, a negative output, and a
  // connector left at its defaults. The accepted indexes run from 0 to the count minus 1.
  const std::vector<b_automaton_connector> bad = {
      {2, 0, 1, 1}, {0, 2, 1, 1}, {0, 0, 1, 2}, {0, -1, 1, 0}, {-1, -1, -1, -1}};
  for (const b_automaton_connector& c : bad) {
    EXPECT_EXIT(
        {
          composition_fixture fx;
          fx.compose({c});
        },
        testing::ExitedWithCode(1), "ERROR in b_automaton::b_automaton\\(\\): bad connector");
  }
  // The body sits in a lambda because the commas in its brace lists would otherwise be taken as
  // separators of the macro's arguments.
  auto same_names = [] {
    composition_fixture fx;
    const b_automaton* parts[2] = {fx.a.get(), fx.a.get()};
    const std::string names[2] = {"a", "a"};
    b_automaton r(2, parts, names, 0, nullptr);
  };
  EXPECT_EXIT(same_names(),
      testing::ExitedWithCode(1), "automaton name used twice: a");
}

// ---- successor computation

struct successors {
  // The three vectors are parallel: entry j holds the input condition of case j, the next state
  // and the outputs under that condition. Only the first count entries belong to cases, and after
  // a stop at the capacity count is one more than the number stored.
  std::vector<bdd> conditions, next_states, outputs;
  int count = 0;
};

successors evaluate(b_automaton& a, const bdd& state, int capacity = 1024) {
  successors r;
  // One slot more than the capacity is allocated and left at its default, so a test can see
  // whether the computation wrote beyond the limit it was given.
  r.conditions.resize(capacity + 1);
  r.next_states.resize(capacity + 1);
  r.outputs.resize(capacity + 1);
  r.count = a.evaluation_etats_suivants(state, r.conditions.data(), r.next_states.data(), r.outputs.data(),
                                        capacity);
  return r;
}

// Checks the successors of a full state against a direct evaluation of the
// forest for every input vector: exactly one condition holds, and its case
// fixes every register and output that has an equation to the right value.
void expect_exact(b_automaton& a, const std::vector<int>& state_values) {
  quenda_manager* m = a.manager_associe();
  Bddexpressionwood* w = a.wood_associee();
  const int s = a.nb_state_vars(), ni = a.nb_inputs(), no = a.nb_outputs();
  // A literal array has one entry per variable: 0 negated, 1 positive, 2 absent from the product.
  // Only the registers are filled in at first, so the state handed over says nothing about inputs
  // or locals.
  std::vector<int> state_literals(static_cast<std::size_t>(m->var_count()), 2);
  for (int k = 0; k < s; ++k) state_literals[k] = state_values[k];
  successors r = evaluate(a, m->Literals_to_bdd(state_literals.data()));
  ASSERT_GT(r.count, 0);
  for (int j = 0; j < r.count; ++j) EXPECT_FALSE(m->Bdd_is_tautology(r.conditions[j], 0)) << "case " << j;

  for (int vector = 0; vector < (1 << ni); ++vector) {
    std::vector<int> values = state_literals;
    for (int i = 0; i < ni; ++i) values[2 * s + i] = (vector >> i) & 1;
    const bdd inputs_cube = m->Literals_to_bdd(values.data());
    // Fixed point over the equations: a value is known once the right side,
    // cofactored by everything known, is constant.
    for (bool changed = true; changed;) {
      // The equations may be visited in any order, since a value missed in one pass is found in a
      // later one. With t = a and o = not t, seeing o first leaves it at 2; once t is known, the
      // next pass settles it. The loop ends because each repeated pass has replaced at least one
      // 2, and no value is set twice.
      changed = false;
      const bdd known = m->Literals_to_bdd(values.data());
      for (long x : w->Expression_ids()) {
        if (values[x] != 2) continue;
        const bdd value = m->Bdd_cube_reduce(w->Exp_table()[x]->bdd_exp, known);
        if (m->Bdd_is_tautology(value)) {
          values[x] = m->Bdd_is_tautology(value, 1);
          changed = true;
        }
      }
    }
    int holding = -1, holding_count = 0;
    for (int j = 0; j < r.count; ++j) {
      // A condition may depend on inputs only, so fixing all of them must leave a constant.
      // Exactly one case may then hold: none would mean a gap in the cover, two an overlap, and
      // either would leave the comparison below without a definite case.
      const bdd c = m->Bdd_cube_reduce(r.conditions[j], inputs_cube);
      ASSERT_TRUE(m->Bdd_is_tautology(c)) << "case " << j << " vector " << vector;
      if (m->Bdd_is_tautology(c, 1)) holding = j, ++holding_count;
    }
    ASSERT_EQ(holding_count, 1) << "vector " << vector;
    bdd expected_next = m->Bdd_one(), expected_out = m->Bdd_one();
    for (int k = 0; k < s; ++k)
      if (values[s + k] != 2) {
        // The next state is written over the register variables k, not over s + k, so that it can
        // serve as the present state of the following step. A register whose next-state variable
        // has no equation stays at 2 and adds no literal.
        const bdd x = m->Bdd_var_by_index(k);
        expected_next = m->Bdd_and(expected_next, values[s + k] ? x : m->Bdd_not(x));
      }
    for (int j = 0; j < no; ++j) {
      const int index = 2 * s + ni + j;
      if (w->Exp_table()[index] != nullptr) {
        const bdd o = m->Bdd_var_by_index(index);
        expected_out = m->Bdd_and(expected_out, values[index] ? o : m->Bdd_not(o));
      }
    }
    EXPECT_EQ(r.next_states[holding], expected_next) << "vector " << vector;
    EXPECT_EQ(r.outputs[holding], expected_out) << "vector " << vector;
  }
}

TEST(BAutomatonEvaluation, RegisterFedByAnInputSplitsOnItPositiveFirst) {
  automaton_builder b({"x"}, {"nx"}, {"a"}, {}, {});
  b.eq("nx", b.v("a"));
  std::unique_ptr<b_automaton> a(b.build({0}));
  a->sort();
  // The register starts at 0, yet both successors appear, because nx depends on a alone. The case
  // for a comes before the one for not a, and without outputs the output product is the constant
  // 1.
  successors r = evaluate(*a, a->bdd_etat_init());
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.conditions[0], b.v("a"));
  EXPECT_EQ(r.next_states[0], b.v("x"));
  EXPECT_EQ(r.conditions[1], b.n("a"));
  EXPECT_EQ(r.next_states[1], b.n("x"));
  EXPECT_EQ(r.outputs[0], b.m()->Bdd_one());
}

TEST(BAutomatonEvaluation, NoInputDependenceGivesOneCase) {
  // Without equations every product stays constant 1.
  automaton_builder empty({"x"}, {"nx"}, {"a"}, {"o"}, {});
  std::unique_ptr<b_automaton> e(empty.build({1}));
  e->sort();
  successors r = evaluate(*e, e->bdd_etat_init());
  ASSERT_EQ(r.count, 1);
  for (const bdd& f : {r.conditions[0], r.next_states[0], r.outputs[0]}) EXPECT_EQ(f, empty.m()->Bdd_one());

  // Equations over state variables only, through a local and a constant.
  automaton_builder b({"x", "y"}, {"nx", "ny"}, {"a"}, {"o", "k"}, {"t"});
  quenda_manager* m = b.m();
  b.eq("t", m->Bdd_xor(b.v("x"), b.v("y")));
  b.eq("nx", b.n("t"));
  b.eq("ny", b.v("x"));
  b.eq("o", m->Bdd_and(b.v("t"), b.v("y")));
  b.eq("k", m->Bdd_zero());
  std::unique_ptr<b_automaton> a(b.build({1, 0}));
  a->sort();
  r = evaluate(*a, a->bdd_etat_init());
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.conditions[0], m->Bdd_one());
  // From x = 1 and y = 0, t is 1, so nx is 0 and ny is 1. The output o is t and y, which is 0, and
  // k is the constant 0, giving the two negated literals below.
  EXPECT_EQ(r.next_states[0], m->Bdd_and(b.n("x"), b.v("y")));
  EXPECT_EQ(r.outputs[0], m->Bdd_and(b.n("o"), b.n("k")));
}

// Two one-output circuits y = a xor b and y = a and not b, compared the way
// the observer compares them. They differ exactly when a = 0 and b = 1; the
// first split is on the two-literal implicant a not b.
TEST(BAutomatonEvaluation, SplitOnSeveralLiteralsStaysExact) {
  automaton_builder b({}, {}, {"a", "b"}, {"equiv"}, {"y1", "y2"});
  quenda_manager* m = b.m();
  b.eq("y1", m->Bdd_xor(b.v("a"), b.v("b")));
  b.eq("y2", m->Bdd_and(b.v("a"), b.n("b")));
  b.eq("equiv", m->Bdd_eq(b.v("y1"), b.v("y2")));
  std::unique_ptr<b_automaton> a(b.build({}));
  a->sort();
  Bddexpressionwood* w = a->wood_associee();
  // The expressions are copied by value before the evaluation, so the comparison at the end sees a
  // change made in place to the forest.
  std::vector<Bddexpression> before;
  for (int k = 0; k < w->exp_number(); ++k) before.push_back(*w->exp(k));

  successors r = evaluate(*a, a->bdd_etat_init());
  // The differing inputs may be spread over several cases, so their conditions are joined before
  // comparing. With a = 0 and b = 1, y1 is 1 and y2 is 0, so equiv is 0; with a = 1 and b = 0 both
  // are 1.
  bdd differing = m->Bdd_zero();
  for (int j = 0; j < r.count; ++j)
    if (r.outputs[j] == b.n("equiv")) differing = m->Bdd_or(differing, r.conditions[j]);
  EXPECT_EQ(differing, m->Bdd_and(b.n("a"), b.v("b")));
  EXPECT_EQ(r.conditions[0], m->Bdd_and(b.v("a"), b.n("b")));  // the implicant's side comes first
  expect_exact(*a, {});

  // The automaton's own forest and its sharing flag are as they were.
  EXPECT_EQ(w->common_bdd_manager, 0);
  ASSERT_EQ(w->exp_number(), static_cast<int>(before.size()));
  for (int k = 0; k < w->exp_number(); ++k) {
    EXPECT_EQ(w->exp(k)->bdd_exp, before[k].bdd_exp);
    EXPECT_EQ(w->exp(k)->getUserType(), before[k].getUserType());
  }
}

TEST(BAutomatonEvaluation, EveryStateOfASequentialCircuitIsExact) {
  // Two registers, four inputs, locals reading locals: wide implicants.
  automaton_builder b({"p", "q"}, {"np", "nq"}, {"a", "b", "c", "d"}, {"o1", "o2", "o3"}, {"t", "u", "w"});
  quenda_manager* m = b.m();
  auto AND = [&](const bdd& x, const bdd& y) { return m->Bdd_and(x, y); };
  auto OR = [&](const bdd& x, const bdd& y) { return m->Bdd_or(x, y); };
  b.eq("t", AND(AND(b.v("a"), b.n("b")), b.v("c")));
  b.eq("u", OR(m->Bdd_xor(b.v("t"), b.v("d")), AND(b.v("p"), b.v("b"))));
  b.eq("w", m->Bdd_ite(b.v("q"), b.v("u"), AND(b.v("c"), b.v("d"))));
  b.eq("np", m->Bdd_xor(b.v("w"), b.v("p")));
  b.eq("nq", OR(b.v("t"), AND(b.n("q"), b.v("a"))));
  b.eq("o1", m->Bdd_eq(b.v("u"), b.v("w")));
  b.eq("o2", AND(b.v("t"), b.v("q")));
  std::unique_ptr<b_automaton> a(b.build({0, 1}));  // o3 has no equation
  a->sort();
  // Every state is checked, not just those reachable from the initial 0, 1. In that state, a = 1,
  // b = 0, c = 1, d = 0 gives t = 1, u = 1 and w = u = 1, hence np = 1, nq = 1, o1 = 1 and o2 = 1.
  for (const std::vector<int>& state : {std::vector<int>{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << "state " << state[0] << state[1]);
    expect_exact(*a, state);
  }
}

TEST(BAutomatonEvaluation, StopsAtTheCallersCapacity) {
  automaton_builder b({"x"}, {"nx"}, {"a", "c"}, {}, {});
  b.eq("nx", b.m()->Bdd_xor(b.v("a"), b.v("c")));
  std::unique_ptr<b_automaton> a(b.build({0}));
  a->sort();
  successors r = evaluate(*a, a->bdd_etat_init(), 2);
  // A result of capacity + 1 tells the caller that the enumeration was cut short. A capacity of
  // exactly four, as below, holds all the cases and returns 4, so a full array is not mistaken for
  // a stop.
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.conditions[2], bdd());  // nothing written past the capacity
  EXPECT_EQ(a->wood_associee()->common_bdd_manager, 0);
  EXPECT_EQ(evaluate(*a, a->bdd_etat_init(), 4).count, 4);  // a c, a !c, !a c, !a !c
}

// Random circuits: the table walk and the computation on forest copies give
// the same cases in the same order, with the same messages.
TEST(BAutomatonEvaluation, TableWalkMatchesForestCopies) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const int locals = 24;
    std::list<std::string> local_names;
    for (int k = 0; k < locals; ++k) local_names.push_back("l" + std::to_string(k));
    automaton_builder b({"p", "q", "r"}, {"np", "nq", "nr"}, {"a", "b", "c", "d"}, {"o1", "o2", "o3"},
                        local_names);
    quenda_manager* m = b.m();
    // The generator only shifts and xors its state, so a state of 0 would stay 0 for good; the
    // product is nonzero for the seeds used here. Fixed seeds let a failing circuit be produced
    // again.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL;
    auto next = [&](unsigned bound) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      return static_cast<unsigned>(x % bound);
    };
    std::vector<bdd> signals;
    for (const char* name : {"p", "q", "r", "a", "b", "c", "d"}) signals.push_back(b.v(name));
    auto pick = [&] { return signals[next(static_cast<unsigned>(signals.size()))]; };
    auto random_function = [&]() -> bdd {
      switch (next(6)) {
        case 0: return m->Bdd_and(pick(), m->Bdd_not(pick()));
        case 1: return m->Bdd_or(pick(), m->Bdd_and(pick(), pick()));
        case 2: return m->Bdd_xor(pick(), pick());
        case 3: return m->Bdd_ite(pick(), pick(), m->Bdd_xor(pick(), pick()));
        case 4: return next(2) ? m->Bdd_one() : m->Bdd_zero();
        default: return m->Bdd_eq(pick(), pick());
      }
    };
    // A local becomes a possible operand only after its own equation is entered. It can therefore
    // read the registers, the inputs and earlier locals, but not itself or a later one, which
    // keeps every random circuit free of loops.
    for (const std::string& name : local_names) {
      b.eq(name, random_function());
      signals.push_back(b.v(name));
    }
    // The output o3 is left without an equation, so each random circuit also covers an output that
    // must not appear in the products.
    for (const char* name : {"np", "nq", "nr", "o1", "o2"}) b.eq(name, random_function());
    std::unique_ptr<b_automaton> a(b.build({0, 1, 0}));
    a->sort();

    std::vector<bdd> states;
    // Bit 0 of k is p, bit 1 is q and bit 2 is r: state 5 has p = 1, q = 0, r = 1. The bytes
    // announced to the kept walk further down use the same order.
    for (int k = 0; k < 8; ++k)
      states.push_back(m->Bdd_and(m->Bdd_and(k & 1 ? b.v("p") : b.n("p"), k & 2 ? b.v("q") : b.n("q")),
                                  k & 4 ? b.v("r") : b.n("r")));
    states.push_back(b.v("q"));  // registers left free
    states.push_back(m->Bdd_or(b.v("p"), b.v("q")));  // not a product: by copies
    // A full state comes again after the free and the non-product ones, so the kept walk must
    // return to a single state after handling the others.
    states.push_back(states[5]);
    // One walk kept over all the states, each first cut short by a capacity
    // of one case: it must come back to the forest's right sides every time,
    // and forget the nodes freed between two states. The single states are
    // announced with their bits; the others get the bits of state 3, which
    // the walk must ignore since they are not theirs.
    std::unique_ptr<successor_walk> kept = a->new_successor_walk();
    for (std::size_t k = 0; k < states.size(); ++k) {
      const bdd& state = states[k];
      m->Bdd_reclaim_unreferenced();
      std::vector<bdd> c1(1024), n1(1024), o1(1024), c2(1024), n2(1024), o2(1024);
      std::vector<bdd> c3(1024), n3(1024), o3(1024);
      testing::internal::CaptureStderr();
      const int fast = a->evaluation_etats_suivants(state, c1.data(), n1.data(), o1.data());
      const std::string fast_err = testing::internal::GetCapturedStderr();
      testing::internal::CaptureStderr();
      const int cut = a->evaluation_etats_suivants(*kept, state, c3.data(), n3.data(), o3.data(), 1);
      // The messages of the cut run are dropped, since a run that stops early need not print what
      // a full one does. The capture only keeps them out of the test's output.
      testing::internal::GetCapturedStderr();
      if (k < 8)
        kept->expect_single_state(state, std::string(1, static_cast<char>(k)));
      else
        kept->expect_single_state(states[3], std::string(1, '\3'));
      testing::internal::CaptureStderr();
      const int reused = a->evaluation_etats_suivants(*kept, state, c3.data(), n3.data(), o3.data(), 1024);
      EXPECT_EQ(fast_err, testing::internal::GetCapturedStderr());
      testing::internal::CaptureStderr();
      const int copies = a->evaluation_etats_suivants_by_copies(state, c2.data(), n2.data(), o2.data());
      EXPECT_EQ(fast_err, testing::internal::GetCapturedStderr());
      // The counts must agree before the cases are compared by index, so these stop the test at
      // once. The computation on copies is the reference for both the fresh walk and the kept one.
      ASSERT_EQ(fast, copies);
      ASSERT_EQ(reused, copies);
      // With room for one case, a state that has more returns 2, one above the capacity, while a
      // state with a single case returns 1 as usual.
      EXPECT_EQ(cut, copies > 1 ? 2 : copies);
      for (int j = 0; j < fast; ++j) {
        EXPECT_EQ(c1[j], c2[j]) << "case " << j;
        EXPECT_EQ(n1[j], n2[j]) << "case " << j;
        EXPECT_EQ(o1[j], o2[j]) << "case " << j;
        EXPECT_EQ(c3[j], c2[j]) << "case " << j;
        EXPECT_EQ(n3[j], n2[j]) << "case " << j;
        EXPECT_EQ(o3[j], o2[j]) << "case " << j;
      }
    }
    // Agreement between the walks would not show an error they share, so state 5 of each circuit
    // is also checked against the direct evaluation of its equations.
    expect_exact(*a, {1, 0, 1});
  }
}

}  // namespace
