/*
 * Tests and grows a set of states that starts as hashed bit strings and may switch, once, to a
 * BDD. Each query first looks for the node itself among those already met, then reads its path
 * into a key; a state that yields no key forces the switch, even when only asked about. From then
 * on implication against the union answers.
 */
#include "verify/reached_states.h"

#include <vector>

#include "bdd/quenda_manager_internal.h"

reached_states::reached_states(quenda_manager* m, int state_vars)
    : m_(m), state_vars_(state_vars), union_(m->Bdd_zero()), implies_(m) {}

// Follows the one path of s on the nodes themselves: no handle is made.
bool reached_states::single_state_key(const bdd& s, std::string& key) const {
  // On a false return the key may be partly filled, so callers use it only after true.
  key.assign((state_vars_ + 7) / 8, '\0');
  const bdd_node* n = s.node();
  if (n == nullptr || s.manager_ref() != m_) return false;
  int link = s.link_type();
  int literals = 0;
  while (n->var_id >= 0) {
    if (n->manager() != m_) return false;
    const long index = m_->internals().index_of_id[n->var_id];
    if (index < 0 || index >= state_vars_) return false;
    const int else_link = link * n->else_link_type;
    const bool then_zero = n->then_node->var_id < 0 && link < 0;
    const bool else_zero = n->else_node->var_id < 0 && else_link < 0;
    // A zero else branch forces the variable to 1: index 9 sets bit 1 of byte 1.
    if (else_zero) {
      key[index / 8] = static_cast<char>(key[index / 8] | (1 << (index % 8)));
      n = n->then_node;
    } else if (then_zero) {
      n = n->else_node;
      link = else_link;
    } else {
      return false;
    }
    ++literals;
  }
  // A negative link here means the constant zero, and a lower count means some state variable was
  // skipped and is free.
  return link > 0 && literals == state_vars_;
}

void reached_states::become_symbolic() {
  symbolic_ = true;
  // Variables beyond the state variables keep 2, so they add no literal to the product.
  std::vector<int> literals(static_cast<std::size_t>(m_->var_count()), 2);
  for (const std::string& key : keys_) {
    for (int k = 0; k < state_vars_; ++k) literals[k] = (key[k / 8] >> (k % 8)) & 1;
    union_ = m_->Bdd_or(union_, m_->Literals_to_bdd(literals.data()));
  }
  keys_.clear();
}

namespace {

std::uintptr_t handle_of(const bdd& s) {
  // Nodes are aligned: the low bit is free for the link.
  return reinterpret_cast<std::uintptr_t>(s.node()) | (s.link_type() < 0 ? 1 : 0);
}

}  // namespace

bool reached_states::met_before(const bdd& s) {
  // Freed nodes may come back as other functions.
  if (m_->gc_calls() != met_epoch_) {
    met_.clear();
    met_epoch_ = m_->gc_calls();
  }
  return met_.count(handle_of(s)) != 0;
}

void reached_states::note_met(const bdd& s) { met_.insert(handle_of(s)); }

bool reached_states::covers(const bdd& s) {
  if (!symbolic_) {
    if (met_before(s)) return true;
    if (single_state_key(s, key_)) return keys_.count(key_) != 0;
    become_symbolic();
  }
  return implies_.holds(s, union_);
}

bool reached_states::add_if_new(const bdd& s) {
  last_added_.clear();
  if (!symbolic_) {
    if (met_before(s)) return false;
    if (single_state_key(s, key_)) {
      // Noting s before the insert is right either way: new or duplicate, its key is in the set
      // afterwards.
      note_met(s);
      if (!keys_.insert(key_).second) return false;
      last_added_ = key_;
      return true;
    }
    become_symbolic();
  }
  if (implies_.holds(s, union_)) return false;
  union_ = m_->Bdd_or(union_, s);
  return true;
}

void reached_states::add(const bdd& s) {
  if (!symbolic_) {
    if (single_state_key(s, key_)) {
      keys_.insert(key_);
      return;
    }
    become_symbolic();
  }
  union_ = m_->Bdd_or(union_, s);
}
