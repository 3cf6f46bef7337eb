// quenda_manager against two references: truth tables on up to 8 variables
// for what every operation computes, and plain recursions without any
// table of computed results (built on Find_or_create_bdd_node alone) for
// which nodes are created, in which order, and with which counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "tests/bdd/bdd_test_support.h"

namespace {

constexpr int kVars = 8;
// One row per assignment: bit i of the row number is the value of the variable at index i, so 8
// variables need 256 rows.
constexpr int kRows = 1 << kVars;
using table = std::bitset<kRows>;

table var_table(int i) {
  table t;
  for (int k = 0; k < kRows; ++k)
    if ((k >> i) & 1) t.set(k);
  return t;
}

// Each row reads the row that has bit i forced to the value, so the result no longer depends on i.
// With i = 1 and value true, row 4 (binary 100) reads row 6 (binary 110).
table cofactor(const table& t, int i, bool value) {
  table out;
  for (int k = 0; k < kRows; ++k) {
    int j = value ? (k | (1 << i)) : (k & ~(1 << i));
    out[k] = t[j];
  }
  return out;
}

bool depends(const table& t, int i) { return cofactor(t, i, false) != cofactor(t, i, true); }

// Literals are coded by variable index: 1 for the variable, 0 for its negation, 2 for absent. With
// every entry 2 the table stays the constant 1.
table cube_table(const std::vector<int>& lits) {
  table t;
  t.set();
  for (int i = 0; i < kVars; ++i) {
    if (lits[i] == 1) t &= var_table(i);
    if (lits[i] == 0) t &= ~var_table(i);
  }
  return t;
}

table restrict_table(table t, const std::vector<int>& lits) {
  for (int i = 0; i < kVars; ++i)
    if (lits[i] != 2) t = cofactor(t, i, lits[i] == 1);
  return t;
}

// First path to 1 with the then branch tried first; all 2 for constant 0.
std::vector<int> first_path(table t) {
  std::vector<int> lits(kVars, 2);
  // Constant 1 gives all 2 as well, because the loop below does not run, so a caller has to tell
  // the two constants apart itself.
  if (t.none()) return lits;
  while (!t.all()) {
    // A table that is not constant depends on some variable, so this search ends within range. The
    // lowest such index is the variable a diagram in index order has at its root.
    int i = 0;
    while (!depends(t, i)) ++i;
    table hi = cofactor(t, i, true);
    if (hi.any()) {
      lits[i] = 1;
      t = hi;
    } else {
      // The then cofactor is 0 and the table is not, so the else cofactor has a row set and the
      // path can still reach 1. For (not v0) and v1 the first turn sets lits[0] = 0 and leaves v1,
      // the second sets lits[1] = 1 and leaves the constant 1.
      lits[i] = 0;
      t = cofactor(t, i, false);
    }
  }
  return lits;
}

// The first path of a cube names all its literals, so rebuilding from it gives the table back; for
// v0 or v1 the path gives v0 alone and the test fails. Constant 0 counts as a cube and is tested
// first because its path would rebuild to 1.
bool is_cube_table(const table& t) { return t.none() || t == cube_table(first_path(t)); }

// The expected value of Bdd_reduce. A constant c shares no variable with f and leaves it
// unchanged, so the two lower cases never see c = 0.
table reduce_table(const table& f, const table& c) {
  bool common = false;
  for (int i = 0; i < kVars; ++i) common = common || (depends(f, i) && depends(c, i));
  if (!common) return f;
  if (is_cube_table(c)) return restrict_table(f, first_path(c));
  table result;
  result.set();
  table rest = c;
  // The first path's cube lies wholly inside rest, so each turn removes at least one row and the
  // loop ends. With f = v1 and c = v0 or v1, the cubes are v0 and then (not v0) and v1; the
  // cofactors are v1 and 1, and their product is v1.
  while (rest.any()) {
    std::vector<int> s = first_path(rest);
    result &= restrict_table(f, s);
    rest &= ~cube_table(s);
  }
  return result;
}

// Fixture that keeps a function twice, as a handle in pool[i] and as a truth table in tables[i].
// The two vectors must grow together, since tests pick one index for both. The fixed seed repeats
// the same sequence on each run.
struct Reference : testing::Test {
  quenda_manager m;
  // These are second handles on the nodes of the first kVars pool entries, so a reference count
  // check has to list both vectors.
  std::vector<bdd> vars;
  std::vector<bdd> pool;  // every handle the test keeps
  std::vector<table> tables;
  std::mt19937 rng{20261213};

  void SetUp() override {
    for (int i = 0; i < kVars; ++i) {
      vars.push_back(m.New_var_last("v" + std::to_string(i)));
      pool.push_back(vars.back());
      tables.push_back(var_table(i));
    }
  }

  // Evaluates the diagram row by row by walking from the root to the terminal, without calling any
  // operation of the manager under test.
  table of(const bdd& f) {
    table t;
    for (int k = 0; k < kRows; ++k) {
      const bdd_node* n = f.node();
      int link = f.link_type();
      while (n->var_id != -1) {
        // Nodes store a variable's id while rows are numbered by index, hence the mapping.
        if ((k >> m.internals().index_of_id[n->var_id]) & 1) {
          n = n->then_node;
        } else {
          // A complement can sit on the handle and on else edges, and then edges carry none. Two
          // complements on one path cancel, as -1 * -1 = 1, and a final link of 1 means the row is
          // true.
          link *= n->else_link_type;
          n = n->else_node;
        }
      }
      t[k] = link == 1;
    }
    return t;
  }

  int pick() { return std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng); }

  std::vector<int> random_lits(int density) {
    std::vector<int> lits(kVars, 2);
    for (int i = 0; i < kVars; ++i) {
      int r = std::uniform_int_distribution<int>(0, 9)(rng);
      // Density is the number of tenths of the variables that get a literal on average. A density
      // of 3 accepts r = 0, 1 or 2: the even ones become negative literals and 1 a positive one.
      if (r < density) lits[i] = r & 1;
    }
    return lits;
  }

  // Grows the pool by random conjunctions, disjunctions, exclusive ors,
  // negations and if-then-elses, checking each result on the way.
  void grow(int count) {
    for (int step = 0; step < count; ++step) {
      int i = pick(), j = pick(), k = pick();
      const bdd f = pool[i], g = pool[j], h = pool[k];
      const table tf = tables[i], tg = tables[j], th = tables[k];
      bdd r;
      table expected;
      switch (step % 5) {
        case 0: r = m.Bdd_and(f, g); expected = tf & tg; break;
        case 1: r = m.Bdd_or(f, m.Bdd_not(g)); expected = tf | ~tg; break;
        case 2: r = m.Bdd_xor(f, g); expected = tf ^ tg; break;
        case 3: r = m.Bdd_ite(f, g, h); expected = (tf & tg) | (~tf & th); break;
        default: r = m.Bdd_xnor(f, g); expected = ~(tf ^ tg); break;
      }
      // A failed assertion returns from grow before either vector is extended, which keeps pool
      // and tables in step. It does not stop the calling test.
      ASSERT_EQ(of(r), expected) << "step " << step;
      pool.push_back(r);
      tables.push_back(expected);
    }
  }
};

// Grows a pool of checked functions, then in each round picks three of them and compares the
// operations with bit operations on their tables. Results of a round are not added to the pool,
// but the nodes and computed results they leave in the manager are there for later rounds.
TEST_F(Reference, EveryOperationAgainstTruthTables) {
  grow(300);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int i = pick(), j = pick(), k = pick();
    const bdd f = pool[i], g = pool[j], h = pool[k];
    const table tf = tables[i], tg = tables[j], th = tables[k];
    int v = std::uniform_int_distribution<int>(0, kVars - 1)(rng);
    const bdd x = vars[v];

    // Binary operations, tests and equality of handles.
    EXPECT_EQ(of(m.Bdd_and(f, g)), tf & tg);
    EXPECT_EQ(of(m.Bdd_or(f, g)), tf | tg);
    EXPECT_EQ(of(m.Bdd_xor(f, g)), tf ^ tg);
    EXPECT_EQ(of(m.Bdd_eq(f, g)), ~(tf ^ tg));
    EXPECT_EQ(of(m.Bdd_ite(f, g, h)), (tf & tg) | (~tf & th));
    EXPECT_EQ(m.Bdd_equiv(f, g), int(tf == tg));
    // Handles of one manager are equal exactly when the functions are, which is what a canonical
    // store promises.
    EXPECT_EQ(f == g, tf == tg);
    EXPECT_EQ(m.Bdd_imply(f, g), int((tf & ~tg).none()));
    EXPECT_EQ(m.Bdds_excl(f, g), int((tf & tg).none()));
    EXPECT_EQ(m.Bdd_depends_on(f, x), int(depends(tf, v)));
    // Supports are asked of the pool in random order, so that a walk meets
    // nodes whose support was asked before.
    std::set<long> support_f, support_g;
    for (int q = 0; q < kVars; ++q) {
      if (depends(tf, q)) support_f.insert(q);
      if (depends(tg, q)) support_g.insert(q);
    }
    EXPECT_EQ(m.set_of_index_depend_on(f), support_f);
    // This compares ids with indexes, which works because the fixture appends the variables in
    // order and never reorders them.
    EXPECT_EQ(m.set_of_id_depend_on(g), support_g);
    const bool common = std::any_of(support_f.begin(), support_f.end(),
                                    [&](long q) { return support_g.count(q) != 0; });
    EXPECT_EQ(m.exists_common_variables(f, g), int(common));
    EXPECT_EQ(m.Bdd_is_tautology(f), int(tf.none() || tf.all()));

    // Quantification, composition, cofactors and restriction.
    EXPECT_EQ(of(m.Bdd_exist(f, x)), cofactor(tf, v, false) | cofactor(tf, v, true));
    // The sign of the literal must not matter when quantifying.
    EXPECT_EQ(of(m.Bdd_exist(f, m.Bdd_not(x))), cofactor(tf, v, false) | cofactor(tf, v, true));
    EXPECT_EQ(of(m.Bdd_compose(f, x, g)), (tg & cofactor(tf, v, true)) | (~tg & cofactor(tf, v, false)));
    std::vector<int> lits = random_lits(3 + round % 6);
    // Densities run from 3 to 8, so both sparse and nearly full cubes occur.
    const bdd cube = m.Literals_to_bdd(lits.data());
    EXPECT_EQ(of(cube), cube_table(lits));
    EXPECT_EQ(m.Bdd_is_cube(cube), 1);
    EXPECT_EQ(m.Bdd_is_cube(f), int(is_cube_table(tf)));
    // With no literal drawn the cube is the constant 1, which has none to read back.
    if (!cube_table(lits).all()) {
      // The 9 is no literal code, so an entry that Bdd_to_literals fails to write shows up, absent
      // variables included.
      std::vector<int> back(kVars, 9);
      m.Bdd_to_literals(cube, back.data());
      EXPECT_EQ(back, lits);
    }
    EXPECT_EQ(of(m.Bdd_cube_reduce(f, cube)), restrict_table(tf, lits));
    EXPECT_EQ(of(m.Bdd_reduce(f, cube)), reduce_table(tf, cube_table(lits)));
    // Here g is usually no cube, which reaches the general case of reduce_table.
    EXPECT_EQ(of(m.Bdd_reduce(f, g)), reduce_table(tf, tg));

    // Paths, implicants and both decompositions.
    EXPECT_EQ(of(m.Bdd_satisfy(f)), cube_table(first_path(tf)));
    const bdd imp = m.Bdd_one_implicant(f);
    EXPECT_EQ(m.Bdd_is_cube(imp), 1);
    EXPECT_TRUE((of(imp) & ~tf).none());
    EXPECT_EQ(of(imp).none(), tf.none());
    // Form 0 has to give disjoint cubes, form 1 prime and irredundant ones that may overlap. Both
    // must add up to f.
    std::list<bdd> sop0, sop1;
    m.Bdd_sop(f, sop0, 0);
    m.Bdd_sop(f, sop1, 1);
    table sum0, sum1, seen;
    for (const bdd& c : sop0) {
      table tc = of(c);
      EXPECT_EQ(m.Bdd_is_cube(c), 1);
      EXPECT_TRUE((tc & seen).none()) << "cubes of the basic form are disjoint";
      seen |= tc;
      sum0 |= tc;
    }
    EXPECT_EQ(sum0, tf);
    EXPECT_EQ(sop0.empty(), tf.none());
    for (const bdd& c : sop1) {
      table tc = of(c);
      sum1 |= tc;
      EXPECT_EQ(m.Bdd_is_cube(c), 1);
      // For a constant f there is no literal to drop, and a constant cube must not reach
      // Bdd_to_literals.
      if (tf.none() || tf.all()) continue;
      // Prime: dropping any literal leaves the function.
      std::vector<int> cl(kVars, 2);
      m.Bdd_to_literals(c, cl.data());
      for (int q = 0; q < kVars; ++q) {
        if (cl[q] == 2) continue;
        std::vector<int> wider = cl;
        wider[q] = 2;
        // The cube without this literal must cover some row outside f; otherwise the shorter cube
        // would do and this one would not be prime.
        EXPECT_FALSE((cube_table(wider) & ~tf).none()) << "literal " << q << " is redundant";
      }
    }
    EXPECT_EQ(sum1, tf);
    // Irredundant: no cube is covered by the others.
    std::vector<table> cubes1;
    for (const bdd& c : sop1) cubes1.push_back(of(c));
    if (cubes1.size() > 1)
      for (std::size_t a = 0; a < cubes1.size(); ++a) {
        table others;
        for (std::size_t b = 0; b < cubes1.size(); ++b)
          if (b != a) others |= cubes1[b];
        // All the cubes together give f, so a difference here means the cube left out covers a row
        // no other one does.
        EXPECT_NE(others, tf);
      }
  }
  // The handles local to the rounds are gone by now, so pool and vars are the complete list and
  // the counts can be compared exactly.
  std::vector<const bdd*> live;
  for (const bdd& f : pool) live.push_back(&f);
  for (const bdd& f : vars) live.push_back(&f);
  bddtest::check_store(m, live);
}

TEST_F(Reference, CanonicalFormDoesNotDependOnTheOrderOfOperations) {
  // (a + b) * (c + d) built as a product of sums and as a sum of products.
  const bdd a = vars[0], b = vars[3], c = vars[5], d = vars[6];
  bdd pos = m.Bdd_and(m.Bdd_or(a, b), m.Bdd_or(c, d));
  long created = m.next_global_id();
  bdd sop = m.Bdd_or(m.Bdd_or(m.Bdd_and(d, b), m.Bdd_and(c, a)),
                     m.Bdd_or(m.Bdd_and(b, c), m.Bdd_and(a, d)));
  EXPECT_EQ(sop, pos);
  bdd demorgan = m.Bdd_not(m.Bdd_or(m.Bdd_not(m.Bdd_or(a, b)), m.Bdd_not(m.Bdd_or(c, d))));
  EXPECT_EQ(demorgan, pos);
  // The second construction only creates its own intermediate products.
  long more = m.next_global_id();
  EXPECT_EQ(m.Bdd_and(m.Bdd_or(c, d), m.Bdd_or(b, a)), pos);
  // Swapped operands must lead to nodes that are already there, so the id counter may not move.
  EXPECT_EQ(m.next_global_id(), more);
  EXPECT_GE(more, created);
  std::vector<const bdd*> live;
  for (const bdd& f : pool) live.push_back(&f);
  for (const bdd& f : vars) live.push_back(&f);
  // The four copies of variables are handles of their own and count on top of those in pool and
  // vars.
  live.insert(live.end(), {&a, &b, &c, &d, &pos, &sop, &demorgan});
  bddtest::check_store(m, live);
}

// Global ids past the 20 bits of the packed signature: signatures of
// different nodes collide, the store must still keep them apart.
TEST(ReferenceWide, LookupsStayExactPastTwentyBitGlobalIds) {
  quenda_manager m;
  std::vector<bdd> pool;
  std::vector<table> tables;
  for (int i = 0; i < 6; ++i) {
    pool.push_back(m.New_var_last("w" + std::to_string(i)));
    tables.push_back(var_table(i));
  }
  // Starts the counter 40 below 2^20 = 1048576, so the ids cross the 20-bit limit after a few
  // dozen new nodes.
  m.internals().next_global_id = (1L << 20) - 40;
  std::mt19937 rng(99);
  auto pick = [&] { return std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng); };
  for (int step = 0; step < 400; ++step) {
    int i = pick(), j = pick();
    bdd r = step % 2 ? m.Bdd_and(pool[i], m.Bdd_not(pool[j])) : m.Bdd_xor(pool[i], pool[j]);
    table expected = step % 2 ? (tables[i] & ~tables[j]) : (tables[i] ^ tables[j]);
    pool.push_back(r);
    tables.push_back(expected);
  }
  std::map<std::int64_t, int> signatures;
  for (bdd_node* n : m.internals().unique_map.nodes()) ++signatures[n->signature()];
  int collisions = 0;
  for (const auto& entry : signatures) collisions += entry.second > 1;
  // Without at least one collision the pair check below would say nothing about how lookups deal
  // with them.
  EXPECT_GT(collisions, 0);
  // Compares each pair of the 406 handles. Two functions merged by a wrong lookup would give equal
  // handles with different tables, and a missed lookup the reverse.
  for (std::size_t q = 0; q < pool.size(); ++q)
    for (std::size_t p = 0; p < q; ++p)
      ASSERT_EQ(pool[p] == pool[q], tables[p] == tables[q]) << p << " " << q;
  std::vector<const bdd*> live;
  for (const bdd& f : pool) live.push_back(&f);
  bddtest::check_store(m, live);
}

// ---- the plain recursions, without any computed table

bdd_node* plain_and(quenda_manager& m, int a, bdd_node* x, int b, bdd_node* y, int& out) {
  bdd_node* one = m.internals().one_node;
  if (x == one) {
    // 1 and y is y, link included; the other case is 0 and y, the terminal under link -1.
    if (a == 1) { out = b; return y; }
    out = -1;
    return one;
  }
  if (y == one) {
    if (b == 1) { out = a; return x; }
    out = -1;
    return one;
  }
  if (x == y) {
    // f and f is f, while f and (not f) is 0.
    if (a == b) { out = a; return x; }
    out = -1;
    return one;
  }
  long ix = m.internals().index_of_id[x->var_id], iy = m.internals().index_of_id[y->var_id];
  int tl = 1, el = 1;
  bdd_node *t, *e;
  long split;
  if (ix < iy) {
    t = plain_and(m, a, x->then_node, b, y, tl);
    // The complement of x is pushed down: its then child takes link a unchanged and its else child
    // takes a times the stored link. Until a parent is made, t is a bare pointer with no handle on
    // it, so this relies on node creation freeing nothing.
    e = plain_and(m, a * x->else_link_type, x->else_node, b, y, el);
    split = ix;
  } else if (ix == iy) {
    t = plain_and(m, a, x->then_node, b, y->then_node, tl);
    e = plain_and(m, a * x->else_link_type, x->else_node, b * y->else_link_type, y->else_node, el);
    split = ix;
  } else {
    // When y is nearer the root the operands trade places, which conjunction allows, and y is the
    // one that is split.
    t = plain_and(m, b, y->then_node, a, x, tl);
    e = plain_and(m, b * y->else_link_type, y->else_node, a, x, el);
    split = iy;
  }
  // Both node and link must agree to skip the test on this variable. The same node under opposite
  // links is a function and its complement, and still needs a node.
  if (t == e && tl == el) {
    out = tl;
    return t;
  }
  out = 1;
  // Takes the variable's index, not its id. A node has no field for a then link, so a complemented
  // then child comes back as a complement of the whole node in out: links -1 and 1 amount to the
  // complement of a node with links 1 and -1.
  return m.internals().Find_or_create_bdd_node(split, tl, el, t, e, out);
}

// The dual of plain_and, with the same descent and the same order of creation; the terminal cases
// differ.
bdd_node* plain_or(quenda_manager& m, int a, bdd_node* x, int b, bdd_node* y, int& out) {
  bdd_node* one = m.internals().one_node;
  if (x == one) {
    // 1 or y is 1, and 0 or y is y with its own link.
    if (a == 1) { out = 1; return one; }
    out = b;
    return y;
  }
  if (y == one) {
    if (b == 1) { out = 1; return one; }
    out = a;
    return x;
  }
  if (x == y) {
    if (a == b) { out = a; return x; }
    // f or (not f) is 1.
    out = 1;
    return one;
  }
  long ix = m.internals().index_of_id[x->var_id], iy = m.internals().index_of_id[y->var_id];
  int tl = 1, el = 1;
  bdd_node *t, *e;
  long split;
  if (ix < iy) {
    t = plain_or(m, a, x->then_node, b, y, tl);
    e = plain_or(m, a * x->else_link_type, x->else_node, b, y, el);
    split = ix;
  } else if (ix == iy) {
    t = plain_or(m, a, x->then_node, b, y->then_node, tl);
    e = plain_or(m, a * x->else_link_type, x->else_node, b * y->else_link_type, y->else_node, el);
    split = ix;
  } else {
    t = plain_or(m, b, y->then_node, a, x, tl);
    e = plain_or(m, b * y->else_link_type, y->else_node, a, x, el);
    split = iy;
  }
  if (t == e && tl == el) {
    out = tl;
    return t;
  }
  out = 1;
  return m.internals().Find_or_create_bdd_node(split, tl, el, t, e, out);
}

bdd And(quenda_manager& m, const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* r = plain_and(m, f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(&m, out, r);
}

bdd Or(quenda_manager& m, const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* r = plain_or(m, f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(&m, out, r);
}

// Flips the link on the same node, so negation creates nothing and leaves the id counter alone.
bdd Not(const bdd& f) { return bdd(f.manager_ref(), -f.link_type(), f.node()); }

bdd Xor(quenda_manager& m, const bdd& f, const bdd& g) {
  // The products are separate statements because C++ leaves the evaluation order of function
  // arguments open; nested in the call to Or, they could create their nodes in either order and
  // change the ids.
  bdd left = And(m, f, Not(g));
  bdd right = And(m, Not(f), g);
  return Or(m, left, right);
}

bdd Ite(quenda_manager& m, const bdd& f, const bdd& g, const bdd& h) {
  bdd left = And(m, f, g);
  // As in Xor, the product with f comes first, and that order decides the global ids.
  bdd right = And(m, Not(f), h);
  return Or(m, left, right);
}

// Cofactor of node x under link a by literals stored by index. A variable with a literal is
// dropped by following its one branch; for any other variable both branches are rebuilt, then
// branch first, and joined again.
bdd walk(quenda_manager& m, bdd_node* x, int a, const std::vector<int>& lits) {
  if (x == m.internals().one_node) return bdd(&m, a, x);
  long idx = m.internals().index_of_id[x->var_id];
  if (lits[idx] != 2)
    return lits[idx] == 1 ? walk(m, x->then_node, a, lits)
                          : walk(m, x->else_node, a * x->else_link_type, lits);
  bdd t = walk(m, x->then_node, a, lits);
  bdd e = walk(m, x->else_node, a * x->else_link_type, lits);
  // Branches that became equal make the test on this variable redundant. For v0 and v1, or (not
  // v0) and v2, fixing v1 = 1 and v2 = 0 leaves 1 and 0, which differ, while v1 = v2 = 1 leaves 1
  // on both sides.
  if (t == e) return t;
  int out = 1;
  bdd_node* r = m.internals().Find_or_create_bdd_node(idx, t.link_type(), e.link_type(), t.node(), e.node(), out);
  return bdd(&m, out, r);
}

bdd Cofactor(quenda_manager& m, const bdd& f, const bdd& c) {
  // A constant on either side returns f unchanged, also when c is 0; below this line c has at
  // least one literal.
  if (f.node() == m.internals().one_node || c.node() == m.internals().one_node) return f;
  std::vector<int> lits(m.var_count());
  m.Bdd_to_literals(c, lits.data());
  return walk(m, f.node(), f.link_type(), lits);
}

// Substitutes g for the variable at v_index by rebuilding f from the terminal upwards, visiting
// nodes below that variable too.
bdd Compose(quenda_manager& m, const bdd& f, long v_index, const bdd& g) {
  if (f.node() == m.internals().one_node) return f;
  bdd t = Compose(m, bdd(&m, f.link_type(), f.node()->then_node), v_index, g);
  bdd e = Compose(m, bdd(&m, f.link_type() * f.node()->else_link_type, f.node()->else_node),
                  v_index, g);
  long idx = m.internals().index_of_id[f.node()->var_id];
  if (idx == v_index) return Ite(m, g, t, e);
  // The node cannot be made directly from t and e, because g may bring in variables nearer the
  // root. Replacing x2 by x0 in x1 and x2 gives t = x0 at the node of x1, and x0 has to end up
  // above x1; Ite puts it there.
  return Ite(m, bdd(&m, 1, m.internals().var_nodes[m.internals().id_of_index[idx]]), t, e);
}

// Copies a node by index, so both managers need their variables at the same indexes. A node
// reached twice is walked twice, but the second time the lookup finds the copy. The then link is
// passed as 1 because stored then edges have no complement, and the caller adds the link of the
// root.
bdd_node* Copy(quenda_manager& to, quenda_manager& from, bdd_node* n) {
  if (n == from.internals().one_node) return to.internals().one_node;
  bdd_node* t = Copy(to, from, n->then_node);
  bdd_node* e = Copy(to, from, n->else_node);
  int out = 1;
  return to.internals().Find_or_create_bdd_node(from.internals().index_of_id[n->var_id], 1, n->else_link_type, t, e, out);
}

// Runs one random sequence on two managers, one through the public operations and one through the
// recursions above. Equal links, ids and id counters after each step show that the tables of
// computed results change neither which nodes are made nor their order.
TEST(ReferenceOrder, NodesAreCreatedAsByThePlainRecursions) {
  constexpr int n = 6;
  quenda_manager fast, plain;
  std::vector<bdd> fast_pool, plain_pool;
  for (int i = 0; i < n; ++i) {
    fast_pool.push_back(fast.New_var_last("x" + std::to_string(i)));
    plain_pool.push_back(plain.New_var_last("x" + std::to_string(i)));
  }
  std::mt19937 rng(7);
  auto pick = [&] { return std::uniform_int_distribution<int>(0, int(fast_pool.size()) - 1)(rng); };
  auto same = [&](const bdd& f, const bdd& p) {
    // Handles of different managers never compare equal, so the link and the global id stand in
    // for the node.
    return f.link_type() == p.link_type() && f.node()->global_id == p.node()->global_id;
  };
  for (int step = 0; step < 400; ++step) {
    int i = pick(), j = pick(), k = pick();
    int v = std::uniform_int_distribution<int>(0, n - 1)(rng);
    const bdd f = fast_pool[i], g = fast_pool[j], h = fast_pool[k];
    const bdd pf = plain_pool[i], pg = plain_pool[j], ph = plain_pool[k];
    bdd r, pr;
    switch (step % 7) {
      case 0: r = fast.Bdd_and(f, g); pr = And(plain, pf, pg); break;
      case 1: r = fast.Bdd_or(f, fast.Bdd_not(g)); pr = Or(plain, pf, Not(pg)); break;
      case 2: r = fast.Bdd_xor(f, g); pr = Xor(plain, pf, pg); break;
      case 3: r = fast.Bdd_ite(f, g, h); pr = Ite(plain, pf, pg, ph); break;
      case 4: {
        // cofactor by the first path of g
        const bdd c = fast.Bdd_satisfy(g);
        // Both managers work out the path, so that any nodes made for it advance both id counters
        // alike.
        const bdd pc = plain.Bdd_satisfy(pg);
        ASSERT_TRUE(same(c, pc));
        // The two overloads take turns: steps 4, 18 and 32 pass the cube alone, steps 11, 25 and
        // 39 the literal array as well.
        if (step / 7 % 2 == 0) {
          r = fast.Bdd_cube_reduce(f, c);
        } else {
          // With the caller's literal array; constants have no literal.
          std::vector<int> lits(n, 2);
          if (!fast.Bdd_is_tautology(c)) fast.Bdd_to_literals(c, lits.data());
          // Highest index that has a literal, or -1 for none; literals 2 1 2 0 2 2 give 3.
          long deepest = -1;
          for (long i = 0; i < n; ++i)
            if (lits[i] != 2) deepest = i;
          r = fast.Bdd_cube_reduce(f, c, lits.data(), deepest);
        }
        pr = Cofactor(plain, pf, pc);
        break;
      }
      case 5:
        r = fast.Bdd_compose(f, fast.Bdd_var_by_index(v), g);
        pr = Compose(plain, pf, v, pg);
        break;
      default: {
        const bdd x = fast.Bdd_var_by_index(v);
        const bdd px = plain.Bdd_var_by_index(v);
        r = fast.Bdd_exist(f, x);
        // Quantifying a variable that f does not depend on returns f and must create nothing.
        if (plain.Bdd_depends_on(pf, px)) {
          // The cofactor with the variable false comes first; the other order would number the new
          // nodes differently.
          bdd low = Cofactor(plain, pf, Not(px));
          bdd high = Cofactor(plain, pf, px);
          pr = Or(plain, low, high);
        } else {
          pr = pf;
        }
        break;
      }
    }
    ASSERT_TRUE(same(r, pr)) << "step " << step;
    // Catches nodes created on the way that are not part of the result and that the comparison
    // above cannot see.
    ASSERT_EQ(fast.next_global_id(), plain.next_global_id()) << "step " << step;
    fast_pool.push_back(r);
    plain_pool.push_back(pr);
  }
  EXPECT_EQ(bddtest::stats_text(fast), bddtest::stats_text(plain));

  // Copies into managers made by the copying constructor.
  quenda_manager fast_to(&fast), plain_to(&plain);
  std::vector<bdd> fast_copies, plain_copies;
  // Goes from the newest function to the oldest, so large diagrams are copied first and older ones
  // often find their nodes already there.
  for (std::size_t q = fast_pool.size(); q-- > 0;) {
    fast_copies.push_back(Bdd_isomorphe(&fast_to, &fast, fast_pool[q]));
    plain_copies.push_back(bdd(&plain_to, plain_pool[q].link_type(),
                               Copy(plain_to, plain, plain_pool[q].node())));
    ASSERT_TRUE(same(fast_copies.back(), plain_copies.back())) << q;
  }
  EXPECT_EQ(bddtest::stats_text(fast_to), bddtest::stats_text(plain_to));

  std::vector<const bdd*> live;
  for (const bdd& f : fast_pool) live.push_back(&f);
  bddtest::check_store(fast, live);
  live.clear();
  for (const bdd& f : fast_copies) live.push_back(&f);
  bddtest::check_store(fast_to, live);
}

// Enough nodes to cross several chunks of the store and several growths of
// the unique table and the computed tables.
TEST(ReferenceOrder, LargeStoreMatchesThePlainRecursions) {
  constexpr int n = 12;
  quenda_manager fast, plain;
  std::vector<bdd> fast_pool, plain_pool;
  for (int i = 0; i < n; ++i) {
    fast_pool.push_back(fast.New_var_last("x" + std::to_string(i)));
    plain_pool.push_back(plain.New_var_last("x" + std::to_string(i)));
  }
  std::mt19937 rng(12);
  // Stops at 6000 steps or 40000 nodes in the table, whichever comes first.
  for (int step = 0; step < 6000 && fast.internals().unique_map.size() < 40000; ++step) {
    // Recent results mixed with older ones keep the functions wide.
    int size = int(fast_pool.size());
    // The first operand is one of the last 40 results, or any while the pool is smaller; the
    // second comes from the whole pool.
    int i = std::uniform_int_distribution<int>(std::max(0, size - 40), size - 1)(rng);
    int j = std::uniform_int_distribution<int>(0, size - 1)(rng);
    bdd r, pr;
    switch (step % 3) {
      case 0: r = fast.Bdd_and(fast_pool[i], fast_pool[j]); pr = And(plain, plain_pool[i], plain_pool[j]); break;
      case 1: r = fast.Bdd_or(fast_pool[i], fast.Bdd_not(fast_pool[j])); pr = Or(plain, plain_pool[i], Not(plain_pool[j])); break;
      default: r = fast.Bdd_xor(fast_pool[i], fast_pool[j]); pr = Xor(plain, plain_pool[i], plain_pool[j]); break;
    }
    ASSERT_EQ(r.link_type(), pr.link_type()) << "step " << step;
    ASSERT_EQ(r.node()->global_id, pr.node()->global_id) << "step " << step;
    ASSERT_EQ(fast.next_global_id(), plain.next_global_id()) << "step " << step;
    fast_pool.push_back(r);
    plain_pool.push_back(pr);
  }
  // Makes sure the random work really grew the store to the size this test is about.
  EXPECT_GT(fast.internals().unique_map.size(), 20000u);
  // Node for node: key, children and counts, as the statistics show them.
  auto by_id = [](quenda_manager& m) {
    // Keyed by global id, with children given by their ids, because addresses differ between the
    // two managers.
    std::map<long, std::vector<long>> out;
    for (const bdd_node* x : m.internals().unique_map.nodes())
      out[x->global_id] = {x->var_id, x->then_node->global_id, x->else_node->global_id,
                           x->else_link_type, x->refs, long(x->signature())};
    return out;
  };
  EXPECT_TRUE(by_id(fast) == by_id(plain));
  std::vector<const bdd*> live;
  for (const bdd& f : fast_pool) live.push_back(&f);
  bddtest::check_store(fast, live);
}

}  // namespace
