#include "automaton/b_automaton.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "automaton/automaton_messages.h"
#include "expr/Bddexpressionwood.h"
#include "tests/automaton/automaton_fixture.h"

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
  EXPECT_EQ(a->bdd_etat_init(), m->Bdd_and(m->Bdd_and(b.v("x0"), b.n("x1")), b.n("x2")));
  const std::vector<std::pair<int, int>> rows = {{0, 1}, {1, 0}, {2, 2}, {3, 2}, {-1, 2}};
  for (const auto& row : rows) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(a->valeur_initiale_state_var(row.first), row.second) << row.first;
    const bool out_of_range = row.first < 0 || row.first >= 3;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              out_of_range ? std::string(msg::kInitialValueRange) + "\n" : "")
        << row.first;
  }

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
  for (const bdd& f : {m->Bdd_one(), m->Bdd_zero(), b.v("e"), b.n("e"), mux, parity})
    EXPECT_EQ(a->bdd_isomorphe(m, f, identity), f);
  EXPECT_EQ(a->bdd_isomorphe(m, bdd(), identity), bdd());

  // Target with the variables in reverse order, plus one unused variable.
  quenda_manager target;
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

TEST(BAutomaton, SortDatesTheForestAndReportsLoops) {
  // t = a b, u = not t, o = u + a: levels 0..3 plus the inputs at 3.
  automaton_builder acyclic({}, {}, {"a", "b"}, {"o"}, {"t", "u"});
  acyclic.eq("t", acyclic.m()->Bdd_and(acyclic.v("a"), acyclic.v("b")));
  acyclic.eq("u", acyclic.n("t"));
  acyclic.eq("o", acyclic.m()->Bdd_or(acyclic.v("u"), acyclic.v("a")));
  std::unique_ptr<b_automaton> a(acyclic.build({}));
  EXPECT_TRUE(a->sort().empty());
  EXPECT_EQ(a->nb_levels(), 4);
  EXPECT_EQ(a->wood_associee()->latest_sort(), (std::list<long>{3, 4, 2}));

  automaton_builder cyclic({}, {}, {"a"}, {"o"}, {"x", "y"});
  cyclic.eq("x", cyclic.v("y"));
  cyclic.eq("y", cyclic.v("x"));
  cyclic.eq("o", cyclic.v("a"));
  std::unique_ptr<b_automaton> c(cyclic.build({}));
  EXPECT_EQ(c->sort(), (std::list<long>{2, 3}));
}

// ---- composition

TEST(BAutomatonConnector, TextFormAndUnsetFields) {
  std::ostringstream os;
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

  const std::vector<std::string> by_index = {"a_q", "b_q", "a_qa", "b_qb", "x", "z", "b_i", "a_o", "b_t"};
  ASSERT_EQ(m->var_count, static_cast<long>(by_index.size()));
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
  EXPECT_EQ(r->wood_associee()->Exp_table()[m->Index_var_by_name("b_t")]->bdd_exp, m->Bdd_var_by_index(4));
}

TEST(BAutomatonCompositionDeathTest, ConnectorsOutsideTheComponentsEndTheRun) {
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
  auto same_names = [] {
    composition_fixture fx;
    const b_automaton* parts[2] = {fx.a.get(), fx.a.get()};
    const std::string names[2] = {"a", "a"};
    b_automaton r(2, parts, names, 0, nullptr);
  };
  EXPECT_EXIT(same_names(),
      testing::ExitedWithCode(1), "automaton name used twice: a");
}

}  // namespace
