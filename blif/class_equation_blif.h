#ifndef NORVEX_BLIF_CLASS_EQUATION_BLIF_H
#define NORVEX_BLIF_CLASS_EQUATION_BLIF_H

#include <list>
#include <string>
#include <vector>

class Bddexpression;
class Bddexpressionwood;

// One .names table: its names in file order (the last one is the defined
// signal, the others the input columns) and its cube rows, each entry 0, 1 or
// 2 (for "-"), the output entry last.
class class_equation_blif {
public:
  std::list<std::string> vars;
  std::list<std::list<int>> pla;

  class_equation_blif() = default;
  class_equation_blif(const class_equation_blif& other) = default;
  class_equation_blif& operator=(const class_equation_blif& other) = default;
  ~class_equation_blif() = default;

  // Replace vars (resp. pla) with a copy of the argument.
  void add_vars(const std::list<std::string>& names);
  void add_pla(const std::list<std::list<int>>& rows);
  std::list<std::string>& my_vars();

  // Enters the equation "last name = function of the rows" in wood, whose
  // manager already has every name as a variable (an unknown name reads as
  // constant 0), and returns it; the forest owns it. Rows list the on-set,
  // or the off-set when every row has output 0; a row shorter than the
  // names counts its missing inputs as "-" and its output as 1; no row gives
  // constant 0. A row longer than the names ends the process with status 1.
  // vars must not be empty. indexes, when given, are the variable indexes
  // of vars, in order, all known: they are not looked up again by name.
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood, const std::vector<long>* indexes = nullptr) const;
};

#endif
