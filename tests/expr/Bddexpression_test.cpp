/*
 * Pins down a single equation of a forest: the text it streams, the fields its constructors
 * derive, and how a new right side passes through to the forest's reader sets. Each test builds a
 * fresh forest_fixture and refers to variables by index, which follows the order of the f.var
 * calls, so inserting a name there shifts the expected sets.
 */
#include "expr/Bddexpression.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expr/Bddexpressionwood.h"
#include "tests/expr/forest_fixture.h"

namespace {

using idset = std::set<long>;

// The text opens with the object's own address, which changes from run to run; the anchored
// pattern masks that one and leaves the rest alone.
std::string text_of(const Bddexpression& e) {
  std::ostringstream os;
  os << e;
  return std::regex_replace(os.str(), std::regex("^\\(0x[0-9a-f]+\\)"), "(ADDR)");
}

TEST(BddexpressionText, FormsOfAnEquation) {
  forest_fixture f;
  for (const char* n : {"a", "b", "x", "y", "z", "w", "v", "u"}) f.var(n);
  Bddexpression* x = f.eq("x", f.all({f.lit(0), f.m.Bdd_not(f.lit(1))}));
  Bddexpression* y = f.eq("y", f.m.Bdd_one(), 1);
  // No name is passed here, so the <z> in the expected text has to come from variable 4.
  Bddexpression* z = new Bddexpression(&f.w, f.lit(4), f.m.Bdd_zero(), 0, 0);
  Bddexpression* abstract = new Bddexpression("w", &f.w, f.lit(5), bdd(), 0, 0);
  abstract->setAbstraction(1);
  abstract->exp_def = "g";
  Bddexpression* abstract_with_exp = new Bddexpression("v", &f.w, f.lit(6), f.lit(0), 0, 0);
  abstract_with_exp->setAbstraction(1);
  abstract_with_exp->exp_def = "h";
  Bddexpression* no_left = new Bddexpression("u", &f.w, f.lit(7), f.lit(0), 0, 0);
  no_left->bdd_var = bdd();
  Bddexpression no_wood("n", nullptr, bdd(), bdd(), 0, 0);
  // The same equation with the flag off: the last two rows differ only in the trailing "()", which
  // ties that text to the abstraction flag and not to the absent right side.
  Bddexpression no_wood_plain = no_wood;
  no_wood_plain.setAbstraction(0);
  struct row {
    const Bddexpression* e;
    const char* text;
  };
  const std::vector<row> rows = {
      {x, "(ADDR) <x> [type:0]x = a * !b  weight: 1 usertype: 0"},
      {y, "(ADDR) <y> [type:1]y = 1  weight: 1 usertype: 1"},
      {z, "(ADDR) <z> [type:0]z = 0  weight: 1 usertype: 0"},
      {abstract, "(ADDR) <w> [type:0]w = g()  weight: 1 usertype: 0"},
      {abstract_with_exp, "(ADDR) <v> [type:0]v = awarning ABSTRACTION by h()!  weight: 1 usertype: 0"},
      {no_left, "(ADDR) <u> [type:0]- = a  weight: 1 usertype: 0"},
      {&no_wood, "(ADDR) <n> [type:0]- = ()"},
      {&no_wood_plain, "(ADDR) <n> [type:0]- = "},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(*r.e), r.text);
}

TEST(BddexpressionModel, ConstructionWithAndWithoutForest) {
  forest_fixture f;
  for (const char* n : {"a", "b", "x"}) f.var(n);
  Bddexpression* x = new Bddexpression(&f.w, f.lit(2), f.any({f.lit(0), f.lit(1)}), 0, 3);
  EXPECT_EQ(x->name, "x");
  EXPECT_EQ(x->abstraction, 0);
  EXPECT_EQ(x->getW(), 1);
  EXPECT_EQ(x->getUserType(), 0);
  EXPECT_EQ(x->dependances, (idset{0, 1}));
  EXPECT_EQ(x->set_of_index_used_variables(), (idset{0, 1, 2}));
  EXPECT_EQ(x->getLateDate(), 3);
  EXPECT_EQ(f.w.Exp_table()[2], x);

  // Without a forest the functions passed in are dropped and the late date 5 reads back as 0,
  // while user type 1 is kept.
  Bddexpression loose("n", nullptr, f.lit(2), f.lit(0), 4, 5, 1);
  EXPECT_EQ(loose.abstraction, 1);
  EXPECT_EQ(loose.bdd_var.node(), nullptr);
  EXPECT_EQ(loose.bdd_exp.node(), nullptr);
  EXPECT_EQ(loose.getLateDate(), 0);
  EXPECT_EQ(loose.getUserType(), 1);
  Bddexpression unnamed(nullptr, f.lit(2), f.lit(0), 0, 0);
  EXPECT_EQ(unnamed.name, "");

  testing::internal::CaptureStderr();
  loose.setBddExp(f.lit(1));
  loose.setLateDate(3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "In Bddexpression::setBddExp(): \n   no wood defined! Aborted  ...\n"
            "internal error in Bddexpression::setLateDate(): no wood found!\n");
  EXPECT_EQ(loose.bdd_exp.node(), nullptr);
}

// Two definitions of one output joined as the composition does it.
TEST(BddexpressionModel, JoiningARightSideKeepsReadersExact) {
  forest_fixture f;
  for (const char* n : {"a", "b", "c", "d", "t", "z"}) f.var(n);
  f.eq("t", f.all({f.lit(2), f.lit(3)}));
  const bdd fz = f.all({f.lit(0), f.lit(4)});
  const bdd gz = f.any({f.lit(1), f.lit(2)});
  Bddexpression* z = f.eq("z", fz, 1);
  testing::internal::CaptureStderr();
  // z goes from a * t to a * t + b + c, so its dependances grow from {0,4} to {0,1,2,4}; c already
  // had reader 4 and must keep it beside 5.
  z->setBddExp(f.m.Bdd_or(z->bdd_exp, gz));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(z->bdd_exp, f.m.Bdd_or(fz, gz));
  EXPECT_EQ(z->dependances, (idset{0, 1, 2, 4}));
  for (long i : {0L, 1L, 4L}) EXPECT_EQ(f.w.To_vars(i), (idset{5})) << i;
  EXPECT_EQ(f.w.To_vars(2), (idset{4, 5}));
  EXPECT_EQ(f.w.To_vars(3), (idset{4}));
  EXPECT_EQ(f.w.Exp_table()[5], z);
  // Narrowing drops the stale readers.
  z->setBddExp(f.lit(3));
  for (long i : {0L, 1L, 4L}) EXPECT_TRUE(f.w.To_vars(i).empty()) << i;
  // t has read d all along, so z joins reader 4 instead of replacing it.
  EXPECT_EQ(f.w.To_vars(3), (idset{4, 5}));
}

TEST(BddexpressionModel, CarriedCopyKeepsFieldsAndReferences) {
  forest_fixture f;
  for (const char* n : {"a", "x"}) f.var(n);
  Bddexpression* x = f.eq("x", f.m.Bdd_not(f.lit(0)), 1);
  x->setW(4);
  x->early_date = 2;
  // Read before the copy is made, so the later check can show that sharing the node costs exactly
  // one more reference.
  const int refs = x->bdd_exp.node()->refs;
  Bddexpression copy(&f.w, *x);
  EXPECT_EQ(copy.wood, &f.w);
  EXPECT_EQ(copy.name, "x");
  EXPECT_EQ(copy.bdd_exp, x->bdd_exp);
  EXPECT_EQ(copy.bdd_var, x->bdd_var);
  EXPECT_EQ(copy.getW(), 4);
  EXPECT_EQ(copy.early_date, 2);
  EXPECT_EQ(copy.user_type, 1);
  EXPECT_EQ(copy.dependances, (idset{0}));
  EXPECT_EQ(x->bdd_exp.node()->refs, refs + 1);
  EXPECT_EQ(f.w.Exp_table()[1], x);  // not entered
}

}  // namespace
