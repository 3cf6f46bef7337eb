/*
 * Rebuilds source functions in the target by depth-first recursion. Constants end a branch, a
 * (node, link type) pair met before returns its stored copy, and otherwise both children are
 * copied before the rule joins them. Stored copies serve later calls too, but their keys are bare
 * pointers without a reference, so source nodes must stay alive between calls.
 */
#include "bdd/bdd_copy_walk.h"

#include "bdd/quenda_manager_internal.h"

bdd_copy_walk::bdd_copy_walk(quenda_manager* source, quenda_manager* target, const int* map, links how,
                             rebuild_rule rebuild)
    : source_(source), target_(target), map_(map), how_(how), rebuild_(std::move(rebuild)) {}

bdd bdd_copy_walk::copy(const bdd& f) {
  if (f.node() == nullptr) return bdd();
  if (how_ == links::carried_down) return copy_carried(f);
  bdd copied = copy_carried(bdd(f.manager_ref(), 1, f.node()));
  return f.link_type() == 1 ? copied : target_->Bdd_not(copied);
}

// With links kept on top every handle met here has link type +1 except
// else children reached through a complemented edge; those are copied as
// the complement of their node's copy.
bdd bdd_copy_walk::copy_carried(const bdd& f) {
  // Constants must stop here: they have no variable or children for the steps below.
  if (source_->Bdd_is_tautology(f, 0)) return target_->Bdd_zero();
  if (source_->Bdd_is_tautology(f, 1)) return target_->Bdd_one();
  if (how_ == links::kept_on_top && f.link_type() != 1) {
    return target_->Bdd_not(copy_carried(source_->Bdd_not(f)));
  }
  const key k{f.node(), f.link_type()};
  if (const bdd* found = find_copy(k)) return *found;
  const long v = source_->internals().index_of_id[f.node()->var_id];
  // Separate statements fix the creation order in the target; as call arguments, their order would
  // be unspecified.
  bdd high = copy_carried(source_->Bdd_then(f));
  bdd low = copy_carried(source_->Bdd_else(f));
  bdd result = rebuild_(map_ != nullptr ? map_[v] : v, high, low);
  keep_copy(k, result);
  return result;
}

const bdd* bdd_copy_walk::find_copy(const key& k) const {
  for (const auto& entry : few_)
    if (entry.first == k) return &entry.second;
  // The ninth copy is the first to enter memo_, so smaller walks never hash.
  if (memo_.empty()) return nullptr;
  auto found = memo_.find(k);
  return found != memo_.end() ? &found->second : nullptr;
}

void bdd_copy_walk::keep_copy(const key& k, const bdd& copied) {
  if (few_.size() < kFewCopies) {
    if (few_.empty()) few_.reserve(kFewCopies);
    few_.emplace_back(k, copied);
  } else {
    memo_.emplace(k, copied);
  }
}
