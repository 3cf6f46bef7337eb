/*
 * Implements a single equation of a forest: building it, copying it between forests, and replacing
 * or printing its right side. The equation holds its own function and the indexes it reads, while
 * its late date and the reverse links (to_vars) live in the forest's tables under the index of its
 * variable. Setting a right side therefore follows a fixed path: store the function, clear
 * abstraction, rebuild the dependances, then have the forest link the equation under each of them.
 */
#include "expr/Bddexpression.h"

#include <iostream>
#include <vector>

#include "expr/Bddexpressionwood.h"
#include "expr/expr_messages.h"

namespace {

bool defined(const bdd& f) { return f.manager_ref() != nullptr && f.node() != nullptr; }

}  // namespace

Bddexpression::Bddexpression(Bddexpressionwood* w, const bdd& variable, const bdd& function,
                             long early, long late)
    : wood(w) {
  if (wood != nullptr && wood->manager != nullptr) name = wood->manager->Name_var_by_bdd(variable);
  early_date = early;
  if (wood != nullptr) init_in_wood(variable, function, early, late);
}

Bddexpression::Bddexpression(const std::string& n, Bddexpressionwood* w, const bdd& variable,
                             const bdd& function, long early, long late)
    : Bddexpression(n, w, variable, function, early, late, 0) {}

// With a null forest only the name, type and early date are kept; abstraction stays 1 and the late
// date is dropped, having no table to go to.
Bddexpression::Bddexpression(const std::string& n, Bddexpressionwood* w, const bdd& variable,
                             const bdd& function, long early, long late, int type)
    : wood(w), name(n), user_type(type) {
  early_date = early;
  if (wood != nullptr) init_in_wood(variable, function, early, late);
}

void Bddexpression::init_in_wood(const bdd& variable, const bdd& function, long early, long late) {
  exp_def.clear();
  weight = 1;
  early_date = early;
  abstraction = 0;
  bdd_var = variable;
  bdd_exp = function;
  // Needs bdd_exp and abstraction 0 already set, and must precede learn_expression, which files
  // this equation as a reader of each index found in dependances.
  build_normal_dependances();
  // The forest's destructor deletes what its table holds, so an equation built with a forest must
  // come from new.
  wood->learn_expression(this);
  if (defined(bdd_var) && wood->manager != nullptr) {
    long i = wood->manager->Bdd_if_index(bdd_var);
    // Written only now because update_bdd_vars, run through build_normal_dependances, may have
    // just added this slot and zeroed it.
    if (i >= 0 && i < wood->nb_bdd_vars) wood->late_dates[static_cast<std::size_t>(i)] = late;
  }
}

Bddexpression::Bddexpression(Bddexpressionwood* w, const Bddexpression& e)
    : wood(w),
      name(e.name),
      exp_def(e.exp_def),
      weight(e.weight),
      dependances(e.dependances),
      early_date(e.early_date),
      user_type(e.user_type) {
  if (wood != nullptr && wood->manager != nullptr) {
    abstraction = e.abstraction;
    quenda_manager* to = wood->manager;
    quenda_manager* from = e.wood != nullptr ? e.wood->manager : nullptr;
    // A shared manager holds the very same functions: the handles are
    // copied as they are, which is what the node-by-node carry yields.
    auto carry = [to, from](const bdd& f) -> bdd {
      if (!defined(f)) return bdd();
      if (to == from || f.manager_ref() == to) return f;
      // An equation without a forest has no source manager to offer, so the function's own manager
      // stands in.
      return Bdd_isomorphe(to, from != nullptr ? from : f.manager_ref(), f);
    };
    bdd_var = carry(e.bdd_var);
    if (abstraction != 1) bdd_exp = carry(e.bdd_exp);
  } else {
    abstraction = 1;
  }
  // Indexes are recomputed against the target manager; an abstraction keeps the ones copied from
  // e.
  if (wood != nullptr) build_normal_dependances();
}

void Bddexpression::build_normal_dependances() {
  // The forest calls only the internal half on its equations while its tables grow, so growth does
  // not re-enter update_bdd_vars.
  if (wood != nullptr) wood->update_bdd_vars();
  internal_build_dependances();
}

void Bddexpression::internal_build_dependances() {
  // A nonzero abstraction leaves dependances as they were rather than emptying them.
  if (abstraction != 0 || wood == nullptr || wood->manager == nullptr) return;
  wood->manager->index_depend_on(bdd_exp, dependances.storage());
}

std::set<long> Bddexpression::set_of_index_used_variables() const {
  std::set<long> used(dependances.begin(), dependances.end());
  if (wood != nullptr && wood->manager != nullptr) used.insert(wood->manager->Bdd_if_index(bdd_var));
  return used;
}

long Bddexpression::getLateDate() const {
  if (wood == nullptr || wood->manager == nullptr || !defined(bdd_var)) return 0;
  long i = wood->manager->Bdd_if_index(bdd_var);
  if (i < 0 || i >= wood->nb_bdd_vars) return 0;
  return wood->late_dates[static_cast<std::size_t>(i)];
}

void Bddexpression::setLateDate(long date) {
  if (wood == nullptr) {
    std::cerr << expr_messages::kSetLateDateNoWood << "\n";
    return;
  }
  if (wood->manager == nullptr || !defined(bdd_var)) return;
  long i = wood->manager->Bdd_if_index(bdd_var);
  if (i >= 0 && i < wood->nb_bdd_vars) wood->late_dates[static_cast<std::size_t>(i)] = date;
}

void Bddexpression::setBddExp(const bdd& f) {
  if (wood == nullptr) {
    std::cerr << expr_messages::kSetBddExpHead << "\n" << expr_messages::kSetBddExpNoWood << "\n";
    return;
  }
  Bddexpressionwood& w = *wood;
  long a = w.manager->Index_var_by_bdd(bdd_var);
  // Unlinking needs the old dependances, so it comes before the rebuild. If equation 5 read {1,2}
  // and will read {2,3}, 5 leaves to_vars[1] and to_vars[2] here, and set_bdd_exp_walks later adds
  // it to to_vars[2] and to_vars[3].
  for (long d : dependances)
    if (d >= 0 && d < w.nb_bdd_vars) w.to_vars[static_cast<std::size_t>(d)].erase(a);
  bdd_exp = f;
  // Without this, a former abstraction would skip the rebuild below and keep its stale
  // dependances.
  abstraction = 0;
  build_normal_dependances();
  // The walks up may substitute equations and so change these dependances.
  w.set_bdd_exp_walks(a, std::vector<long>(dependances.begin(), dependances.end()));
}

std::ostream& operator<<(std::ostream& os, const Bddexpression& e) {
  os << "(" << static_cast<const void*>(&e) << ") <" << e.name << "> " << "[type:" << e.user_type
     << "]";
  if (e.wood == nullptr) {
    os << "- = " << e.exp_def;
    if (e.abstraction == 1) os << "()";
    return os;
  }
  quenda_manager* m = e.wood->manager;
  if (m != nullptr) {
    if (defined(e.bdd_var))
      os << m->Name_var_by_bdd(e.bdd_var);
    else
      os << "-";
    os << " = ";
    if (defined(e.bdd_exp)) {
      m->Print_sop(" + ", " * ", "!", "", os, e.bdd_exp, 1);
      // Reached when setAbstraction(1) was applied to an equation that still has its right side;
      // both are shown.
      if (e.abstraction == 1) os << "warning ABSTRACTION by " << e.exp_def << "()!";
    } else if (e.abstraction == 1) {
      os << e.exp_def << "()";
    } else {
      os << "--";
    }
  } else {
    os << "- = ";
    if (e.abstraction == 1)
      os << e.exp_def << "()";
    else
      os << "--";
  }
  os << "  weight: " << e.weight << " usertype: " << e.user_type;
  return os;
}
