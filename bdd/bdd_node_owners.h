#ifndef NORVEX_BDD_BDD_NODE_OWNERS_H
#define NORVEX_BDD_BDD_NODE_OWNERS_H

#include <atomic>
#include <cstdint>

class quenda_manager;

// Numbers of the live managers, so that a node names its owner in 16 bits
// instead of a pointer. Number 0 is no manager. A manager takes a number
// when it is made and gives it back when it is destroyed; numbers are
// taken and given back under a lock, on any thread.
class bdd_node_owners {
 public:
  static constexpr std::uint32_t kNumbers = 1u << 16;
  // A free number now naming m; ends the process with the out-of-memory
  // message when every number is taken.
  static std::uint16_t enter(quenda_manager* m);
  static void leave(std::uint16_t number);
  static quenda_manager* of(std::uint32_t number) {
    return table()[number].load(std::memory_order_relaxed);
  }

 private:
  static std::atomic<quenda_manager*>* table();
};

#endif
