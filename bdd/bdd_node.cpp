#include "bdd/bdd_node.h"

#include <cstdlib>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "bdd/bdd_messages.h"
#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"

namespace {

// The packing alone, without the check of the children's global ids.
std::int64_t packed_key(long var_id, int else_link_type, const bdd_node* then_node,
                        const bdd_node* else_node) {
  if (var_id == -1) return -1;
  std::int64_t key = static_cast<std::int64_t>(var_id) << 41;
  key |= static_cast<std::int64_t>(then_node->global_id) << 21;
  key |= static_cast<std::int64_t>(else_node->global_id) << 1;
  if (else_link_type == 1) key |= 1;
  return key;
}

}  // namespace

std::int64_t bdd_node_signature(long var_id, int else_link_type,
                                const bdd_node* then_node,
                                const bdd_node* else_node) {
  if (var_id == -1) return -1;
  if (then_node->global_id < 0) {
    std::cerr << bdd_messages::kSignatureThen << std::endl;
    bdd_messages::bdd_fatal();
  }
  if (else_node->global_id < 0) {
    std::cerr << bdd_messages::kSignatureElse << std::endl;
    bdd_messages::bdd_fatal();
  }
  return packed_key(var_id, else_link_type, then_node, else_node);
}

// Creation refused children with negative global ids, so the packing is
// what the key was when the node was made.
std::int64_t bdd_node::signature() const {
  return packed_key(var_id, else_link_type, then_node, else_node);
}

namespace {

// The answer is a pure function of the sub-graph, so each shared node is
// checked once instead of once per path.
int node_correct(const bdd_node* n, std::unordered_map<const bdd_node*, int>& seen) {
  if (n->var_id == -1) return 1;
  auto it = seen.find(n);
  if (it != seen.end()) return it->second;
  int ok = 1;
  const quenda_manager* m = n->manager();
  if (!m || n->var_id < 0 || n->var_id >= m->var_count()) {
    ok = 0;
  } else if (!n->then_node || !n->else_node || n->then_node == n || n->else_node == n) {
    ok = 0;
  } else {
    long own = m->internals().index_of_id[n->var_id];
    for (const bdd_node* c : {n->then_node, n->else_node}) {
      if (c->var_id == -1) continue;
      const quenda_manager* cm = c->manager();
      if (!cm || c->var_id < 0 || c->var_id >= cm->var_count() ||
          cm->internals().index_of_id[c->var_id] <= own || !node_correct(c, seen)) {
        ok = 0;
        break;
      }
    }
    if (ok && n->signature() < 0) ok = 0;
  }
  seen[n] = ok;
  return ok;
}

}  // namespace

int bdd_node::is_correct() const {
  std::unordered_map<const bdd_node*, int> seen;
  return node_correct(this, seen);
}
