#ifndef NORVEX_BDD_BDD_NODE_H
#define NORVEX_BDD_BDD_NODE_H

#include <cstdint>
#include <vector>

#include "bdd/bdd_node_owners.h"

class quenda_manager;

// One node of a manager's shared graph. Nodes are created only by their
// manager, never change after creation except refs and mark, and live
// until their manager frees them unreferenced (their place is then reused)
// or is destroyed.
struct alignas(32) bdd_node {
  // 32 bytes, so that a node never straddles a cache line and a line holds
  // two: the children and the variable, read by every lookup, come first.
  // The owner is kept as its number; the printing number lives in the
  // manager that numbers.
  bdd_node()
      : var_id(-1), refs(0), global_id(0), owner(0), mark(0), else_link_type(1) {}
  bdd_node* then_node = nullptr;  // child for variable = 1; edge always normal
  bdd_node* else_node = nullptr;  // child for variable = 0
  std::int32_t var_id;            // -1 for the terminal
  std::int32_t refs;              // handles and parent nodes holding this node
  std::int64_t global_id : 44;    // creation number; 1 for the terminal
  std::uint64_t owner : 16;       // bdd_node_owners number of the manager; 0 for none
  std::int64_t mark : 2;          // visit flag of the numbering/printing walks
  std::int64_t else_link_type : 2;  // +1 normal, -1 complemented else edge

  quenda_manager* manager() const { return bdd_node_owners::of(owner); }
  // A node without manager: is_correct refuses it, Bdd_if_index gives -3.
  void forget_manager() { owner = 0; }

  // Packed key: var id << 41 | then global id << 21 | else global id << 1 |
  // (else link +1 ? 1 : 0); -1 for the terminal. Derived from fields that
  // never change, so it is computed when asked instead of stored.
  std::int64_t signature() const;

  // 1 when the sub-graph below this node is well formed (ordered children,
  // known variable, non-negative signature); the terminal is correct.
  int is_correct() const;
};

// Signature of a node on variable var_id with the given else link and
// children. Ends the process with status 1 when a child's global id is
// negative.
std::int64_t bdd_node_signature(long var_id, int else_link_type,
                                const bdd_node* then_node,
                                const bdd_node* else_node);

#endif
