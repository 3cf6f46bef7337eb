#ifndef NORVEX_BDD_BDD_COPY_WALK_H
#define NORVEX_BDD_BDD_COPY_WALK_H

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/quenda_manager.h"

// Copies functions of a source manager into a target manager, bottom up:
// each node of the source is rebuilt in the target by the caller's rule,
// from the target index of its variable and the copies of its then and
// else functions, then first. The variable at source index v goes to
// target index map[v] (v itself without a map). Constants become the
// target's constants and the empty handle stays empty.
//
// Copies are memoised for the life of the walk. With links carried down,
// the link type of a handle goes into its children and each (node, link
// type) is rebuilt once: the rule may build f and not f differently. With
// links kept on top, each node is rebuilt once with link type +1 and the
// handle's link type is applied to the copy: for rules that build not f as
// the complement of f and nothing else. Since the target's operations are
// deterministic, the target's store ends up as an unmemoised walk would
// leave it: same nodes, created in the same order.
class bdd_copy_walk {
 public:
  enum class links { carried_down, kept_on_top };
  // The function of the target whose variable at target_index selects
  // between high (variable 1) and low (variable 0).
  using rebuild_rule = std::function<bdd(long target_index, const bdd& high, const bdd& low)>;

  bdd_copy_walk(quenda_manager* source, quenda_manager* target, const int* map, links how,
                rebuild_rule rebuild);

  // Copy of f, a function of the source, in the target.
  bdd copy(const bdd& f);

 private:
  using key = std::pair<const bdd_node*, int>;
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.first) * 2 + (k.second > 0 ? 1 : 0);
    }
  };
  bdd copy_carried(const bdd& f);

  quenda_manager* source_;
  quenda_manager* target_;
  const int* map_;
  links how_;
  rebuild_rule rebuild_;
  // Most walks copy a node or two: the first copies are looked up in a
  // short vector, the hash map takes the rest.
  static constexpr std::size_t kFewCopies = 8;
  std::vector<std::pair<key, bdd>> few_;
  std::unordered_map<key, bdd, key_hash> memo_;
  const bdd* find_copy(const key& k) const;
  void keep_copy(const key& k, const bdd& copied);
};

#endif
