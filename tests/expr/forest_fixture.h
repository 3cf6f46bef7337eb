#ifndef NORVEX_TESTS_EXPR_FOREST_FIXTURE_H
#define NORVEX_TESTS_EXPR_FOREST_FIXTURE_H

#include <initializer_list>
#include <string>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"

// A manager with its forest; the forest goes first, with its equations.
struct forest_fixture {
  quenda_manager m;
  Bddexpressionwood w{&m};

  bdd var(const std::string& name) { return w.New_var_last(name); }
  bdd lit(long index) { return m.Bdd_var_by_index(index); }
  bdd all(std::initializer_list<bdd> fs) {
    bdd r = m.Bdd_one();
    for (const bdd& f : fs) r = m.Bdd_and(r, f);
    return r;
  }
  bdd any(std::initializer_list<bdd> fs) {
    bdd r = m.Bdd_zero();
    for (const bdd& f : fs) r = m.Bdd_or(r, f);
    return r;
  }
  // Enters "name = f" (owned by the forest).
  Bddexpression* eq(const std::string& name, const bdd& f, int type = 0) {
    return new Bddexpression(name, &w, m.Bdd_var_by_name(name), f, 0, 0, type);
  }
  std::string text(const bdd& f) {
    return m.Print_sop_to_String_pref_suff(" + ", " * ", "!", "", f, "", "", 1);
  }
};

#endif
