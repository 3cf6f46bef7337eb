#ifndef NORVEX_EXPR_BDDEXPRESSION_H
#define NORVEX_EXPR_BDDEXPRESSION_H

#include <ostream>
#include <set>
#include <string>

#include "bdd/quenda_manager.h"
#include "util/index_set.h"

class Bddexpressionwood;

// One equation: the variable bdd_var equals the function bdd_exp, both of
// the manager of the forest wood. A plain record: the forest keeps its
// reader sets (to_vars) in step with dependances, so whoever changes bdd_exp
// directly must rebuild the dependances and the forest's links.
class Bddexpression {
 public:
  // With a forest: builds the equation, computes its dependances and enters
  // it in the forest (learn_expression), replacing any equation of the same
  // variable; the forest then owns it. The late date goes to the forest's
  // table. Without a forest (null): an abstraction with empty handles.
  // The name is the manager's name of variable.
  Bddexpression(Bddexpressionwood* wood, const bdd& variable, const bdd& function, long early,
                long late);
  Bddexpression(const std::string& name, Bddexpressionwood* wood, const bdd& variable,
                const bdd& function, long early, long late);
  Bddexpression(const std::string& name, Bddexpressionwood* wood, const bdd& variable,
                const bdd& function, long early, long late, int user_type);
  // Copies every field, wood included; does not enter the copy in the forest.
  Bddexpression(const Bddexpression& other) = default;
  // Copy of e (an equation of another forest) carried into wood: the handles
  // are rebuilt in wood's manager (shared when it is e's own). Not entered
  // in wood; the caller places it.
  Bddexpression(Bddexpressionwood* wood, const Bddexpression& e);
  Bddexpression& operator=(const Bddexpression&) = default;
  ~Bddexpression() = default;

  // The forest's update_bdd_vars(), then internal_build_dependances().
  void build_normal_dependances();
  // dependances = indexes of the variables of bdd_exp, unless abstraction.
  void internal_build_dependances();
  // dependances plus the index of bdd_var when there is a forest with a manager.
  std::set<long> set_of_index_used_variables() const;

  // Replaces the right side by f, keeps the forest's reader sets exact and
  // walks the graph for cycles; an equation that ends up reading its own
  // variable ends the process with status 1. Without a forest: a message,
  // nothing changes.
  void setBddExp(const bdd& f);

  // The forest's late date at the index of bdd_var; 0 without a forest, with
  // an empty bdd_var or an index outside the forest's variables.
  long getLateDate() const;
  // Sets that late date; without a forest prints a message and changes nothing.
  void setLateDate(long date);
  long getEarlyDate() const { return early_date; }
  void setEarlyDate(long date) { early_date = date; }
  void setUserType(int t) { user_type = t; }
  int getUserType() const { return user_type; }
  long getW() const { return weight; }
  void setW(long w) { weight = w; }
  void setAbstraction(int flag) { abstraction = flag; }
  int getAbstraction() const { return abstraction; }
  const std::string& getName() const { return name; }
  const bdd& getBddVar() const { return bdd_var; }
  const bdd& getBddExp() const { return bdd_exp; }
  const index_set& getDependances() const { return dependances; }
  Bddexpressionwood* getWood() const { return wood; }

  Bddexpressionwood* wood = nullptr;
  std::string name;
  bdd bdd_var;                 // positive literal of the defined variable
  int abstraction = 1;         // 1: no right side of its own
  std::string exp_def;         // name of the abstract function
  bdd bdd_exp;                 // right side
  long weight = 1;             // weight in the critical-path walks
  index_set dependances;  // indexes of the variables bdd_exp reads
  long early_date = 0;
  int user_type = 0;           // 1: kept by the simplifications

 private:
  void init_in_wood(const bdd& variable, const bdd& function, long early, long late);
};

// "(address) <name> [type:t]x = sop  weight: w usertype: t", no line end.
std::ostream& operator<<(std::ostream& os, const Bddexpression& e);

#endif
