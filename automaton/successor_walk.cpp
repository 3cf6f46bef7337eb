#include "automaton/successor_walk.h"

#include <algorithm>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "automaton/automaton_messages.h"
#include "bdd/quenda_manager_internal.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

namespace msg = automaton_messages;

struct successor_walk::impl {
  impl(quenda_manager* m, Bddexpressionwood* w, long s, long i, long o)
      : m_(m), w_(w), s_(s), first_output_(2 * s + i), nb_outputs_(o) {}

  // The part of the preparation that depends only on the forest; done once.
  bool prepare() {
    if (prepared_) return ready_;
    prepared_ = true;
    const long n = w_->Nb_bdd_vars();
    if (m_->var_count() != n) return false;
    var_count_ = n;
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
    for (long x : w_->latest_order())
      if (slot_of_[x] >= 0) order_.push_back(slot_of_[x]);
    stamp_.assign(rhs_.size(), 0);
    is_constant_.resize(rhs_.size());
    for (std::size_t x = 0; x < rhs_.size(); ++x) is_constant_[x] = static_cast<char>(m_->Bdd_is_tautology(rhs_[x]));
    in_order_.assign(rhs_.size(), 0);
    for (int slot : order_) in_order_[slot] = 1;
    open_in_order_ = 0;
    for (int slot : order_) open_in_order_ += is_constant_[slot] == 0;
    register_of_slot_.assign(rhs_.size(), -1);
    register_key_.assign(static_cast<std::size_t>((s_ + 3) / 4), '\0');
    open_registers_ = 0;
    for (long k = 0; k < s_; ++k) {
      const int slot = slot_of_[s_ + k];
      if (slot >= 0) register_of_slot_[slot] = k;
      put_register_value(k, slot < 0 ? 2 : register_value(slot));
      open_registers_ += slot >= 0 && is_constant_[slot] == 0;
    }
    literals_.assign(static_cast<std::size_t>(n > 0 ? n : 1), 2);
    literal_cubes_.assign(static_cast<std::size_t>(2 * n), bdd());
    satisfying_.assign(static_cast<std::size_t>(n > 0 ? n : 1), 2);
    children_.resize(order_.size() + 1);
    ready_ = true;
    return true;
  }

  // The state is loaded here, while it is checked to be a product of
  // literals; run() then finds it loaded.
  bool accepts(const bdd& state) {
    if (!prepare() || m_->var_count() != var_count_) return false;
    if (has_loaded(state)) return true;
    return load_state(state);
  }

  void expect_single_state(const bdd& state, const std::string& bits) {
    unload_cube();
    loaded_ = false;
    if (!prepare() || m_->var_count() != var_count_ || state.node() == nullptr) return;
    if (bits.size() != static_cast<std::size_t>((s_ + 7) / 8)) return;
    for (long k = 0; k < s_; ++k) {
      literals_[k] = (bits[k / 8] >> (k % 8)) & 1;
      assigned_.push_back(k);
    }
    deepest_ = s_ - 1;
    loaded_ = true;
    loaded_state_ = edge{state.node(), state.link_type()};
  }

  // Loads the literals of the state into literals_ when it is a product of
  // literals (or a constant), as Bdd_is_cube accepts it.
  bool load_state(const bdd& state) {
    unload_cube();
    loaded_ = false;
    const bdd_node* n = state.node();
    if (n == nullptr) return false;
    int link = state.link_type();
    while (n->var_id >= 0) {
      const long v = n->manager()->internals().index_of_id[n->var_id];
      const int else_link = link * n->else_link_type;
      if (n->then_node->var_id < 0 && link < 0) {  // then child constant 0
        literals_[v] = 0;
        link = else_link;
        n = n->else_node;
      } else if (n->else_node->var_id < 0 && else_link < 0) {
        literals_[v] = 1;
        n = n->then_node;
      } else {
        unload_cube();
        return false;
      }
      assigned_.push_back(v);
    }
    deepest_ = assigned_.empty() ? -1 : assigned_.back();
    loaded_ = true;
    loaded_state_ = edge{const_cast<bdd_node*>(state.node()), state.link_type()};
    return true;
  }

  int run(const bdd& state, bdd* conditions, bdd* next_states, bdd* outputs, int capacity) {
    capacity_ = capacity;
    overflow_ = false;
    leaf_count_ = 0;
    // The state fixes the state variables; then every constant spreads.
    if (!has_loaded(state)) {
      unload_cube();
      load_cube(state);
    }
    loaded_ = false;
    cube_ = &state;
    cofactor_loaded_readers();
    pending_.clear();
    for (std::size_t x = 0; x < rhs_.size(); ++x)
      if (constant(static_cast<int>(x))) pending_.push_back(static_cast<int>(x));
    propagate();
    path_.clear();
    explore(m_->Bdd_one(), 0, 0);
    // Back to the forest's right sides for the next state.
    undo(0);
    if (overflow_) return capacity + 1;
    sorted_.resize(leaf_count_);
    for (std::size_t k = 0; k < leaf_count_; ++k) sorted_[k] = k;
    std::stable_sort(sorted_.begin(), sorted_.end(), [this](std::size_t a, std::size_t b) {
      const std::vector<int>& pa = leaves_[a].path;
      const std::vector<int>& pb = leaves_[b].path;
      if (pa.size() != pb.size()) return pa.size() < pb.size();
      return pa < pb;
    });
    for (std::size_t k = 0; k < leaf_count_; ++k) {
      leaf& l = leaves_[sorted_[k]];
      conditions[k] = std::move(l.condition);
      next_states[k] = std::move(l.next_state);
      outputs[k] = std::move(l.outputs);
    }
    return static_cast<int>(leaf_count_);
  }

  struct leaf {
    std::vector<int> path;
    bdd condition, next_state, outputs;
  };

  bool constant(int slot) const { return is_constant_[slot] != 0; }

  // rhs_[slot] holds its new right side already.
  void mark_constant(int slot, char now_constant) {
    if (in_order_[slot]) open_in_order_ += is_constant_[slot] - now_constant;
    const long k = register_of_slot_[slot];
    if (k >= 0) {
      open_registers_ += is_constant_[slot] - now_constant;
      is_constant_[slot] = now_constant;
      put_register_value(k, register_value(slot));
      return;
    }
    is_constant_[slot] = now_constant;
  }

  // 1 or 0 for a constant right side, 2 for an open one.
  int register_value(int slot) const {
    if (is_constant_[slot] == 0) return 2;
    return rhs_[slot].link_type() > 0 ? 1 : 0;
  }

  void put_register_value(long k, int value) {
    char& packed = register_key_[static_cast<std::size_t>(k / 4)];
    const int shift = static_cast<int>(2 * (k % 4));
    packed = static_cast<char>((packed & ~(3 << shift)) | (value << shift));
  }

  void set(int slot, bdd value) {
    log_.push_back({slot, std::move(rhs_[slot]), is_constant_[slot]});
    rhs_[slot] = std::move(value);
    mark_constant(slot, static_cast<char>(m_->Bdd_is_tautology(rhs_[slot])));
    if (is_constant_[slot]) pending_.push_back(slot);
  }

  // Loads the literals of the cube c into literals_.
  void load_cube(const bdd& c) {
    assigned_.clear();
    const bdd_node* n = c.node();
    int link = c.link_type();
    while (n->var_id >= 0) {
      const long v = m_->internals().index_of_id[n->var_id];
      if (n->then_node->var_id < 0 && link < 0) {  // then child constant 0
        literals_[v] = 0;
        link *= n->else_link_type;
        n = n->else_node;
      } else {
        literals_[v] = 1;
        n = n->then_node;
      }
      assigned_.push_back(v);
    }
    deepest_ = assigned_.empty() ? -1 : assigned_.back();
  }

  void unload_cube() {
    for (long v : assigned_) literals_[v] = 2;
    assigned_.clear();
  }

  // The state's literals are loaded already.
  bool has_loaded(const bdd& state) const {
    return loaded_ && loaded_state_.node == state.node() && loaded_state_.link == state.link_type();
  }

  // A function as a bare node and link type. No node is freed during a
  // run, so the walks below need no handles until their result.
  struct edge {
    bdd_node* node;
    int link;
  };

  // The literal of variable index v with the value (0 or 1), made once per walk.
  const bdd& literal_cube(long v, int value) {
    bdd& literal = literal_cubes_[static_cast<std::size_t>(2 * v + value)];
    if (literal.node() == nullptr) {
      literal = m_->Bdd_var_by_index(v);
      if (value == 0) literal = m_->Bdd_not(literal);
    }
    return literal;
  }

  // Gives slot the right side cofactored by the loaded cube, when it changes.
  void cofactor_slot(int u) {
    bdd r = m_->Bdd_cube_reduce(rhs_[u], *cube_, literals_.data(), deepest_);
    if (r != rhs_[u]) set(u, std::move(r));
  }

  // Cofactors by the cube c every right side that reads one of its variables.
  void cofactor_readers(const bdd& c) {
    load_cube(c);
    cube_ = &c;
    cofactor_loaded_readers();
  }

  // The same for the cube already loaded; unloads it.
  void cofactor_loaded_readers() {
    ++generation_;
    std::vector<int>& touched = touched_;
    touched.clear();
    for (long v : assigned_)
      for (int u : readers_[v])
        if (stamp_[u] != generation_) stamp_[u] = generation_, touched.push_back(u);
    std::sort(touched.begin(), touched.end());
    for (int u : touched)
      if (!constant(u)) cofactor_slot(u);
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
      for (int u : readers_[v])
        if (!constant(u)) cofactor_slot(u);
      unload_cube();
    }
  }

  void undo(std::size_t mark) {
    while (log_.size() > mark) {
      change& last = log_.back();
      rhs_[last.slot] = std::move(last.previous);
      mark_constant(last.slot, last.was_constant);
      log_.pop_back();
    }
  }

  // Splits below the path path_; level is its length.
  void explore(const bdd& g, std::size_t cursor, std::size_t level) {
    if (overflow_) return;
    // A slot once constant stays so below: with none open, no scan.
    if (open_in_order_ == 0) cursor = order_.size();
    while (cursor < order_.size() && constant(order_[cursor])) ++cursor;
    if (cursor == order_.size()) {
      record(g);
      return;
    }
    // Children: the implicant f, then the disjoint cubes of not f.
    std::vector<bdd>& children = children_[level];
    children.clear();
    children.push_back(m_->Bdd_one_implicant(rhs_[order_[cursor]]));
    append_disjoint_cubes(m_->Bdd_not(children[0]), children);
    for (std::size_t rank = 0; rank < children.size() && !overflow_; ++rank) {
      const std::size_t mark = log_.size();
      cofactor_readers(children[rank]);
      propagate();
      path_.push_back(static_cast<int>(rank));
      explore(m_->Bdd_and(children[rank], g), cursor, level + 1);
      path_.pop_back();
      undo(mark);
    }
    children.clear();
  }

  // The cube Bdd_satisfy gives for f, not 0: the literals of the first path
  // to 1, joined from the first variable on as Literals_to_bdd joins them,
  // without a pass over every variable.
  bdd first_satisfying_cube(const bdd& f) {
    satisfied_.clear();
    one_sat(f.node(), f.link_type());
    std::sort(satisfied_.begin(), satisfied_.end());
    bdd cube = m_->Bdd_one();
    // From the last variable up, so that each literal lands on top.
    for (auto i = satisfied_.rbegin(); i != satisfied_.rend(); ++i) {
      cube = m_->Bdd_and(cube, bdd(m_, satisfying_[*i] == 0 ? -1 : 1, m_->internals().var_nodes[m_->internals().id_of_index[*i]]));
      satisfying_[*i] = 2;
    }
    return cube;
  }

  // Bdd_OneSat on satisfying_, noting in satisfied_ every index it sets.
  bool one_sat(const bdd_node* n, int link) {
    if (n->var_id < 0) return link == 1;
    const long index = m_->internals().index_of_id[n->var_id];
    if (satisfying_[index] == 2) satisfied_.push_back(index);
    satisfying_[index] = 1;
    if (one_sat(n->then_node, link)) return true;
    satisfying_[index] = 0;
    return one_sat(n->else_node, link * n->else_link_type);
  }

  // Appends the cubes Bdd_sop_0 lists for f, made by the same operations.
  void append_disjoint_cubes(const bdd& f, std::vector<bdd>& cubes) {
    if (m_->Bdd_is_one_tautologic(f)) {
      cubes.push_back(f);
      return;
    }
    bdd rest = f;
    while (!m_->Bdd_is_zero_tautologic(rest)) {
      bdd cube = first_satisfying_cube(rest);
      rest = m_->Bdd_and(rest, m_->Bdd_not(cube));
      cubes.push_back(std::move(cube));
    }
  }

  // Value that the equation of equation_index fixes for its variable: 1,
  // 0, or 2 when it leaves it free (no equation, or one that is not
  // constant, which message and reported tell on the standard error stream).
  int fixed_value(long equation_index, const char* message, long reported) {
    const int slot = slot_of_[equation_index];
    if (slot < 0) return 2;
    const bdd& right_side = rhs_[slot];
    if (right_side.node()->var_id < 0) return right_side.link_type() > 0 ? 1 : 0;
    msg::report(message + std::to_string(reported));
    return 2;
  }

  // The product of the literals values_[k] of variables first + k, made
  // from the last up as product_from_last makes it: the same nodes, found
  // directly since each step only puts one node on top. A product made
  // since the manager last freed nodes is taken from made: making it again
  // would only find its nodes.
  bdd product_of_values(long first, std::unordered_map<std::string, edge>& made) {
    product_key_.assign((values_.size() + 3) / 4, '\0');
    for (std::size_t k = 0; k < values_.size(); ++k)
      product_key_[k / 4] = static_cast<char>(product_key_[k / 4] | (values_[k] << (2 * (k % 4))));
    return product_of_key(first, values_.size(), product_key_, made);
  }

  // The same for count values packed in key.
  bdd product_of_key(long first, std::size_t count, const std::string& key,
                     std::unordered_map<std::string, edge>& made) {
    if (made_epoch_ != m_->gc_calls()) {
      made_next_states_.clear();
      made_outputs_.clear();
      made_epoch_ = m_->gc_calls();
    }
    auto found = made.find(key);
    if (found != made.end()) return bdd(m_, found->second.link, found->second.node);
    bdd_node* product = m_->internals().one_node;
    int link = 1;
    for (std::size_t k = count; k-- > 0;) {
      const long index = first + static_cast<long>(k);
      const int value = (key[k / 4] >> (2 * (k % 4))) & 3;
      int out = 1;
      if (value == 1)
        product = m_->internals().Find_or_create_bdd_node(index, link, -1, product, m_->internals().one_node, out);
      else if (value == 0)
        product = m_->internals().Find_or_create_bdd_node(index, -1, link, m_->internals().one_node, product, out);
      else
        continue;
      link = out;
    }
    made.emplace(key, edge{product, link});
    return bdd(m_, link, product);
  }

  void record(const bdd& g) {
    if (static_cast<int>(leaf_count_) >= capacity_) {
      overflow_ = true;
      for (std::size_t k = 0; k < leaf_count_; ++k) leaves_[k] = leaf();
      return;
    }
    if (leaf_count_ == leaves_.size()) leaves_.emplace_back();
    leaf& l = leaves_[leaf_count_++];
    l.path = path_;
    l.condition = g;
    // Values are found in variable order, the order of the messages; with
    // every register's right side constant, none is written, and the
    // values kept along the path are theirs.
    if (open_registers_ == 0) {
      l.next_state = product_of_key(0, static_cast<std::size_t>(s_), register_key_, made_next_states_);
    } else {
      values_.clear();
      for (long k = 0; k < s_; ++k) values_.push_back(fixed_value(s_ + k, msg::kNoEvaluationRegister, k));
      l.next_state = product_of_values(0, made_next_states_);
    }
    values_.clear();
    for (long j = 0; j < nb_outputs_; ++j)
      values_.push_back(fixed_value(first_output_ + j, msg::kNoEvaluationOutput, j));
    l.outputs = product_of_values(first_output_, made_outputs_);
  }

  quenda_manager* m_;
  Bddexpressionwood* w_;
  long s_, first_output_, nb_outputs_;
  std::vector<int> values_;  // literal values of one product, in variable order
  std::string product_key_;  // values_ packed two bits each
  // Products made since the manager freed nodes for the made_epoch_-th time.
  std::unordered_map<std::string, edge> made_next_states_, made_outputs_;
  int made_epoch_ = -1;
  int capacity_ = 0;
  bool overflow_ = false;
  std::vector<int> slot_of_;               // by variable index: slot of its equation, -1 without
  std::vector<long> var_of_;               // by slot: variable index
  std::vector<bdd> rhs_;                   // by slot: right side on the current path
  std::vector<std::vector<int>> readers_;  // by variable index: slots that read it
  std::vector<int> order_;                 // slots in latest-date order
  std::vector<int> pending_;               // constant slots still to substitute
  std::vector<char> is_constant_;          // by slot: rhs_ is a constant
  std::vector<char> in_order_;             // by slot: it is in order_
  long open_in_order_ = 0;                 // slots of order_ not constant
  std::vector<long> register_of_slot_;     // by slot: the register it is the next state of, -1 for others
  std::string register_key_;               // by register, two bits: register_value of its slot (2 without)
  long open_registers_ = 0;                // registers whose right side is not constant
  struct change {
    int slot;
    bdd previous;
    char was_constant;
  };
  std::vector<change> log_;                // undone per child
  std::vector<unsigned> stamp_;
  unsigned generation_ = 0;
  std::vector<int> literals_;  // by variable index: the loaded cube (2: absent)
  const bdd* cube_ = nullptr;  // the loaded cube, while its readers are cofactored
  std::vector<bdd> literal_cubes_;  // by 2 * variable index + value: literals made so far
  std::vector<long> assigned_;  // variables of the loaded cube, increasing
  long deepest_ = -1;           // largest of them
  // Cases of the current state: the first leaf_count_ of leaves_, whose
  // handles are handed out (or dropped) before run returns.
  std::vector<leaf> leaves_;
  std::size_t leaf_count_ = 0;
  std::vector<std::size_t> sorted_;         // leaf numbers in breadth-first order
  std::vector<int> path_;                   // child ranks from the state to the current split
  std::vector<std::vector<bdd>> children_;  // by split level: the children being walked
  std::vector<int> satisfying_;             // by variable index: literals of one cube of a split (2: absent)
  std::vector<long> satisfied_;             // the indexes set in satisfying_
  bool loaded_ = false;                     // accepts() loaded loaded_state_
  edge loaded_state_{nullptr, 0};
  std::vector<int> touched_;                // slots one cube cofactors
  bool prepared_ = false;
  bool ready_ = false;                      // the walk applies to the forest
  long var_count_ = 0;
};


successor_walk::successor_walk(quenda_manager* m, Bddexpressionwood* w, long s, long i, long o)
    : impl_(new impl(m, w, s, i, o)) {}

successor_walk::~successor_walk() = default;

bool successor_walk::build(const bdd& state) { return impl_->accepts(state); }

void successor_walk::expect_single_state(const bdd& state, const std::string& bits) {
  impl_->expect_single_state(state, bits);
}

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
