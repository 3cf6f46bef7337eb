#include "verify/reached_states.h"

#include <vector>

reached_states::reached_states(quenda_manager* m, int state_vars)
    : m_(m), state_vars_(state_vars), union_(m->Bdd_zero()), implies_(m) {}

bool reached_states::single_state_key(const bdd& s, std::string& key) const {
  key.assign((state_vars_ + 7) / 8, '\0');
  const bdd one = m_->Bdd_one();
  const bdd zero = m_->Bdd_zero();
  bdd f = s;
  int literals = 0;
  while (f != one) {
    if (f == zero || f.node() == nullptr) return false;
    const long index = m_->Bdd_if_index(f);
    if (index < 0 || index >= state_vars_) return false;
    bdd then_part = m_->Bdd_then(f);
    bdd else_part = m_->Bdd_else(f);
    if (else_part == zero) {
      key[index / 8] = static_cast<char>(key[index / 8] | (1 << (index % 8)));
      f = std::move(then_part);
    } else if (then_part == zero) {
      f = std::move(else_part);
    } else {
      return false;
    }
    ++literals;
  }
  return literals == state_vars_;
}

void reached_states::become_symbolic() {
  symbolic_ = true;
  std::vector<int> literals(static_cast<std::size_t>(m_->var_count()), 2);
  for (const std::string& key : keys_) {
    for (int k = 0; k < state_vars_; ++k) literals[k] = (key[k / 8] >> (k % 8)) & 1;
    union_ = m_->Bdd_or(union_, m_->Literals_to_bdd(literals.data()));
  }
  keys_.clear();
}

bool reached_states::covers(const bdd& s) {
  if (!symbolic_) {
    if (single_state_key(s, key_)) return keys_.count(key_) != 0;
    become_symbolic();
  }
  return implies_.holds(s, union_);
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
