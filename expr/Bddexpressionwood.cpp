#include "expr/Bddexpressionwood.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "bdd/quenda_manager_internal.h"
#include "expr/expr_messages.h"

namespace {

constexpr long kMaxLength = 0x1fffffff;

bool defined(const bdd& f) { return f.manager_ref() != nullptr && f.node() != nullptr; }

template <class Set>
void write_set(std::ostream& os, const Set& s) {
  os << "{";
  bool first = true;
  for (long v : s) {
    if (!first) os << ",";
    os << v;
    first = false;
  }
  os << "}";
}

bool in_keep(const std::list<int>& keep, int type) {
  return std::find(keep.begin(), keep.end(), type) != keep.end();
}

// Depth-first raising of dates without recursion: raise(i, d) raises the
// date of i to d and says whether the walk goes on to next(i), each one date
// later. Variables from limit on are never followed.
template <typename Raise, typename Next>
void raise_along(long index, long date, long limit, Raise raise, Next next) {
  struct frame {
    long date;
    index_set::const_iterator it, end;
  };
  if (!raise(index, date)) return;
  std::vector<frame> stack;
  const index_set& first = next(index);
  stack.push_back({date, first.begin(), first.end()});
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.it == f.end) {
      stack.pop_back();
      continue;
    }
    const long u = *f.it++;
    const long d = f.date + 1;
    if (u < limit && raise(u, d)) {
      const index_set& r = next(u);
      stack.push_back({d, r.begin(), r.end()});
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- model

Bddexpressionwood::Bddexpressionwood(quenda_manager* m) : manager(m) {
  nb_bdd_vars = m != nullptr ? static_cast<int>(m->var_count()) : 0;
  long len = 1;
  while (len < nb_bdd_vars) {
    if (len > kMaxLength)
      expr_messages::fatal_lines(expr_messages::kCtorNbVarsReached, expr_messages::kProgramAborted);
    len *= 2;
  }
  length = static_cast<int>(len);
  exp_table.assign(static_cast<std::size_t>(length), nullptr);
  to_vars.assign(static_cast<std::size_t>(length), index_set());
  late_dates.assign(static_cast<std::size_t>(length), 0);
}

Bddexpressionwood::Bddexpressionwood(const Bddexpressionwood* source) {
  const Bddexpressionwood& s = *source;
  nb_level = s.nb_level;
  common_bdd_manager = s.common_bdd_manager;
  if (common_bdd_manager == 1 || s.manager == nullptr) {
    manager = s.manager;
  } else {
    own_manager.reset(new quenda_manager(s.manager));
    manager = own_manager.get();
  }
  expression_ids = s.expression_ids;
  nb_bdd_vars = manager != nullptr ? static_cast<int>(manager->var_count()) : 0;
  // The source may not have followed its manager's latest variables yet:
  // the arrays must still cover every variable of the copy.
  long len = s.length;
  while (len < nb_bdd_vars) {
    if (len > kMaxLength)
      expr_messages::fatal_lines(expr_messages::kWoodNbVarsReached, expr_messages::kProgramAborted);
    len *= 2;
  }
  length = static_cast<int>(len);
  exp_table.assign(static_cast<std::size_t>(length), nullptr);
  to_vars.assign(static_cast<std::size_t>(length), index_set());
  late_dates.assign(static_cast<std::size_t>(length), 0);
  const int common = std::min(nb_bdd_vars, s.nb_bdd_vars);
  for (int i = 0; i < common; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (s.exp_table[k] != nullptr) exp_table[k] = new Bddexpression(this, *s.exp_table[k]);
    to_vars[k] = s.to_vars[k];
    late_dates[k] = s.late_dates[k];
  }
}

Bddexpressionwood::~Bddexpressionwood() {
  for (Bddexpression* e : exp_table) delete e;
  exp_table.clear();
}

bdd Bddexpressionwood::New_var_last(const std::string& n) {
  bdd v = manager->New_var_last(n);
  update_bdd_vars();
  return v;
}

void Bddexpressionwood::update_bdd_vars() {
  if (manager == nullptr) return;
  const long n = manager->var_count();
  if (nb_bdd_vars >= n) return;
  if (length < n) {
    long len = length;
    while (len < n) {
      if (len > kMaxLength)
        expr_messages::fatal_lines(expr_messages::kWoodNbVarsReached, expr_messages::kProgramAborted);
      len *= 2;
    }
    length = static_cast<int>(len);
    exp_table.resize(static_cast<std::size_t>(length), nullptr);
    to_vars.resize(static_cast<std::size_t>(length));
    late_dates.resize(static_cast<std::size_t>(length), 0);
    for (int i = 0; i < nb_bdd_vars; ++i)
      if (exp_table[static_cast<std::size_t>(i)] != nullptr)
        exp_table[static_cast<std::size_t>(i)]->internal_build_dependances();
  }
  for (long i = nb_bdd_vars; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    exp_table[k] = nullptr;
    to_vars[k].clear();
    late_dates[k] = 0;
  }
  nb_bdd_vars = static_cast<int>(n);
}

void Bddexpressionwood::learn_expression(Bddexpression* e) {
  using namespace expr_messages;
  if (e == nullptr) {
    std::cerr << kLearnInternal << "\n" << kLearnNoExpression << "\n\n";
    return;
  }
  quenda_manager* own = e->wood != nullptr && e->wood->manager != nullptr ? e->wood->manager : manager;
  const long i = own != nullptr ? own->Bdd_if_index(e->bdd_var) : -1;
  if (i < 0) {
    std::cerr << kLearnInternal << "\n" << kLearnNoLeftMember << "\n\n";
    return;
  }
  if (manager == nullptr || i >= manager->var_count()) {
    std::cerr << kLearnInternal << "\n" << kLearnNoVariable << "\n\n";
    return;
  }
  if (i >= nb_bdd_vars) update_bdd_vars();
  const std::size_t k = static_cast<std::size_t>(i);
  if (exp_table[k] == e) return;
  if (Bddexpression* old = exp_table[k]) {
    for (long d : old->dependances)
      if (d >= 0 && d < nb_bdd_vars) to_vars[static_cast<std::size_t>(d)].erase(i);
  } else {
    expression_ids.insert(i);
    invalidate_order();
  }
  exp_table[k] = e;
  for (long d : e->dependances)
    if (d >= 0 && d < nb_bdd_vars) to_vars[static_cast<std::size_t>(d)].insert(i);
  nb_level = static_cast<int>(std::max<long>({nb_level, e->early_date, late_dates[k]}));
}

Bddexpression* Bddexpressionwood::exp(int k) {
  if (k < 0 || k >= exp_number()) {
    std::cerr << expr_messages::kExpBadNumberHead << k << expr_messages::kExpBadNumberTail << "\n"
              << expr_messages::kExpPossible;
    write_set(std::cerr, expression_ids);
    std::cerr << "\n";
    return nullptr;
  }
  // The k-th non-null slot of the table. The indexes of the non-null slots
  // are kept as a vector until the table changes; the slots are read live,
  // and a slot found empty (a write through Exp_table()) forces a rescan.
  const std::size_t kk = static_cast<std::size_t>(k);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!exp_order_valid || attempt == 1) {
      exp_order.clear();
      for (int i = 0; i < nb_bdd_vars; ++i)
        if (exp_table[static_cast<std::size_t>(i)] != nullptr) exp_order.push_back(i);
      exp_order_valid = true;
    }
    if (kk < exp_order.size() && exp_table[static_cast<std::size_t>(exp_order[kk])] != nullptr)
      return exp_table[static_cast<std::size_t>(exp_order[kk])];
  }
  return nullptr;
}

// ---------------------------------------------------------------- dates
//
// The dates are the least fixpoint of "a reader is one later than what it
// reads" (early) and "what an equation reads is one later than the
// equation" (late), reached by raising dates along the reader and
// dependency edges. On an acyclic graph whose dates stay under the cut-off
// the fixpoint does not depend on the order of the raises, so it is
// computed in topological order in linear time. Otherwise (a loop, or dates
// that reach the cut-off) the raises are replayed in their depth-first
// order with explicit stacks, since the cut-off makes the order matter.

int Bddexpressionwood::compute_dates() {
  update_bdd_vars();
  if (nb_level != 0 || nb_bdd_vars <= 0) return nb_level;
  for (int i = 0; i < nb_bdd_vars; ++i) late_dates[static_cast<std::size_t>(i)] = 0;
  if (!fast_dates()) exact_dates();
  return nb_level;
}

bool Bddexpressionwood::fast_dates() {
  const std::size_t n = static_cast<std::size_t>(nb_bdd_vars);
  const long cut = 2L * nb_bdd_vars;

  // Early graph: i -> u for every reader u < n of i that has an equation.
  std::vector<long> indeg(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (long u : to_vars[i])
      if (u < nb_bdd_vars && exp_table[static_cast<std::size_t>(u)] != nullptr)
        ++indeg[static_cast<std::size_t>(u)];
  std::vector<long> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (indeg[i] == 0) order.push_back(static_cast<long>(i));
  for (std::size_t h = 0; h < order.size(); ++h)
    for (long u : to_vars[static_cast<std::size_t>(order[h])])
      if (u < nb_bdd_vars && exp_table[static_cast<std::size_t>(u)] != nullptr &&
          --indeg[static_cast<std::size_t>(u)] == 0)
        order.push_back(u);
  if (order.size() != n) return false;

  std::vector<long> early(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (exp_table[i] != nullptr) early[i] = exp_table[i]->early_date;
  long level = nb_level;
  for (long i : order) {
    const std::size_t k = static_cast<std::size_t>(i);
    const long d = exp_table[k] != nullptr ? early[k] + 1 : 1;
    for (long u : to_vars[k])
      if (u < nb_bdd_vars && exp_table[static_cast<std::size_t>(u)] != nullptr)
        early[static_cast<std::size_t>(u)] = std::max(early[static_cast<std::size_t>(u)], d);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (exp_table[i] == nullptr) continue;
    // A raised date, and the date of an equation nothing reads, count.
    if (early[i] != exp_table[i]->early_date || to_vars[i].empty())
      level = std::max(level, early[i] + 1);
  }

  // Late graph: equation i -> every d < n it reads.
  std::vector<long> outdeg(n, 0);
  std::vector<long> late_order;
  late_order.reserve(n);
  std::fill(indeg.begin(), indeg.end(), 0);
  for (std::size_t i = 0; i < n; ++i)
    if (exp_table[i] != nullptr)
      for (long d : exp_table[i]->dependances)
        if (d >= 0 && d < nb_bdd_vars) ++indeg[static_cast<std::size_t>(d)];
  for (std::size_t i = 0; i < n; ++i)
    if (indeg[i] == 0) late_order.push_back(static_cast<long>(i));
  for (std::size_t h = 0; h < late_order.size(); ++h) {
    const Bddexpression* e = exp_table[static_cast<std::size_t>(late_order[h])];
    if (e == nullptr) continue;
    for (long d : e->dependances)
      if (d >= 0 && d < nb_bdd_vars && --indeg[static_cast<std::size_t>(d)] == 0)
        late_order.push_back(d);
  }
  if (late_order.size() != n) return false;
  std::vector<long> late(n, 0);
  for (long i : late_order) {
    const Bddexpression* e = exp_table[static_cast<std::size_t>(i)];
    if (e == nullptr) continue;
    const long l = late[static_cast<std::size_t>(i)] + 1;
    for (long d : e->dependances)
      if (d >= 0 && d < nb_bdd_vars)
        late[static_cast<std::size_t>(d)] = std::max(late[static_cast<std::size_t>(d)], l);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (late[i] > 0) level = std::max(level, late[i] + 1);
  if (level > cut) return false;

  for (std::size_t i = 0; i < n; ++i) {
    for (long u : to_vars[i])
      if (u >= nb_bdd_vars)
        std::cerr << expr_messages::kComputeDateTooMany << u << ">= " << nb_bdd_vars << "\n";
    if (exp_table[i] != nullptr) exp_table[i]->early_date = early[i];
    late_dates[i] = late[i];
  }
  nb_level = static_cast<int>(level);
  return true;
}

void Bddexpressionwood::exact_dates() {
  for (int i = 0; i < nb_bdd_vars; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    Bddexpression* e = exp_table[k];
    if (!to_vars[k].empty()) {
      // The date is read again for every reader: in a loop, propagating to
      // one reader may raise i's own date.
      for (long u : to_vars[k]) {
        if (u < nb_bdd_vars)
          early_propagation(u, e != nullptr ? e->early_date + 1 : 1);
        else
          std::cerr << expr_messages::kComputeDateTooMany << u << ">= " << nb_bdd_vars << "\n";
      }
    } else if (e != nullptr) {
      nb_level = static_cast<int>(std::max<long>(nb_level, e->early_date + 1));
    }
    if (e != nullptr) {
      const std::vector<long> deps(e->dependances.begin(), e->dependances.end());
      for (long d : deps)
        if (d < nb_bdd_vars) late_propagation(d, e->getLateDate() + 1);
    }
  }
}

void Bddexpressionwood::early_propagation(long index, long date) {
  const long cut = 2L * nb_bdd_vars;
  // Raises one date; true when the readers must follow.
  auto raise = [&](long i, long d) {
    if (!has_exp(i)) return false;
    Bddexpression* e = exp_table[static_cast<std::size_t>(i)];
    if (e->early_date >= d) return false;
    e->early_date = d;
    nb_level = static_cast<int>(std::max<long>(nb_level, d + 1));
    return nb_level <= cut;
  };
  raise_along(index, date, nb_bdd_vars, raise,
              [&](long i) -> const index_set& { return to_vars[static_cast<std::size_t>(i)]; });
}

void Bddexpressionwood::late_propagation(long index, long date) {
  const long cut = 2L * nb_bdd_vars;
  // Raises one date; true when what its equation reads must follow.
  auto raise = [&](long i, long d) {
    if (i < 0 || i >= length) return false;
    long& l = late_dates[static_cast<std::size_t>(i)];
    if (l >= d && l != 0) return false;
    l = d;
    nb_level = static_cast<int>(std::max<long>(nb_level, d + 1));
    return has_exp(i) && nb_level <= cut;
  };
  raise_along(index, date, nb_bdd_vars, raise, [&](long i) -> const index_set& {
    return exp_table[static_cast<std::size_t>(i)]->dependances;
  });
}

std::list<long> Bddexpressionwood::earliest_sort() const {
  std::vector<std::pair<long, long>> keyed;
  for (long i : expression_ids) {
    if (!has_exp(i)) continue;
    const long d = exp_table[static_cast<std::size_t>(i)]->early_date;
    if (d >= 0 && d <= nb_level) keyed.emplace_back(d, i);
  }
  std::sort(keyed.begin(), keyed.end());
  std::list<long> out;
  for (const auto& p : keyed) out.push_back(p.second);
  return out;
}

std::list<long> Bddexpressionwood::latest_sort() const {
  const std::vector<long> order = latest_order();
  return std::list<long>(order.begin(), order.end());
}

std::vector<long> Bddexpressionwood::latest_order() const {
  std::vector<long> indexes, dates;
  for (long i : expression_ids) {
    if (!has_exp(i)) continue;
    const long d = late_dates[static_cast<std::size_t>(i)];
    if (d >= 0 && d <= nb_level) {
      indexes.push_back(i);
      dates.push_back(d);
    }
  }
  std::vector<long> order(indexes.size());
  // The indexes come increasing: placed by decreasing date, each date's in
  // the order they come, they are sorted. Counted by date while the dates
  // are few for the equations, sorted otherwise.
  if (static_cast<std::size_t>(nb_level) <= 4 * indexes.size() + 64) {
    std::vector<std::size_t> next(static_cast<std::size_t>(nb_level) + 2, 0);
    for (long d : dates) ++next[static_cast<std::size_t>(nb_level - d) + 1];
    for (std::size_t k = 1; k < next.size(); ++k) next[k] += next[k - 1];
    for (std::size_t e = 0; e < indexes.size(); ++e) order[next[static_cast<std::size_t>(nb_level - dates[e])]++] = indexes[e];
    return order;
  }
  std::vector<std::pair<long, long>> keyed;
  keyed.reserve(indexes.size());
  for (std::size_t e = 0; e < indexes.size(); ++e) keyed.emplace_back(-dates[e], indexes[e]);
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t e = 0; e < keyed.size(); ++e) order[e] = keyed[e].second;
  return order;
}

std::list<long> Bddexpressionwood::loop_detection() {
  if (nb_level == 0) compute_dates();
  std::list<long> out;
  if (nb_bdd_vars < nb_level)
    for (int i = 0; i < nb_bdd_vars; ++i) {
      const Bddexpression* e = exp_table[static_cast<std::size_t>(i)];
      if (e != nullptr && (e->early_date > nb_bdd_vars || late_dates[static_cast<std::size_t>(i)] > nb_bdd_vars))
        out.push_back(i);
    }
  return out;
}

// ---------------------------------------------------------------- simplifications

bool Bddexpressionwood::dependances_match(const Bddexpression& e) const {
  if (e.bdd_exp.manager_ref() != manager || e.bdd_exp.node() == nullptr) return false;
  const std::vector<long>& support = manager->internals().node_support(e.bdd_exp.node());
  if (support.size() != e.dependances.size()) return false;
  for (long id : support)
    if (e.dependances.count(id >= 0 ? manager->internals().index_of_id[static_cast<std::size_t>(id)] : id) == 0) return false;
  return true;
}

void Bddexpressionwood::reduce_expressions(const bdd& c, const std::list<int>& keep) {
  for (long x : expression_ids) {
    if (!has_exp(x)) continue;
    Bddexpression* e = exp_table[static_cast<std::size_t>(x)];
    if (!defined(e->bdd_exp)) continue;
    bdd reduced = manager->Bdd_reduce(e->bdd_exp, c);
    // Most right sides do not read the condition and come back as they
    // were: when their dependances already match, nothing would change.
    if (reduced == e->bdd_exp) {
      update_bdd_vars();
      if (e->abstraction != 0 || dependances_match(*e)) continue;
    }
    const std::set<long> before = e->set_of_index_used_variables();
    e->bdd_exp = std::move(reduced);
    e->build_normal_dependances();
    const std::set<long> after = e->set_of_index_used_variables();
    if (after == before) continue;
    for (long d : after)
      if (d >= 0 && d < nb_bdd_vars && before.count(d) == 0) to_vars[static_cast<std::size_t>(d)].insert(x);
    for (long d : before)
      if (d >= 0 && d < nb_bdd_vars && after.count(d) == 0) to_vars[static_cast<std::size_t>(d)].erase(x);
  }
  constants_propagation(keep);
}

// Passes over expression_ids in increasing order, each substituting every
// constant equation it meets, until a pass changes nothing. An equation acts
// at most once (acting empties its reader set, and nothing refills a reader
// set here), and it acts in the first pass that meets it constant. So the
// passes are replayed without rescanning: an equation made constant by x
// acts later in the same pass when its index is above x, in the next pass
// otherwise. The substitutions happen in the very same order.
void Bddexpressionwood::constants_propagation(const std::list<int>& keep) {
  auto eligible = [&](long x) {
    if (!has_exp(x)) return false;
    const Bddexpression* e = exp_table[static_cast<std::size_t>(x)];
    if (to_vars[static_cast<std::size_t>(x)].empty() || e->abstraction != 0) return false;
    return manager->Bdd_is_tautology(e->bdd_exp, 1) != 0 || manager->Bdd_is_tautology(e->bdd_exp, 0) != 0;
  };
  std::set<long> current;
  std::set<long> next;
  for (long x : expression_ids)
    if (eligible(x)) current.insert(x);
  std::vector<long> deleted;
  // The literal of the equation being substituted, the other entries absent.
  std::vector<int> literals(static_cast<std::size_t>(nb_bdd_vars > 0 ? nb_bdd_vars : 1), 2);
  while (!current.empty()) {
    while (!current.empty()) {
      const long x = *current.begin();
      current.erase(current.begin());
      if (!eligible(x)) continue;
      const std::size_t k = static_cast<std::size_t>(x);
      Bddexpression* e = exp_table[k];
      const bool one = manager->Bdd_is_tautology(e->bdd_exp, 1) != 0;
      bdd lit = manager->Bdd_var_by_index(x);
      if (!one) lit = manager->Bdd_not(lit);
      literals[k] = one ? 1 : 0;
      std::vector<long> gone;
      for (long u : to_vars[k]) {
        if (!has_exp(u)) {
          gone.push_back(u);
          continue;
        }
        Bddexpression* r = exp_table[static_cast<std::size_t>(u)];
        if (r->abstraction != 0) continue;
        // The handle Bdd_reduce returns, without a literal array per call.
        if (defined(r->bdd_exp)) r->bdd_exp = manager->Bdd_cube_reduce(r->bdd_exp, lit, literals.data(), x);
        r->internal_build_dependances();
        if (u != x && eligible(u)) (u > x ? current : next).insert(u);
      }
      literals[k] = 2;
      for (long u : gone) to_vars[k].erase(u);
      if (!in_keep(keep, e->user_type)) {
        delete e;
        exp_table[k] = nullptr;
        deleted.push_back(x);
        invalidate_order();
      }
      to_vars[k].clear();
    }
    current.swap(next);
  }
  for (long x : deleted) expression_ids.erase(x);
  internal_global_build_dependances();
}

void Bddexpressionwood::internal_global_build_dependances() {
  for (int i = 0; i < nb_bdd_vars; ++i) to_vars[static_cast<std::size_t>(i)].clear();
  for (int i = 0; i < nb_bdd_vars; ++i) {
    Bddexpression* e = exp_table[static_cast<std::size_t>(i)];
    if (e == nullptr) continue;
    e->internal_build_dependances();
    for (long d : e->dependances)
      if (d >= 0 && d < nb_bdd_vars) to_vars[static_cast<std::size_t>(d)].insert(i);
  }
}

// The first non-constant equation of latest_sort() is the one with the
// largest late date (ties: smallest index) among the dates that the sort
// lists; found in one pass without building the list.
bdd Bddexpressionwood::reduce_proposition_by_assertion() {
  long best = -1;
  long best_late = -1;
  for (long i : expression_ids) {
    if (!has_exp(i)) continue;
    const long l = late_dates[static_cast<std::size_t>(i)];
    if (l < 0 || l > nb_level || l <= best_late) continue;
    if (manager->Bdd_is_tautology(exp_table[static_cast<std::size_t>(i)]->bdd_exp) != 0) continue;
    best = i;
    best_late = l;
  }
  if (best < 0) return manager->Bdd_one();
  return manager->Bdd_one_implicant(exp_table[static_cast<std::size_t>(best)]->bdd_exp);
}

// ---------------------------------------------------------------- cycle checks
//
// Both walks follow every path of the graph and act only when a path gets
// deeper than nb_bdd_vars, which needs a loop. A node from which no loop is
// reachable therefore returns a value that does not depend on the path: its
// weight plus the largest value below it. The memo holds that value and the
// height (longest chain below) of such nodes, so the walk replays only the
// paths that can reach the depth limit and stays linear on loop-free graphs.

struct Bddexpressionwood::graph_memo {
  std::vector<char> looping;  // 1: a loop is reachable from the node
  std::vector<long> height;   // longest chain of edges below the node
  std::vector<long> value;    // weight plus the largest value below
  std::vector<char> done;
};

namespace {

// Tarjan's components over the nodes reachable from root, iteratively.
// succ(v, out) lists the successors of v. Components come out sinks first,
// which is the order the memo needs.
template <class Succ, class Finish>
void strong_components(long root, std::size_t n, Succ succ, Finish finish) {
  std::vector<long> idx(n, -1), low(n, 0);
  std::vector<char> on_stack(n, 0);
  std::vector<long> comp_stack;
  struct frame {
    long v;
    std::vector<long> next;
    std::size_t pos;
  };
  std::vector<frame> calls;
  long counter = 0;
  auto enter = [&](long v) {
    idx[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = counter++;
    comp_stack.push_back(v);
    on_stack[static_cast<std::size_t>(v)] = 1;
    frame f{v, {}, 0};
    succ(v, f.next);
    calls.push_back(std::move(f));
  };
  enter(root);
  while (!calls.empty()) {
    frame& f = calls.back();
    const std::size_t fv = static_cast<std::size_t>(f.v);
    if (f.pos < f.next.size()) {
      const long w = f.next[f.pos++];
      const std::size_t k = static_cast<std::size_t>(w);
      if (idx[k] < 0) {
        enter(w);
      } else if (on_stack[k]) {
        low[fv] = std::min(low[fv], idx[k]);
      }
      continue;
    }
    if (low[fv] == idx[fv]) {
      std::vector<long> comp;
      long w;
      do {
        w = comp_stack.back();
        comp_stack.pop_back();
        on_stack[static_cast<std::size_t>(w)] = 0;
        comp.push_back(w);
      } while (w != f.v);
      finish(comp);
    }
    const long v = f.v;
    calls.pop_back();
    if (!calls.empty()) {
      const std::size_t p = static_cast<std::size_t>(calls.back().v);
      low[p] = std::min(low[p], low[static_cast<std::size_t>(v)]);
    }
  }
}

}  // namespace

template <class Succ>
static void fill_memo(long root, std::size_t n, Succ succ, const std::vector<Bddexpression*>& table,
                      std::vector<char>& looping, std::vector<long>& height, std::vector<long>& value,
                      std::vector<char>& done) {
  looping.assign(n, 0);
  height.assign(n, 0);
  value.assign(n, 0);
  done.assign(n, 0);
  std::vector<long> next;
  strong_components(root, n, succ, [&](const std::vector<long>& comp) {
    bool loop = comp.size() > 1;
    for (long v : comp) {
      next.clear();
      succ(v, next);
      for (long s : next)
        if (s == v || looping[static_cast<std::size_t>(s)]) loop = true;
    }
    for (long v : comp) {
      const std::size_t k = static_cast<std::size_t>(v);
      done[k] = 1;
      if (loop) {
        looping[k] = 1;
        continue;
      }
      next.clear();
      succ(v, next);
      long h = 0;
      long m = 0;
      for (long s : next) {
        h = std::max(h, height[static_cast<std::size_t>(s)] + 1);
        m = std::max(m, value[static_cast<std::size_t>(s)]);
      }
      height[k] = h;
      value[k] = (table[k] != nullptr ? table[k]->weight : 0) + m;
    }
  });
}

void Bddexpressionwood::build_down_memo(long root, graph_memo& memo) {
  auto succ = [this](long v, std::vector<long>& out) {
    if (v < 0 || v >= nb_bdd_vars) return;
    for (long u : to_vars[static_cast<std::size_t>(v)])
      if (has_exp(u)) out.push_back(u);
  };
  fill_memo(root, static_cast<std::size_t>(nb_bdd_vars), succ, exp_table, memo.looping, memo.height,
            memo.value, memo.done);
}

void Bddexpressionwood::build_up_memo(long root, graph_memo& memo) {
  auto succ = [this](long v, std::vector<long>& out) {
    if (!has_exp(v)) return;
    for (long d : exp_table[static_cast<std::size_t>(v)]->dependances)
      if (has_exp(d)) out.push_back(d);
  };
  fill_memo(root, static_cast<std::size_t>(nb_bdd_vars), succ, exp_table, memo.looping, memo.height,
            memo.value, memo.done);
}

long Bddexpressionwood::down_critical_path(long index, long depth, long base) {
  graph_memo memo;
  if (index >= 0 && index < nb_bdd_vars) build_down_memo(index, memo);
  return down_walk(index, depth, base, &memo);
}

long Bddexpressionwood::up_critical_path(long index, long depth, long base) {
  graph_memo memo;
  if (has_exp(index)) build_up_memo(index, memo);
  return up_walk(index, depth, base, &memo);
}

long Bddexpressionwood::down_walk(long index, long depth, long base, graph_memo* memo) {
  struct frame {
    long depth, base, m;
    index_set::const_iterator it, end;
  };
  if (index < 0 || index >= nb_bdd_vars || to_vars[static_cast<std::size_t>(index)].empty()) return base;
  std::vector<frame> stack;
  const index_set& first = to_vars[static_cast<std::size_t>(index)];
  stack.push_back({depth, base, 0, first.begin(), first.end()});
  long result = base;
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.it == f.end) {
      result = f.base + f.m;
      stack.pop_back();
      if (!stack.empty()) stack.back().m = std::max(stack.back().m, result);
      continue;
    }
    const long u = *f.it++;
    if (!has_exp(u)) continue;
    if (f.depth >= nb_bdd_vars) {
      std::cerr << expr_messages::kDownWarning << "\n" << expr_messages::kDownCycle << "\n";
      continue;
    }
    const std::size_t k = static_cast<std::size_t>(u);
    const long child_depth = f.depth + 1;
    const long w = exp_table[k]->weight;
    // A loop-free node whose longest chain stays within the limit has no
    // effect and a known value.
    if (memo != nullptr && k < memo->done.size() && memo->done[k] && !memo->looping[k] &&
        (memo->height[k] == 0 || child_depth + memo->height[k] <= nb_bdd_vars)) {
      f.m = std::max(f.m, memo->value[k]);
      continue;
    }
    const index_set& r = to_vars[k];
    if (r.empty()) {
      f.m = std::max(f.m, w);
      continue;
    }
    stack.push_back({child_depth, w, 0, r.begin(), r.end()});
  }
  return result;
}

long Bddexpressionwood::up_walk(long index, long depth, long base, graph_memo* memo) {
  struct frame {
    long depth, base, c, m;
    std::vector<long> deps;
    std::size_t pos;
  };
  std::vector<frame> stack;
  long result = base;
  bool changed = false;  // a substitution made the memo stale
  // Enters the call (v, d, b); false when it returned at once.
  auto enter = [&](long v, long d, long b) {
    if (!has_exp(v)) {
      result = b;
      return false;
    }
    Bddexpression* e = exp_table[static_cast<std::size_t>(v)];
    frame f{d, b, e->weight, e->weight, std::vector<long>(e->dependances.begin(), e->dependances.end()), 0};
    if (d >= nb_bdd_vars) {
      useless_local(v);
      changed = true;
    }
    stack.push_back(std::move(f));
    return true;
  };
  if (!enter(index, depth, base)) return result;
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.pos == f.deps.size()) {
      result = f.base + f.m;
      stack.pop_back();
      if (!stack.empty()) stack.back().m = std::max(stack.back().m, result);
      continue;
    }
    const long d = f.deps[f.pos++];
    if (!has_exp(d)) continue;
    const std::size_t k = static_cast<std::size_t>(d);
    const long child_depth = f.depth + 1;
    const long c = f.c;
    if (!changed && memo != nullptr && k < memo->done.size() && memo->done[k] && !memo->looping[k] &&
        child_depth + memo->height[k] < nb_bdd_vars) {
      f.m = std::max(f.m, c + memo->value[k]);
      continue;
    }
    if (!enter(d, child_depth, c)) stack.back().m = std::max(stack.back().m, result);
  }
  return result;
}

void Bddexpressionwood::useless_local(long b) {
  if (!has_exp(b)) return;
  const std::size_t kb = static_cast<std::size_t>(b);
  Bddexpression* e = exp_table[kb];
  if (to_vars[kb].empty() || e->dependances.empty()) return;
  e->internal_build_dependances();
  if (e->dependances.count(b) != 0) {
    std::cerr << expr_messages::kSelfDependanceHead << b << expr_messages::kSelfDependanceTail << "\n"
              << expr_messages::kSelfDependanceExpression << *e << "\n\n"
              << expr_messages::kSelfDependanceWood << "\n"
              << *this << "\n";
    expr_messages::fatal(1);
  }
  ++substitutions;
  const std::vector<long> deps(e->dependances.begin(), e->dependances.end());
  for (long d : deps) {
    if (d < 0 || d >= nb_bdd_vars) continue;
    index_set& into = to_vars[static_cast<std::size_t>(d)];
    into.erase(b);
    std::vector<long> gone;
    for (long u : to_vars[kb]) {
      if (has_exp(u)) {
        if (defined(e->bdd_exp)) {
          Bddexpression* r = exp_table[static_cast<std::size_t>(u)];
          r->bdd_exp = manager->Bdd_compose(r->bdd_exp, e->bdd_var, e->bdd_exp);
          r->internal_build_dependances();
        }
      } else {
        gone.push_back(u);
      }
      into.insert(u);
    }
    for (long u : gone) to_vars[kb].erase(u);
  }
  to_vars[kb].clear();
}

void Bddexpressionwood::set_bdd_exp_walks(long a, const std::vector<long>& deps) {
  down_critical_path(a, 0, 0);
  graph_memo memo;
  bool fresh = false;
  for (long d : deps) {
    if (d >= 0 && d < nb_bdd_vars) to_vars[static_cast<std::size_t>(d)].insert(a);
    if (!fresh && has_exp(a)) {
      build_up_memo(a, memo);
      fresh = true;
    }
    const long before = substitutions;
    up_walk(a, 0, 1, fresh ? &memo : nullptr);
    if (substitutions != before) fresh = false;
  }
}

// ---------------------------------------------------------------- text

void Bddexpressionwood::stat(std::ostream& os) const {
  const long count = manager != nullptr ? manager->var_count() : 0;
  os << "wood Bddexpression statistics:\n";
  os << "  - adress: " << static_cast<const void*>(this) << "\n";
  os << "  - bbd variables number of the bdd manager: " << count << "\n";
  os << "  - variables number used : " << nb_bdd_vars << "\n";
  if (count != nb_bdd_vars) os << "INTERNAL ERROR: bdd variables number doesn't corresponding !!!\n";
  os << "  - arrays's length  : " << length << "\n";
  os << "  - expression ids set ";
  write_set(os, expression_ids);
  os << "\n";
  os << "  - nb levels " << nb_level << "\n";
  // Indexes by date, so that listing every level stays linear.
  const std::size_t levels = static_cast<std::size_t>(nb_level) + 1;
  std::vector<std::vector<long>> by_early(levels), by_late(levels);
  for (int i = 0; i < nb_bdd_vars; ++i) {
    const Bddexpression* e = exp_table[static_cast<std::size_t>(i)];
    if (e == nullptr) continue;
    if (e->early_date >= 0 && e->early_date <= nb_level) by_early[static_cast<std::size_t>(e->early_date)].push_back(i);
    const long l = late_dates[static_cast<std::size_t>(i)];
    if (l >= 0 && l <= nb_level) by_late[static_cast<std::size_t>(l)].push_back(i);
  }
  for (std::size_t level = 0; level < levels; ++level) {
    os << "      level: " << level << "\n";
    os << "        early date: ";
    for (long i : by_early[level]) os << i << " ";
    os << "\n";
    os << "        late date: ";
    for (long i : by_late[level]) os << i << " ";
    os << "\n";
  }
  os << "\n";
  os << "   earliest date sorting:\n";
  for (long i : earliest_sort()) os << i << " ";
  os << "\n\n";
  os << "   latest date sorting:\n";
  for (long i : latest_sort()) os << i << " ";
  os << "\n\n";
}

std::ostream& operator<<(std::ostream& os, const Bddexpressionwood& w) {
  w.stat(os);
  os << "Equations list:\n";
  for (int i = 0; i < w.nb_bdd_vars; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    os << i << ": ";
    if (const Bddexpression* e = w.exp_table[k]) {
      os << *e << " dates (" << e->early_date << "," << e->getLateDate() << ")" << " from vars ";
      write_set(os, e->dependances);
    } else {
      os << (w.manager != nullptr ? w.manager->Name_var_by_index(i) : std::string("?")) << " = - dates (0,"
         << w.late_dates[k] << ")";
    }
    os << "  to vars ";
    write_set(os, w.to_vars[k]);
    os << "\n";
  }
  return os;
}
