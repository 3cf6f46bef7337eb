/*
 * Exercises the BDD manager on functions of a few variables and pins down its results, node
 * numbering, printed texts and error behaviour. Equal functions share one node, so many checks
 * build the expected function a second way and compare the handles, while next_global_id shows
 * whether a call made a new node. The order in which variables are created fixes their index and
 * global id, and the literal numbers in the expectations follow from it. Checks on nodes, marks
 * and tables go through internals(). Errors come in two kinds: some write to stderr and return a
 * fallback, read here through stderr_of, and others end the process with status 1 and run as death
 * tests.
 */
#include "bdd/quenda_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/quenda_manager_internal.h"
#include "tests/bdd/bdd_test_support.h"

namespace {

using bddtest::rx;

// Strategy 1, the default, prints a prime irredundant sum; strategy 0 prints one product for each
// path of the graph that leads to 1.
std::string sop_eq(quenda_manager& m, const bdd& f, int strategy = 1) {
  std::ostringstream os;
  m.Print_sop(" + ", " * ", "!", "", os, f, strategy);
  return os.str();
}

// The same sum with word operators. The separators carry their own spaces, since the printer puts
// nothing else between the parts.
std::string sop_path(quenda_manager& m, const bdd& f) {
  std::ostringstream os;
  m.Print_sop(" or ", " and ", "not ", "", os, f, 1);
  return os.str();
}

// Runs the action with stderr redirected and returns what it wrote. The action has to return
// normally, or the capture stays open, and it must not call stderr_of itself, because gtest allows
// one stderr capture at a time.
std::string stderr_of(const std::function<void()>& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// Variables x, y, z, w in that order.
struct Xyzw : testing::Test {
  // Declared before the handles: members are initialised in declaration order, so m exists when x
  // is made, and they are destroyed in reverse, so the handles let go of their nodes before the
  // manager goes.
  quenda_manager m;
  bdd x = m.New_var_last("x");
  bdd y = m.New_var_last("y");
  bdd z = m.New_var_last("z");
  bdd w = m.New_var_last("w");
  bdd And(const bdd& f, const bdd& g) { return m.Bdd_and(f, g); }
  bdd Or(const bdd& f, const bdd& g) { return m.Bdd_or(f, g); }
  bdd Not(const bdd& f) { return m.Bdd_not(f); }
  // Keeps the cubes in the order Bdd_sop lists them, so the expectations fix that order as well as
  // the set of products.
  std::vector<std::string> list_texts(const bdd& f, int strategy) {
    std::list<bdd> cubes;
    m.Bdd_sop(f, cubes, strategy);
    std::vector<std::string> out;
    for (const bdd& c : cubes)
      out.push_back(m.Print_product_to_String_pref_suff(" * ", "!", "", c, "", ""));
    return out;
  }
};

// Follows two variables and their conjunction down to ids, links, signatures and reference counts.
// Global ids start at 2 for variables because the terminal node holds 1.
TEST(QuendaManager, WorkedExampleGlobalIdsAndSignatures) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  EXPECT_EQ(a.node()->global_id, 2);
  EXPECT_EQ(b.node()->global_id, 3);
  // The three signatures here fit var_id * 2^41 + global id of the then node * 2^21 + 2. For a
  // that is 0 + 2097152 + 2, for b 2^41 is added, and for the conjunction, whose then node is 3,
  // it is 3 * 2097152 + 2 = 6291458. The final 2 is common to them, as they share the else child
  // and its inverse link.
  EXPECT_EQ(a.node()->signature(), 2097154);
  EXPECT_EQ(b.node()->signature(), 2199025352706);
  long before = m.next_global_id();
  bdd f = m.Bdd_and(a, b);
  // One node is enough: its then branch is the existing node of b, and its else branch is constant
  // 0, kept as the terminal behind an inverse link.
  EXPECT_EQ(m.next_global_id(), before + 1);
  EXPECT_EQ(f.link_type(), 1);
  EXPECT_EQ(f.node()->global_id, 4);
  EXPECT_EQ(f.node()->var_id, 0);
  EXPECT_EQ(f.node()->then_node, b.node());
  EXPECT_EQ(f.node()->else_node, m.internals().one_node);
  EXPECT_EQ(f.node()->else_link_type, -1);
  EXPECT_EQ(f.node()->signature(), 6291458);
  // Asking again finds the stored node, so no global id is used up.
  EXPECT_EQ(m.Bdd_and(a, b), f);
  EXPECT_EQ(m.next_global_id(), before + 1);
  bddtest::check_store(m, {&a, &b, &f});

  // The map is listed by ascending signature, which puts node 4 before the older node 3. The 4
  // global references are the counts shown in the map, 1 + 1 + 2; node 3 has two, its handle b and
  // its parent, node 4. The terminal's own count is not part of the sum.
  const char* expected =
      "BDD MANAGER statistics:\n"
      "memory adress: @ Version: 4.7\n"
      "bdd constant number: 1\n"
      "-: 1 --> -1\n"
      "bdd variables number: 2\n"
      "Index (Id): name --> signature\n"
      "0(0): a --> 2097154\n"
      "1(1): b --> 2199025352706\n"
      "\n"
      "Map:\n"
      "global id: sign = var_index then_node else_node else_link_type (refs number)\n"
      "2: 2097154 = 0 1 1 inverse (1)\n"
      "a (node: 2,index: 0)\n"
      "-------------------------------------------\n"
      "4: 6291458 = 0 3 1 inverse (1)\n"
      "if a (node: 4,index: 0)\n"
      "  b (node: 3,index: 1)\n"
      "else (not a)\n"
      "  not(\n"
      "      1 (node: 1,index: -1)\n"
      "     )\n"
      "-------------------------------------------\n"
      "3: 2199025352706 = 1 1 1 inverse (2)\n"
      "b (node: 3,index: 1)\n"
      "-------------------------------------------\n"
      "Finaly:\n"
      "Map Nodes number: 3 --> useless: 0\n"
      "Global references number: 4\n"
      "number of garbage collector calls: 0\n"
      "----------------------------------------------\n";
  EXPECT_EQ(bddtest::stats_text(m), expected);
}

TEST(QuendaManager, FreshManagerAndVariables) {
  quenda_manager m;
  EXPECT_EQ(m.var_count(), 0);
  EXPECT_EQ(m.internals().var_capacity, 16);
  // Index -1 stands for the constant, not for an error; the first invalid index below it is -2.
  EXPECT_EQ(m.Bdd_var_by_index(-1), m.Bdd_one());
  EXPECT_EQ(m.Bdd_version(), "4.7");
  EXPECT_EQ(bddtest::stats_text(m),
            "BDD MANAGER statistics:\n"
            "memory adress: @ Version: 4.7\n"
            "bdd constant number: 1\n"
            "-: 1 --> -1\n"
            "bdd variables number: 0\n"
            "\n"
            "Map:\n"
            "global id: sign = var_index then_node else_node else_link_type (refs number)\n"
            "Finaly:\n"
            "Map Nodes number: 0 --> useless: 0\n"
            "Global references number: 0\n"
            "number of garbage collector calls: 0\n"
            "----------------------------------------------\n");

  std::vector<bdd> vars;
  // Seventeen variables are one more than the initial capacity of 16, so the last one makes the
  // arrays grow to 32. The loop further down then shows that names, lookups and nodes made before
  // the growth still agree.
  for (int i = 0; i < 17; ++i) vars.push_back(m.New_var_last("v" + std::to_string(i)));
  EXPECT_EQ(m.internals().var_capacity, 32);
  EXPECT_EQ(m.New_var_last("v3"), vars[3]);  // existing name: same variable
  EXPECT_EQ(m.var_count(), 17);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(m.Name_var_by_index(i), "v" + std::to_string(i));
    EXPECT_EQ(m.Bdd_var_by_name("v" + std::to_string(i)), vars[i]);
    EXPECT_EQ(m.Index_var_by_name("v" + std::to_string(i)), i);
    EXPECT_EQ(vars[i].node()->global_id, i + 2);
  }
  bdd unnamed = m.New_var_last("");  // any string is a name
  EXPECT_EQ(m.Bdd_var_by_name(""), unnamed);
  // An unknown name gives constant 0 as a function but -1 as an index. Since -1 is also the index
  // of the constant, callers have to tell the two cases apart themselves.
  EXPECT_EQ(m.Bdd_var_by_name("nope"), m.Bdd_zero());
  EXPECT_EQ(m.Index_var_by_name("nope"), -1);
}

// An unlisted variable is a variable of its own that prints under its name;
// lookups by that name keep finding the listed one, and a later
// New_var_last of the name still returns the listed one.
TEST(QuendaManager, UnlistedVariablesPrintAlikeButAreNeverLookedUp) {
  quenda_manager m;
  bdd listed = m.New_var_last("x");
  bdd unlisted = m.New_unlisted_var_last("x");
  bdd alone = m.New_unlisted_var_last("u");
  EXPECT_EQ(m.var_count(), 3);
  EXPECT_NE(unlisted, listed);
  // The unlisted variable takes the next index like any other; what it lacks is an entry for
  // lookup by name.
  EXPECT_EQ(m.Index_var_by_bdd(unlisted), 1);
  EXPECT_EQ(m.Name_var_by_index(1), "x");
  EXPECT_EQ(m.Name_var_by_bdd(alone), "u");
  EXPECT_EQ(m.Bdd_var_by_name("x"), listed);
  EXPECT_EQ(m.Index_var_by_name("u"), -1);
  EXPECT_EQ(m.New_var_last("x"), listed);
  // Until now u has named an unlisted variable alone, so New_var_last finds nothing under it and
  // makes a fourth variable, at index 3, instead of returning index 2.
  bdd named_later = m.New_var_last("u");
  EXPECT_EQ(m.Index_var_by_bdd(named_later), 3);
  EXPECT_EQ(m.Bdd_var_by_name("u"), named_later);
  // Two different variables share the printed name, so this product is satisfiable and does not
  // collapse to 0, whatever its text suggests.
  EXPECT_EQ(m.Print_product_to_String_pref_suff(" * ", "!", "", m.Bdd_and(listed, m.Bdd_not(unlisted)),
                                               "", ""),
            "x * !x");
  // The copy of a manager keeps the variables and which of them are listed.
  quenda_manager copy(&m);
  EXPECT_EQ(copy.Name_var_by_index(1), "x");
  EXPECT_EQ(copy.Index_var_by_name("x"), 0);
  // Index 3 rather than 2 shows that the copy took over which variable is listed, and did not
  // enter each name again as it came.
  EXPECT_EQ(copy.Index_var_by_name("u"), 3);
}

// Errors the manager survives: each call writes one message and returns a fallback. The fallback
// differs from method to method, so a caller has to know which one to test for.
TEST(QuendaManager, LookupDiagnostics) {
  quenda_manager m, other;
  bdd a = m.New_var_last("a");
  bdd o = other.New_var_last("o");
  bdd r;
  // With one variable the valid id is 0. Bdd_var_by_id falls back to constant 0, while
  // Bdd_var_by_index below falls back to an empty handle.
  EXPECT_EQ(stderr_of([&] { r = m.Bdd_var_by_id(1); }),
            "calling quenda_manager::Bdd_var_by_id() with id= 1 :out of range!\n");
  EXPECT_EQ(r, m.Bdd_zero());
  EXPECT_EQ(stderr_of([&] { r = m.Bdd_var_by_index(-2); }),
            "calling quenda_manager::Bdd_var_by_index() with index= -2 :out of range!\n");
  EXPECT_EQ(r, bdd());
  long v = 0;
  // A handle of another manager gives -3, which stays distinct from the -1 that a constant gives.
  EXPECT_EQ(stderr_of([&] { v = m.Bdd_if_id(o); }),
            "Error in quenda_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!\n");
  EXPECT_EQ(v, -3);
  EXPECT_EQ(stderr_of([&] { v = m.Index_var_by_bdd(o); }),
            "Error in quenda_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n");
  EXPECT_EQ(v, -3);
  // The sign of the handle plays no part: the index belongs to the root node, which a function
  // shares with its complement.
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_not(a)), 0);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_one()), -1);
  EXPECT_EQ(m.Bdd_if_id(m.Bdd_zero()), -1);
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_zero()), "0");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_one()), "1");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_not(a)), "a");
  std::set<long> s;
  EXPECT_EQ(stderr_of([&] { s = m.set_of_id_depend_on(o); }),
            "Warning: call  quenda_manager::set_of_index_depend_on() with a bad manager\n");
  EXPECT_TRUE(s.empty());
  // v still holds -3 from the check before, so the 0 below was really returned by this call.
  EXPECT_EQ(stderr_of([&] { v = m.Bdd_depends_on(a, o); }),
            "Error in quenda_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
            "initialized!\n");
  EXPECT_EQ(v, 0);
  // Without a node there is nothing to number, so the next free number comes back unchanged.
  EXPECT_EQ(stderr_of([&] { v = m.internals().Bdd_incremental_id(nullptr, 7); }),
            "Warning: call quenda_manager::Bdd_incremental_id() with null reference!\n");
  EXPECT_EQ(v, 7);
}

// Calls the node constructor directly with a variable index, the links and nodes of the two
// children, and out, which receives the sign of the result. It keeps nodes canonical: no then link
// is inverse, and no node has two equal children.
TEST(QuendaManager, FindOrCreateNode) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd_node* one = m.internals().one_node;
  // With the terminal as both children, the links alone decide the result. Links 1 and -1 mean "if
  // a then 1 else 0", which is a itself; the opposite links give the same node with out -1; equal
  // links need no node on a and give the terminal with that sign.
  struct Row {
    int then_link, else_link;
    bdd_node* node;
    int out;
  } rows[] = {{1, -1, a.node(), 1}, {-1, 1, a.node(), -1}, {1, 1, one, 1}, {-1, -1, one, -1}};
  for (const Row& r : rows) {
    // Starts at 1 for each row, so an expected -1 can only come from the call.
    int out = 1;
    EXPECT_EQ(m.internals().Find_or_create_bdd_node(0, r.then_link, r.else_link, one, one, out), r.node);
    EXPECT_EQ(out, r.out);
  }
  int out = 1;
  // For index -1 the result is the terminal, whatever the child nodes are, and here out ends up as
  // the then link, -1.
  EXPECT_EQ(m.internals().Find_or_create_bdd_node(-1, -1, 1, b.node(), one, out), one);
  EXPECT_EQ(out, -1);
  out = 1;
  EXPECT_EQ(m.internals().Find_or_create_bdd_node(-2, 1, 1, b.node(), one, out), nullptr);

  long before = m.next_global_id();
  out = 1;
  // "If a then not b else 1" is not(a and b). It is stored as the node of a and b, with a regular
  // then link and an inverse else link to the terminal, and the negation is handed back through
  // out.
  bdd_node* n1 = m.internals().Find_or_create_bdd_node(0, -1, 1, b.node(), one, out);
  EXPECT_EQ(out, -1);  // complement pushed outward
  EXPECT_EQ(n1->else_link_type, -1);
  out = 1;
  EXPECT_EQ(m.internals().Find_or_create_bdd_node(0, -1, 1, b.node(), one, out), n1);
  EXPECT_EQ(m.next_global_id(), before + 1);
  EXPECT_EQ(b.node()->refs, 2);  // handle + parent

  // A non-null marker that is never dereferenced; it makes the nullptr check below depend on what
  // the call returns.
  bdd_node* bad = reinterpret_cast<bdd_node*>(1);
  // A node's index must be strictly less than the index of each child. The node of b has index 1,
  // so a node at index 1 above it is refused, as then child here and as else child in the next
  // call.
  std::string err = stderr_of([&] {
    out = 1;
    bad = m.internals().Find_or_create_bdd_node(1, 1, 1, b.node(), one, out);
  });
  EXPECT_EQ(err,
            "FATAL ERROR: Bad call of quenda_manager::Find_or_create_bdd_node():\n"
            "  index 1 is not less than  its then node index (1)\n");
  EXPECT_EQ(bad, nullptr);
  err = stderr_of([&] { m.internals().Find_or_create_bdd_node(1, 1, 1, one, b.node(), out); });
  EXPECT_EQ(err,
            "FATAL ERROR: Bad call of quenda_manager::Find_or_create_bdd_node():\n"
            "  index 1 is not less than  its else node index (1)\n");
}

TEST_F(Xyzw, BooleanOperationEdgeCases) {
  long before = m.next_global_id();
  // A function combined with its own complement is settled without making a node, as the unchanged
  // next id shows.
  EXPECT_EQ(And(x, Not(x)), m.Bdd_zero());
  EXPECT_EQ(Or(x, Not(x)), m.Bdd_one());
  EXPECT_EQ(m.next_global_id(), before);
  EXPECT_EQ(m.Bdd_xor(x, x), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_eq(y, y), m.Bdd_one());
  EXPECT_EQ(m.Bdd_equiv(y, y), 1);
  EXPECT_EQ(m.Bdd_imply(m.Bdd_zero(), Or(y, z)), 1);
  // The implication fails for y = 0 and z = 1.
  EXPECT_EQ(m.Bdd_imply(Or(y, z), y), 0);
  EXPECT_EQ(m.Bdds_excl(x, Not(x)), 1);
  EXPECT_EQ(m.Bdds_excl(x, z), 0);

  before = m.next_global_id();
  bdd f = And(y, x);  // one node at the smaller index
  EXPECT_EQ(m.next_global_id(), before + 1);
  EXPECT_EQ(m.Bdd_if_index(f), 0);
  EXPECT_EQ(And(x, y), f);
  EXPECT_EQ(m.next_global_id(), before + 1);

  EXPECT_EQ(m.Bdd_then(f), y);
  EXPECT_EQ(m.Bdd_else(f), m.Bdd_zero());
  // Bdd_if gives the root variable in positive form, also for a complemented function.
  EXPECT_EQ(m.Bdd_if(Not(f)), x);
  // The two integers name the condition by link and index: 1, 1 is the variable y, and -1, -1 is
  // the inverted constant, that is 0, which selects w.
  EXPECT_EQ(m.Bdd_ite(1, 1, z, w), m.Bdd_ite(y, z, w));
  EXPECT_EQ(m.Bdd_ite(-1, -1, z, w), w);  // index -1: the constant

  EXPECT_EQ(m.Bdd_is_var(x), 1);
  EXPECT_EQ(m.Bdd_is_var(Not(x)), 0);
  EXPECT_EQ(m.Bdd_is_negvar(Not(x)), 1);
  EXPECT_EQ(m.Bdd_is_var(f), 0);
  // Without a second argument the question is whether the function is a constant, so 0 passes as
  // well. The second argument narrows it: 0 accepts constant 0, and code 3 does not.
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero()), 1);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 0), 1);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 3), 0);
  EXPECT_EQ(m.Bdd_is_tautology(x), 0);
  // Both constants count as cubes, so a caller that needs at least one literal has to rule them
  // out first.
  EXPECT_EQ(m.Bdd_is_cube(m.Bdd_one()), 1);
  EXPECT_EQ(m.Bdd_is_cube(m.Bdd_zero()), 1);
  EXPECT_EQ(m.Bdd_is_cube(And(Not(x), w)), 1);
  EXPECT_EQ(m.Bdd_is_cube(Or(x, y)), 0);

  EXPECT_EQ(m.Bdd_depends_on(f, y), 1);
  EXPECT_EQ(m.Bdd_depends_on(f, z), 0);
  // Two constants count as dependent on each other, although neither has a variable; a constant
  // does not depend on a real variable.
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_one(), m.Bdd_zero()), 1);
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_one(), z), 0);
  EXPECT_EQ(m.exists_common_variables(f, Or(y, z)), 1);
  EXPECT_EQ(m.exists_common_variables(f, Or(w, z)), 0);
  EXPECT_EQ(m.set_of_index_depend_on(Or(f, w)), (std::set<long>{0, 1, 3}));
  // Filled with 7 so that the comparison shows that the zeros are written too, not just the ones.
  // The array needs one entry per variable of the manager.
  std::vector<int> flags(4, 7);
  m.Present_variables(Or(f, w), flags.data());
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 1}));

  bdd r;
  EXPECT_EQ(stderr_of([&] { r = m.Bdd_if(m.Bdd_one()); }),
            "\ncalling quenda_manager::Bdd_if() with bdd index= -1 :out of range!\n");
  EXPECT_EQ(r, m.Bdd_zero());
}

// f is "if x then y else z". For the assertion x or y further down, the disjoint cubes are x and
// !x * y. Their cofactors of f are y and z, so the expected result is y * z.
TEST_F(Xyzw, RestrictionQuantificationAndComposition) {
  // x1 = x, x2 = y, x3 = z
  bdd f = Or(And(x, y), And(Not(x), z));
  EXPECT_EQ(m.Bdd_cube_reduce(f, And(y, z)), m.Bdd_one());
  // With y true both branches of g become z, so the cofactor must drop the test on x and return
  // the existing node of z.
  bdd g = m.Bdd_ite(x, And(y, z), z);
  long before = m.next_global_id();
  EXPECT_EQ(m.Bdd_cube_reduce(g, y), z);  // not a node on x with equal children
  EXPECT_EQ(m.next_global_id(), before);
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_one()), f);
  EXPECT_EQ(m.Bdd_cube_reduce(m.Bdd_zero(), x), m.Bdd_zero());

  // Quantifying takes the variables of the cube and ignores their signs: x and not x remove the
  // same variable.
  EXPECT_EQ(m.Bdd_exist(And(x, y), x), y);
  EXPECT_EQ(m.Bdd_exist(And(x, y), Not(x)), y);
  // A set of variables that is no cube leaves f as it was, without any message, so a caller cannot
  // see from stderr that nothing was quantified.
  std::string err = stderr_of([&] { EXPECT_EQ(m.Bdd_exist(f, Or(x, y)), f); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(m.Bdd_exist(f, w), f);

  // Non-cube assertion: conjunction of the cofactors by its disjoint cubes.
  EXPECT_EQ(m.Bdd_reduce(f, Or(x, y)), And(y, m.Bdd_cube_reduce(f, And(Not(x), y))));
  EXPECT_EQ(m.Bdd_reduce(f, w), f);  // no common variable

  bdd r;
  // The variable to replace must be given in positive form; a negated one is refused with a
  // warning and constant 0.
  EXPECT_EQ(stderr_of([&] { r = m.Bdd_compose(f, Not(x), w); }),
            "Warning in quenda_manager::Bdd_compose(): second parametre is not a variable!\n");
  EXPECT_EQ(r, m.Bdd_zero());
  EXPECT_EQ(m.Bdd_compose(x, x, Or(z, w)), Or(z, w));
  // w lies below y and z in the order, so it cannot simply take the place of x at the root; the
  // result has to be rebuilt in the right order.
  EXPECT_EQ(m.Bdd_compose(f, x, w), Or(And(w, y), And(Not(w), z)));
  EXPECT_EQ(m.Bdd_compose(m.Bdd_one(), x, w), m.Bdd_one());
}

TEST_F(Xyzw, CubesAndLiteralArrays) {
  std::vector<int> lits(4, 9);
  m.Bdd_to_literals(And(Not(x), w), lits.data());
  // One entry per variable index: 1 for a positive literal, 0 for a negated one, 2 for a variable
  // that is absent.
  EXPECT_EQ(lits, (std::vector<int>{0, 2, 2, 1}));
  m.Bdd_to_literals(m.Bdd_zero(), lits.data());
  EXPECT_EQ(lits, (std::vector<int>{2, 2, 2, 2}));
  // The 5 at index 3 is read like a 2: in this direction a value other than 0 and 1 adds no
  // literal.
  int in[] = {1, 2, 0, 5};
  EXPECT_EQ(m.Literals_to_bdd(in), And(x, Not(z)));
  // For constant 0 there is no satisfying cube, and the result is constant 1, the cube without
  // literals. A caller has to test for 0 beforehand, as the result does not reveal it.
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_zero()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_satisfy(Or(x, y)), x);
  EXPECT_EQ(m.Bdd_satisfy(And(Not(x), Or(y, z))), And(Not(x), y));
  // Starts with 2 for absent, so variables that are off the path read as absent.
  std::vector<int> path(4, 2);
  EXPECT_EQ(m.internals().Bdd_OneSat(m.internals().one_node, -1, path.data()), 0);
  // The node is passed without the sign of its handle, so the sign goes in as the second argument.
  // Node of x or y with -1 means neither is true, hence 0 for both.
  EXPECT_EQ(m.internals().Bdd_OneSat(m.Bdd_not(Or(x, y)).node(), -1, path.data()), 1);
  EXPECT_EQ(path, (std::vector<int>{0, 0, 2, 2}));

  // The warning number tells the shapes apart. In these samples the then child of the root is
  // constant for 1, the else child is constant 1 for 3, and neither is constant for 2.
  std::string err = stderr_of([&] { m.Bdd_to_literals(Or(x, y), lits.data()); });
  EXPECT_EQ(err, "Warning 1: Quenda_manager::Bdd_node_to_literals() not used with a cube ...\n");
  err = stderr_of([&] { m.Bdd_to_literals(Or(Not(x), And(y, z)), lits.data()); });
  EXPECT_EQ(err, "Warning 3: Quenda_manager::Bdd_node_to_literals() not used with a cube ...\n");
  // After the warning the array holds the literals along the then side, x, y and z, so its content
  // is no description of the function.
  EXPECT_EQ(lits, (std::vector<int>{1, 1, 1, 2}));
  err = stderr_of([&] { m.Bdd_to_literals(m.Bdd_xor(x, y), lits.data()); });
  EXPECT_EQ(err, "Warning 2: Quenda_manager::Bdd_node_to_literals() not used with a cube ...\n");
  err = stderr_of([&] { m.internals().Bdd_node_to_literals(1, nullptr, lits.data()); });
  EXPECT_EQ(err, "Warning: quenda_manager::Bdd_node_to_literals() call with a NULL bdd node !\n");
  EXPECT_EQ(lits, (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(Xyzw, ImplicantsAndSumsOfProducts) {
  using V = std::vector<std::string>;
  // Strategy 0 lists disjoint products, one per path, and strategy 1 a prime irredundant cover.
  // For x or y the path through the else branch keeps its !x, and the prime form drops it. For
  // constant 0, strategy 0 leaves the list empty while strategy 1 puts the constant in it.
  struct Row {
    bdd f;
    V strategy0, strategy1;
  } rows[] = {
      {m.Bdd_zero(), {}, {"0"}},
      {m.Bdd_one(), {"1"}, {"1"}},
      {Or(And(x, y), And(x, Not(y))), {"x"}, {"x"}},
      {Or(x, y), {"x", "!x * y"}, {"x", "y"}},
      {Or(Or(And(x, y), And(Not(x), z)), And(y, z)), {"x * y", "!x * z"}, {"x * y", "!x * z"}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(list_texts(r.f, 0), r.strategy0);
    EXPECT_EQ(list_texts(r.f, 1), r.strategy1);
  }
  // Other strategy codes give the prime irredundant form.
  EXPECT_EQ(list_texts(Or(x, And(Not(x), y)), 3), (V{"x", "y"}));
  EXPECT_EQ(m.Bdd_one_implicant(Or(x, And(y, z))), x);
  bdd g = Or(And(Not(x), y), And(x, Or(And(y, z), w)));
  // The result lies on the else side of x although the then side has implicants too, such as x *
  // w.
  EXPECT_EQ(m.Bdd_one_implicant(g), And(Not(x), y));
  // Constant 0 comes back as 0 here, unlike Bdd_satisfy, which answers 1 for it.
  EXPECT_EQ(m.Bdd_one_implicant(m.Bdd_zero()), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_one_implicant(Not(w)), Not(w));
}

// Supports of graphs of hundreds of nodes, some of whose sub-graphs had
// their support asked before, others not.
TEST(QuendaManager, SupportsOfWideGraphs) {
  quenda_manager m;
  constexpr int kPairs = 120;
  std::vector<bdd> x;
  for (int i = 0; i < 2 * kPairs; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  // tails[j]: the pairs from j on, x2i and x2i+1, joined by or; built from
  // the last pair, so each tail is a sub-graph of the one before.
  std::vector<bdd> tails(kPairs + 1, m.Bdd_zero());
  // Going from the last pair to the first adds each new pair above the graph built so far, which
  // therefore stays whole as a sub-graph.
  for (int j = kPairs - 1; j >= 0; --j)
    tails[j] = m.Bdd_or(m.Bdd_and(x[2 * j], x[2 * j + 1]), tails[j + 1]);
  // Half open, so range(200, 240) is 200 to 239.
  auto range = [](long from, long to) {
    std::set<long> s;
    for (long v = from; v < to; ++v) s.insert(v);
    return s;
  };
  EXPECT_EQ(m.set_of_index_depend_on(tails[100]), range(200, 2 * kPairs));
  // This graph contains tails[100], whose support was asked just before, so the walk meets a part
  // already known; tails[0] after it meets both.
  EXPECT_EQ(m.set_of_index_depend_on(tails[kPairs / 2]), range(kPairs, 2 * kPairs));
  EXPECT_EQ(m.set_of_index_depend_on(tails[0]), range(0, 2 * kPairs));
  // The variables were made in order and never moved, so ids and indexes are the same numbers. The
  // complement has the same support.
  EXPECT_EQ(m.set_of_id_depend_on(m.Bdd_not(tails[1])), range(2, 2 * kPairs));
  // Cofactors below the top: their own walks.
  const bdd low = m.Bdd_cube_reduce(tails[0], m.Bdd_not(x[0]));
  // With x0 false the first pair vanishes and the rest is tails[1], which starts at x2.
  EXPECT_EQ(m.set_of_index_depend_on(low), range(2, 2 * kPairs));
  // x199 is the second variable of pair 99, the last one before tails[100]; x200 is the first one
  // inside it.
  EXPECT_EQ(m.exists_common_variables(tails[100], x[199]), 0);
  EXPECT_EQ(m.exists_common_variables(tails[100], x[200]), 1);
  EXPECT_EQ(m.Bdd_depends_on(tails[3], x[5]), 0);
  EXPECT_EQ(m.Bdd_depends_on(tails[3], x[6]), 1);
  std::vector<int> flags(2 * kPairs, 7);
  m.Present_variables(tails[kPairs - 1], flags.data());
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 2);
  EXPECT_EQ(flags[2 * kPairs - 1], 1);
}

// index_depend_on walks small graphs itself and asks the shared supports
// for the others: the same indexes either way, asked before the shared
// supports know a graph or after.
TEST(QuendaManager, IndexDependOnAgreesWithTheSetOfIndexes) {
  for (const bool shared_first : {false, true}) {
    quenda_manager m;
    constexpr int kPairs = 40;
    std::vector<bdd> x;
    for (int i = 0; i < 2 * kPairs; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
    std::vector<bdd> tails(kPairs + 1, m.Bdd_zero());
    for (int j = kPairs - 1; j >= 0; --j)
      tails[j] = m.Bdd_or(m.Bdd_and(x[2 * j], m.Bdd_not(x[2 * j + 1])), tails[j + 1]);
    // Asks for every third tail beforehand, so the loop meets graphs that are known, graphs with
    // known parts and graphs that are new.
    if (shared_first)
      for (int j = 0; j <= kPairs; j += 3) m.set_of_index_depend_on(tails[j]);
    // Reused for each call, so a result that was added to the old content instead of replacing it
    // would fail.
    std::vector<long> got;
    for (int round = 0; round < 2; ++round)
      for (int j = kPairs; j >= 0; --j) {
        // Has to come before set_of_index_depend_on for the same tail, which would make its
        // support known. The first round thus covers the unknown graphs and the second the known
        // ones.
        m.index_depend_on(tails[j], got);
        const std::set<long> want = m.set_of_index_depend_on(tails[j]);
        // The set runs in ascending order, so the vector has to be sorted and free of duplicates
        // as well.
        EXPECT_EQ(got, std::vector<long>(want.begin(), want.end())) << "tail " << j << " round " << round;
      }
    // got still holds the 80 indexes of tails[0], so this also shows that a constant empties the
    // vector.
    m.index_depend_on(m.Bdd_one(), got);
    EXPECT_TRUE(got.empty());
  }
}

TEST(QuendaManager, SumOfProductsTexts) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  bdd f = m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), c);
  // No parentheses are printed, so the reader relies on the product binding tighter than the sum.
  EXPECT_EQ(sop_eq(m, f), "a * !b + c");
  EXPECT_EQ(sop_path(m, f), "a and not b or c");
  EXPECT_EQ(sop_eq(m, m.Bdd_not(f)), "b * !c + !a * !c");
  // The three paths to 1: a and b true need c, a true with b false needs nothing more, and a false
  // needs c.
  EXPECT_EQ(sop_eq(m, f, 0), "a * b * c + a * !b + !a * c");
  EXPECT_EQ(sop_eq(m, m.Bdd_one()), "1");
  EXPECT_EQ(sop_eq(m, m.Bdd_zero()), "0");
  EXPECT_EQ(sop_eq(m, m.Bdd_zero(), 0), "0");
  EXPECT_EQ(sop_eq(m, m.Bdd_not(a)), "!a");
  EXPECT_EQ(sop_path(m, m.Bdd_not(a)), "not a");
  EXPECT_EQ(m.Print_sop_to_String_pref_suff(" + ", " * ", "not(", ")", m.Bdd_or(m.Bdd_not(a), c),
                                            "", "", 1),
            "c + not(a)");
  bdd cube = m.Bdd_and(m.Bdd_not(b), a);
  // The last two arguments wrap the bare name, and the negation goes outside them: ![b], not [!b].
  // The literals follow the variable order, not the order of the operands.
  EXPECT_EQ(m.Print_product_to_String_pref_suff(" * ", "!", "", cube, "[", "]"), "[a] * ![b]");
  // A sum of one product prints no sum separator.
  EXPECT_EQ(m.Print_sop_to_String_pref_suff(" | ", " & ", "~", "", m.Bdd_and(c, cube), "<", ">", 1),
            "<a> & ~<b> & <c>");
}

TEST(QuendaManager, StructureDumps) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  bdd d = m.New_var_last("d");
  bdd g = m.Bdd_and(c, d);
  bdd f = m.Bdd_or(m.Bdd_and(a, m.Bdd_and(b, g)),
                   m.Bdd_and(m.Bdd_not(a), m.Bdd_and(m.Bdd_not(b), g)));
  // Nodes are numbered from 0 as they are first reached: a, b, c, d, the terminal, then the second
  // node on b. The node on c is a child of both b nodes, so its second visit prints only a
  // reference to number 2. Variables and the terminal are short enough to be printed in full
  // again.
  std::ostringstream os;
  m.Print_bdd_structure(os, f);
  EXPECT_EQ(os.str(),
            "if a (node: 0,index: 0)\n"
            "  if b (node: 1,index: 1)\n"
            "    if c (node: 2,index: 2)\n"
            "      d (node: 3,index: 3)\n"
            "    else (not c)\n"
            "      not(\n"
            "          1 (node: 4,index: -1)\n"
            "         )\n"
            "  else (not b)\n"
            "    not(\n"
            "        1 (node: 4,index: -1)\n"
            "       )\n"
            "else (not a)\n"
            "  not(\n"
            "      if b (node: 5,index: 1)\n"
            "        1 (node: 4,index: -1)\n"
            "      else (not b)\n"
            "        not(\n"
            "            already found node: 2\n"
            "           )\n"
            "     )\n");
  // For a complemented handle the whole graph goes inside not( ), indented further, and the
  // numbering starts again at 0.
  std::ostringstream neg;
  m.Print_bdd_structure(neg, m.Bdd_not(m.Bdd_and(a, b)));
  EXPECT_EQ(neg.str(),
            "not(\n"
            "     if a (node: 0,index: 0)\n"
            "       b (node: 1,index: 1)\n"
            "     else (not a)\n"
            "       not(\n"
            "           1 (node: 2,index: -1)\n"
            "          )\n"
            "   )\n");
  std::ostringstream global;
  // This variant prints global ids instead of running numbers and starts at the given indentation,
  // 1. It takes a node, so the sign of the handle does not show. The conjunction is asked for
  // again in the expected text and has to be the same node.
  m.internals().Print_bdd_global_structure_loc(global, 1, m.Bdd_and(g, a).node());
  EXPECT_EQ(global.str(),
            " if a (node: " + std::to_string(m.Bdd_and(g, a).node()->global_id) + ",index: 0)\n" +
            "   if c (node: " + std::to_string(g.node()->global_id) + ",index: 2)\n" +
            "     d (node: 5,index: 3)\n"
            "   else (not c)\n"
            "     not(\n"
            "         1 (node: 1,index: -1)\n"
            "        )\n"
            " else (not a)\n"
            "   not(\n"
            "       1 (node: 1,index: -1)\n"
            "      )\n");
  std::ostringstream chars;
  // A count of zero or below writes nothing, so callers need not check the indentation they
  // compute.
  m.internals().Chars('*', 3, chars);
  m.internals().Chars('-', 0, chars);
  m.internals().Chars('-', -2, chars);
  EXPECT_EQ(chars.str(), "***");

  // Marks and numbering.
  m.internals().Bdd_global_clear_marks();
  // Numbering relies on clear marks, as it skips nodes already marked; that is why they are
  // cleared first. It returns the next free number, 10 + 6 = 16.
  long next = m.internals().Bdd_incremental_id(f.node(), 10);
  EXPECT_EQ(next, 16);  // six distinct nodes, terminal included
  // The root is still marked from the call before, so nothing is numbered and the start value
  // comes back.
  EXPECT_EQ(m.internals().Bdd_incremental_id(f.node(), 30), 30);
  // Clears from f downwards, and the terminal as the lowest node shows that it reaches the bottom.
  m.internals().Bdd_clear_marks(f.node());
  EXPECT_EQ(f.node()->mark, 0);
  EXPECT_EQ(m.internals().one_node->mark, 0);
}

TEST(QuendaManager, CopyingBetweenManagers) {
  quenda_manager empty;
  quenda_manager empty_copy(&empty);
  EXPECT_EQ(empty_copy.var_count(), 0);
  EXPECT_EQ(empty_copy.internals().unique_map.size(), 0u);

  quenda_manager from;
  std::vector<bdd> v;
  for (int i = 0; i < 5; ++i) v.push_back(from.New_var_last("x" + std::to_string(i)));
  bdd f = from.Bdd_or(from.Bdd_and(v[0], v[1]), from.Bdd_and(from.Bdd_not(v[0]), v[2]));
  quenda_manager to(&from);
  EXPECT_EQ(to.var_count(), 5);
  // Five variables at ids 2 to 6 leave 7 as the next one. The nodes of f are not copied with the
  // manager; Bdd_isomorphe brings a function over when asked.
  EXPECT_EQ(to.next_global_id(), 7);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(to.Name_var_by_index(i), from.Name_var_by_index(i));
    EXPECT_EQ(to.Bdd_var_by_id(i).node()->global_id, i + 2);
    EXPECT_EQ(to.Bdd_var_by_id(i).node()->signature(), v[i].node()->signature());
  }
  EXPECT_EQ(Bdd_isomorphe(&to, &from, from.Bdd_one()), to.Bdd_one());
  EXPECT_EQ(Bdd_isomorphe(&to, &from, from.Bdd_zero()), to.Bdd_zero());
  EXPECT_EQ(Bdd_isomorphe(&to, &from, from.Bdd_not(v[3])), to.Bdd_not(to.Bdd_var_by_index(3)));
  bdd copy = Bdd_isomorphe(&to, &from, f);
  bdd x0 = to.Bdd_var_by_index(0), x1 = to.Bdd_var_by_index(1), x2 = to.Bdd_var_by_index(2);
  // The transferred function is the very node the target makes for the same formula, so it was
  // entered in the target's own table.
  EXPECT_EQ(copy, to.Bdd_or(to.Bdd_and(x0, x1), to.Bdd_and(to.Bdd_not(x0), x2)));
  long before = from.next_global_id();
  // Within one manager the transfer returns the function itself and makes no node.
  EXPECT_EQ(Bdd_isomorphe(&from, &from, f), f);
  EXPECT_EQ(from.next_global_id(), before);
  EXPECT_EQ(Bdd_isomorphe(&to, &from, bdd()), bdd());
}

using Action =
    std::function<void(quenda_manager&, const bdd& a, const bdd& b, const bdd& foreign)>;

// Errors that end the process. Each row names the case, the call and a regex for stderr; fixed
// text goes through rx, while addresses, which change from run to run, are matched by patterns.
TEST(QuendaManager, FatalPathsEndWithStatusOne) {
  struct Row {
    const char* name;
    Action action;
    std::string message;
  } rows[] = {
      {"and of an empty handle", [](quenda_manager& m, const bdd& a, const bdd&, const bdd&) { m.Bdd_and(bdd(), a); },
       rx("ERROR: call quenda_manager::Bdd_and() with null reference\nBdd_and(0,") + "0x[0-9a-f]+\\)"},
      {"or of an empty handle", [](quenda_manager& m, const bdd& a, const bdd&, const bdd&) { m.Bdd_or(a, bdd()); },
       rx("ERROR: call quenda_manager::Bdd_or() with null reference")},
      {"then of a constant", [](quenda_manager& m, const bdd&, const bdd&, const bdd&) { m.Bdd_then(m.Bdd_one()); },
       rx("ERROR in Bdd_then(): calling with a tautologic function!")},
      {"else of a constant", [](quenda_manager& m, const bdd&, const bdd&, const bdd&) { m.Bdd_else(m.Bdd_zero()); },
       rx("ERROR in Bdd_else(): calling with a tautologic function!")},
      {"cofactor of an empty handle",
       [](quenda_manager& m, const bdd& a, const bdd&, const bdd&) { m.Bdd_cube_reduce(bdd(), a); },
       rx("Error in Bdd_cube_reduce(): bdd has a Null pointer!")},
      {"cofactor by an empty handle",
       [](quenda_manager& m, const bdd& a, const bdd&, const bdd&) { m.Bdd_cube_reduce(a, bdd()); },
       rx("Error in Bdd_cube_reduce(): assertion has a Null pointer!")},
      {"literals of constant 1",
       [](quenda_manager& m, const bdd&, const bdd&, const bdd&) {
         std::vector<int> l(2);
         m.Bdd_to_literals(m.Bdd_one(), l.data());
       },
       rx("ERROR in  quenda_manager::Bdd_node_to_literals() :\nconstant 1 is not a literal ...")},
      {"one path of no node",
       [](quenda_manager& m, const bdd&, const bdd&, const bdd&) {
         std::vector<int> l(2);
         m.internals().Bdd_OneSat(nullptr, 1, l.data());
       },
       rx("ERROR: call quenda_manager::Bdd_OneSat() with null reference")},
      {"name of another manager's function",
       [](quenda_manager& m, const bdd&, const bdd&, const bdd& foreign) { m.Name_var_by_bdd(foreign); },
       rx("error in quenda_manager::Name_var_by_bdd()\nbdd defined by: adr manager= ") +
           ".*" + rx(", is not correct ...\n(typebdd = 0)")},
      {"implicant of another manager's function",
       [](quenda_manager& m, const bdd&, const bdd&, const bdd& foreign) { m.Bdd_one_implicant(foreign); },
       rx("ERROR in quenda_manager::Bdd_one_implicant():\n   bdd : adr manager= ") + ".*" +
           rx(", is not allocated or associated with a bad BDD manager...")},
      {"sum of products of another manager's function",
       [](quenda_manager& m, const bdd&, const bdd&, const bdd& foreign) {
         std::list<bdd> l;
         m.Bdd_sop(foreign, l, 1);
       },
       rx("ERROR in quenda_manager::Bdd_sop():\n   bdd : adr manager= ") + ".*" +
           rx(", is not allocated or associated with a bad BDD manager...")},
      {"if-then-else on a bad index",
       [](quenda_manager& m, const bdd& a, const bdd& b, const bdd&) { m.Bdd_ite(1, 5, a, b); },
       rx("ERROR: abnormal index in quenda_manager::Bdd_ite()\n"
          "ERROR: call quenda_manager::Bdd_and() with null reference\nBdd_and(0,")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Builds the managers inside the statement under test, so they live in the child process that
    // exits and each row starts from a fresh pair. foreign belongs to the second manager and
    // stands for a handle used with the wrong one.
    auto run = [&r] {
      quenda_manager m, other;
      bdd a = m.New_var_last("a");
      bdd b = m.New_var_last("b");
      bdd foreign = other.New_var_last("f");
      r.action(m, a, b, foreign);
    };
    // The message needs to match only some part of what the child wrote, so a row may give just
    // the beginning of a longer output.
    EXPECT_EXIT(run(), testing::ExitedWithCode(1), r.message);
  }
}

}  // namespace

namespace {

// A result above both operands can only come from a corrupted variable
// order; the check writes the operands, the result and the statistics.
TEST(QuendaManager, InconsistentResultEndsWithDump) {
  auto corrupted_and = [] {
    quenda_manager m;
    bdd a = m.New_var_last("a");
    bdd b = m.New_var_last("b");
    bdd c = m.New_var_last("c");
    m.internals().id_of_index[1] = 0;  // index 1 now names the variable of index 0
    // The result belongs at index 1, but its variable is looked up through the changed entry and
    // comes out as a, at index 0. That is above both operands, 1 and 2, which the check reports.
    m.Bdd_and(b, c);
  };
  // The node numbers run on through the three dumps: b is 0, the terminal 1, c 2, and the result 3
  // with c again as 2. The text after the statistics heading is left open.
  EXPECT_EXIT(corrupted_and(), testing::ExitedWithCode(1),
              rx("INTERNAL ERROR in Bdd_and(): result has an index (0) less than the operands "
                 "(1 ) of x  and (2) of y!\n"
                 "\n\n"
                 "param1= \n"
                 "     b (node: 0,index: 1)\n"
                 "param2=\n"
                 "     c (node: 2,index: 2)\n"
                 "result=\n"
                 "     if a (node: 3,index: 0)\n"
                 "       c (node: 2,index: 2)\n"
                 "     else (not a)\n"
                 "       not(\n"
                 "           1 (node: 1,index: -1)\n"
                 "          )\n"
                 "\n"
                 "BDD MANAGER statistics:\n"));
  auto corrupted_or = [] {
    quenda_manager m;
    bdd a = m.New_var_last("a");
    bdd b = m.New_var_last("b");
    bdd c = m.New_var_last("c");
    m.internals().id_of_index[1] = 0;
    // The first operand is complemented here, so its dump begins with NOT; the expected text stops
    // there, since the rest has the form checked above.
    m.Bdd_or(m.Bdd_not(b), c);
  };
  EXPECT_EXIT(corrupted_or(), testing::ExitedWithCode(1),
              rx("INTERNAL ERROR in Bdd_or(): result has an index (0) less than the operands (1) "
                 "and (2)!\n\n\nparam1= NOT\n"));
}

}  // namespace
