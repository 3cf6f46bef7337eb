#ifndef NORVEX_BDD_BDD_NODE_H
#define NORVEX_BDD_BDD_NODE_H

#include <cstdint>
#include <vector>

class quenda_manager;

// One node of a manager's shared graph. Nodes are created only by their
// manager, never change after creation except refs, mark and number, and
// live until their manager frees them unreferenced (their place is then
// reused) or is destroyed.
struct alignas(16) bdd_node {
  // 48 bytes, 16-byte aligned. The key fields read by every lookup come first.
  bdd_node* then_node = nullptr;  // child for variable = 1; edge always normal
  bdd_node* else_node = nullptr;  // child for variable = 0
  std::int32_t var_id = -1;       // -1 for the terminal
  std::int16_t else_link_type = 1;  // +1 normal, -1 complemented else edge
  std::int16_t mark = 0;          // visit flag of the numbering/printing walks
  std::int32_t refs = 0;          // handles and parent nodes holding this node
  std::int32_t number = 0;        // printing number (Bdd_incremental_id)
  long global_id = 0;             // creation number; 1 for the terminal
  quenda_manager* manager = nullptr;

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
