/*
 * Turns one table into a BDD equation. Each row becomes the conjunction of its input literals, and
 * the rows are gathered by output value into two unions, one of which yields the function. Names
 * and rows are stored beforehand; the conversion only reads them and builds its BDDs in the
 * manager of the given wood.
 */
#include "blif/class_equation_blif.h"

#include <vector>

#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

void class_equation_blif::add_vars(const std::list<std::string>& names) {
  // my_vars hands out vars itself, so the argument can be this very list; the copy is then
  // skipped.
  if (&names != &vars) vars = names;
}

void class_equation_blif::add_pla(const std::list<std::list<int>>& rows) {
  if (&rows != &pla) pla = rows;
}

std::list<std::string>& class_equation_blif::my_vars() { return vars; }

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood,
                                                          const std::vector<long>* indexes) const {
  quenda_manager* m = wood->getManager();
  const size_t n = vars.size();
  const std::string& defined = vars.back();
  auto variable_of = [&](std::size_t k, const std::string& name) {
    return indexes != nullptr ? m->Bdd_var_by_index((*indexes)[k]) : m->Bdd_var_by_name(name);
  };
  const bdd variable = variable_of(n - 1, defined);
  // Each column's variable once, not once a row.
  std::vector<bdd> columns;
  columns.reserve(n - 1);
  // The size of columns is also the position looked up, so the loop stops before the last name,
  // the defined signal.
  for (auto name = vars.begin(); columns.size() + 1 < n; ++name) columns.push_back(variable_of(columns.size(), *name));

  bdd on_set = m->Bdd_zero();
  bdd off_set = m->Bdd_zero();
  bool any_on_row = false;
  for (const std::list<int>& row : pla) {
    bdd cube = m->Bdd_one();
    int output = 1;  // a row without its output entry counts as 1
    size_t j = 0;
    for (int entry : row) {
      if (j == n) blif_messages::fatal(blif_messages::row_too_long(defined));
      if (j + 1 < n) {
        // An entry of 2 leaves the cube as it is: for names a, b, f the row 1 2 1 gives just a.
        if (entry == 1) cube = m->Bdd_and(cube, columns[j]);
        else if (entry == 0) cube = m->Bdd_and(cube, m->Bdd_not(columns[j]));
      } else {
        // Any entry but 0 counts as 1 here, even 2.
        output = entry == 0 ? 0 : 1;
      }
      ++j;
    }
    if (output == 1) {
      on_set = m->Bdd_or(on_set, cube);
      any_on_row = true;
    } else {
      // With the single row 1 1 0, off_set is a AND b, and f becomes its complement.
      off_set = m->Bdd_or(off_set, cube);
    }
  }
  // Only off-set rows: the signal is 1 outside them. With rows of both kinds
  // (outside the format) the on-set rows alone define the signal.
  const bdd function = (!pla.empty() && !any_on_row) ? m->Bdd_not(off_set) : on_set;
  return new Bddexpression(defined, wood, variable, function, 0, 0);
}
