#include "automaton/successor_walk.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>

#include "automaton/automaton_messages.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

namespace msg = automaton_messages;

struct successor_walk::impl {
  impl(quenda_manager* m, Bddexpressionwood* w, long s, long i, long o)
      : m_(m), w_(w), s_(s), first_output_(2 * s + i), nb_outputs_(o) {}

  bool build(const bdd& state) {
    if (!m_->Bdd_is_cube(state)) return false;
    const long n = w_->Nb_bdd_vars();
    if (m_->var_count() != n) return false;
    slot_of_.assign(static_cast<std::size_t>(n), -1);
    readers_.assign(static_cast<std::size_t>(n), {});
    Bddexpression** table = w_->Exp_table();
    for (long x : w_->Expression_ids()) {
      const Bddexpression* e = table[x];
      if (e == nullptr) continue;
      if (e->abstraction != 0 || e->bdd_exp.node() == nullptr) return false;
      if (x < s_ || (x >= 2 * s_ && x < first_output_)) return false;
      const bool register_or_output = x < 2 * s_ || x < first_output_ + nb_outputs_;
      if (register_or_output && e->getUserType() != 1) return false;
      const int slot = static_cast<int>(var_of_.size());
      slot_of_[x] = slot;
      var_of_.push_back(x);
      rhs_.push_back(e->bdd_exp);
      for (long d : e->getDependances())
        if (d >= 0 && d < n) readers_[d].push_back(slot);
    }
    for (long x : w_->latest_sort())
      if (slot_of_[x] >= 0) order_.push_back(slot_of_[x]);
    stamp_.assign(rhs_.size(), 0);
    is_constant_.resize(rhs_.size());
    for (std::size_t x = 0; x < rhs_.size(); ++x) is_constant_[x] = static_cast<char>(m_->Bdd_is_tautology(rhs_[x]));
    literals_.assign(static_cast<std::size_t>(n > 0 ? n : 1), 2);
    literal_cubes_.assign(static_cast<std::size_t>(2 * n), bdd());
    return true;
  }

  int run(const bdd& state, bdd* conditions, bdd* next_states, bdd* outputs, int capacity) {
    capacity_ = capacity;
    // The state fixes the state variables; then every constant spreads.
    if (!m_->Bdd_is_tautology(state)) cofactor_readers(state);
    pending_.clear();
    for (std::size_t x = 0; x < rhs_.size(); ++x)
      if (constant(static_cast<int>(x))) pending_.push_back(static_cast<int>(x));
    propagate();
    log_.clear();  // the state's changes are never undone
    std::vector<int> path;
    explore(m_->Bdd_one(), 0, path);
    if (overflow_) return capacity + 1;
    std::stable_sort(leaves_.begin(), leaves_.end(), [](const leaf& a, const leaf& b) {
      if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
      return a.path < b.path;
    });
    for (std::size_t k = 0; k < leaves_.size(); ++k) {
      conditions[k] = leaves_[k].condition;
      next_states[k] = leaves_[k].next_state;
      outputs[k] = leaves_[k].outputs;
    }
    return static_cast<int>(leaves_.size());
  }

  struct leaf {
    std::vector<int> path;
    bdd condition, next_state, outputs;
  };

  bool constant(int slot) const { return is_constant_[slot] != 0; }

  void set(int slot, bdd value) {
    log_.push_back({slot, std::move(rhs_[slot]), is_constant_[slot]});
    rhs_[slot] = std::move(value);
    is_constant_[slot] = static_cast<char>(m_->Bdd_is_tautology(rhs_[slot]));
    if (is_constant_[slot]) pending_.push_back(slot);
  }

  // Loads the cube c and its literals into cube_ and literals_; c must
  // outlive the loaded cube.
  void load_cube(const bdd& c) {
    cube_ = &c;
    assigned_.clear();
    bdd rest = c;
    while (!m_->Bdd_is_tautology(rest)) {
      const long v = m_->Bdd_if_index(rest);
      bdd high = m_->Bdd_then(rest);
      if (m_->Bdd_is_tautology(high, 0)) {
        literals_[v] = 0;
        rest = m_->Bdd_else(rest);
      } else {
        literals_[v] = 1;
        rest = std::move(high);
      }
      assigned_.push_back(v);
    }
    deepest_ = assigned_.empty() ? -1 : assigned_.back();
  }

  void unload_cube() {
    for (long v : assigned_) literals_[v] = 2;
    assigned_.clear();
    cube_ = nullptr;
  }

  // The right side of slot cofactored by the loaded cube.
  bdd cofactor(int slot) { return m_->Bdd_cube_reduce(rhs_[slot], *cube_, literals_.data(), deepest_); }

  // The literal of variable index v with the value (0 or 1), made once per walk.
  const bdd& literal_cube(long v, int value) {
    bdd& literal = literal_cubes_[static_cast<std::size_t>(2 * v + value)];
    if (literal.node() == nullptr) {
      literal = m_->Bdd_var_by_index(v);
      if (value == 0) literal = m_->Bdd_not(literal);
    }
    return literal;
  }

  // Cofactors by the cube c every right side that reads one of its variables.
  void cofactor_readers(const bdd& c) {
    load_cube(c);
    ++generation_;
    std::vector<int> touched;
    for (long v : assigned_)
      for (int u : readers_[v])
        if (stamp_[u] != generation_) stamp_[u] = generation_, touched.push_back(u);
    std::sort(touched.begin(), touched.end());
    for (int u : touched) {
      if (constant(u)) continue;
      bdd r = cofactor(u);
      if (r != rhs_[u]) set(u, std::move(r));
    }
    unload_cube();
  }

  // Substitutes every pending constant into the right sides that read it.
  void propagate() {
    while (!pending_.empty()) {
      const int x = pending_.back();
      pending_.pop_back();
      const long v = var_of_[x];
      literals_[v] = m_->Bdd_is_tautology(rhs_[x], 1);
      cube_ = &literal_cube(v, literals_[v]);
      assigned_.assign(1, v);
      deepest_ = v;
      for (int u : readers_[v]) {
        if (constant(u)) continue;
        bdd r = cofactor(u);
        if (r != rhs_[u]) set(u, std::move(r));
      }
      unload_cube();
    }
  }

  void undo(std::size_t mark) {
    while (log_.size() > mark) {
      change& last = log_.back();
      rhs_[last.slot] = std::move(last.previous);
      is_constant_[last.slot] = last.was_constant;
      log_.pop_back();
    }
  }

  void explore(const bdd& g, std::size_t cursor, std::vector<int>& path) {
    if (overflow_) return;
    while (cursor < order_.size() && constant(order_[cursor])) ++cursor;
    if (cursor == order_.size()) {
      record(g, path);
      return;
    }
    // Children: the implicant f, then the disjoint cubes of not f.
    std::vector<bdd> children{m_->Bdd_one_implicant(rhs_[order_[cursor]])};
    std::list<bdd> cubes;
    m_->Bdd_sop_0(m_->Bdd_not(children[0]), cubes);
    children.insert(children.end(), cubes.begin(), cubes.end());
    for (std::size_t rank = 0; rank < children.size() && !overflow_; ++rank) {
      const std::size_t mark = log_.size();
      cofactor_readers(children[rank]);
      propagate();
      path.push_back(static_cast<int>(rank));
      explore(m_->Bdd_and(children[rank], g), cursor, path);
      path.pop_back();
      undo(mark);
    }
  }

  // Literal of variable index fixed by the equation of equation_index.
  bdd literal_of(long equation_index, long variable_index, const char* message, long reported) {
    const int slot = slot_of_[equation_index];
    return fixed_literal(m_, slot < 0 ? nullptr : &rhs_[slot], variable_index, message, reported);
  }

  void record(const bdd& g, const std::vector<int>& path) {
    if (static_cast<int>(leaves_.size()) >= capacity_) {
      overflow_ = true;
      return;
    }
    leaf l;
    l.path = path;
    l.condition = g;
    // Literals are found in variable order, the order of the messages.
    literal_row_.clear();
    for (long k = 0; k < s_; ++k) literal_row_.push_back(literal_of(s_ + k, k, msg::kNoEvaluationRegister, k));
    l.next_state = product_from_last(m_, literal_row_);
    literal_row_.clear();
    for (long j = 0; j < nb_outputs_; ++j)
      literal_row_.push_back(literal_of(first_output_ + j, first_output_ + j, msg::kNoEvaluationOutput, j));
    l.outputs = product_from_last(m_, literal_row_);
    leaves_.push_back(std::move(l));
  }

  quenda_manager* m_;
  Bddexpressionwood* w_;
  long s_, first_output_, nb_outputs_;
  std::vector<bdd> literal_row_;  // literals of one product, in variable order
  int capacity_ = 0;
  bool overflow_ = false;
  std::vector<int> slot_of_;               // by variable index: slot of its equation, -1 without
  std::vector<long> var_of_;               // by slot: variable index
  std::vector<bdd> rhs_;                   // by slot: right side on the current path
  std::vector<std::vector<int>> readers_;  // by variable index: slots that read it
  std::vector<int> order_;                 // slots in latest-date order
  std::vector<int> pending_;               // constant slots still to substitute
  std::vector<char> is_constant_;          // by slot: rhs_ is a constant
  struct change {
    int slot;
    bdd previous;
    char was_constant;
  };
  std::vector<change> log_;                // undone per child
  std::vector<unsigned> stamp_;
  unsigned generation_ = 0;
  const bdd* cube_ = nullptr;   // the loaded cube
  std::vector<bdd> literal_cubes_;  // by 2 * variable index + value: literals made so far
  std::vector<int> literals_;  // by variable index: the loaded cube (2: absent)
  std::vector<long> assigned_;  // variables of the loaded cube, increasing
  long deepest_ = -1;           // largest of them
  std::vector<leaf> leaves_;
};


successor_walk::successor_walk(quenda_manager* m, Bddexpressionwood* w, long s, long i, long o)
    : impl_(new impl(m, w, s, i, o)) {}

successor_walk::~successor_walk() = default;

bool successor_walk::build(const bdd& state) { return impl_->build(state); }

int successor_walk::run(const bdd& state, bdd* conditions, bdd* next_states, bdd* outputs, int capacity) {
  return impl_->run(state, conditions, next_states, outputs, capacity);
}

bdd fixed_literal(quenda_manager* m, const bdd* right_side, long variable_index, const char* message,
                  long reported) {
  if (right_side == nullptr) return m->Bdd_one();
  if (m->Bdd_is_tautology(*right_side, 0)) return m->Bdd_not(m->Bdd_var_by_index(variable_index));
  if (m->Bdd_is_tautology(*right_side, 1)) return m->Bdd_var_by_index(variable_index);
  msg::report(message + std::to_string(reported));
  return m->Bdd_one();
}

bdd product_from_last(quenda_manager* m, const std::vector<bdd>& literals) {
  bdd product = m->Bdd_one();
  for (std::size_t k = literals.size(); k-- > 0;) product = m->Bdd_and(literals[k], product);
  return product;
}
