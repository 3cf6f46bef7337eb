#ifndef NORVEX_VERIFY_REACHED_STATES_H
#define NORVEX_VERIFY_REACHED_STATES_H

#include <cstdint>
#include <string>
#include <unordered_set>

#include "bdd/quenda_manager.h"
#include "bdd/bdd_implication.h"

// The union of the states an exploration has reached, over the state
// variables 0 .. state_vars - 1 of one manager. While every state added is
// a single state (a product of all state literals) the union is a hash set
// of their bit vectors, which creates no node; the first state that leaves
// a register free turns it into one BDD for good. Either way covers()
// answers s => union exactly.
class reached_states {
 public:
  reached_states(quenda_manager* m, int state_vars);

  // True when every state of s is in the union.
  bool covers(const bdd& s);
  // Adds s to the union.
  void add(const bdd& s);
  // Adds s unless covers(s); true when it was not covered.
  bool add_if_new(const bdd& s);
  // After add_if_new returned true for a single state: its bit vector, bit k
  // (bit k % 8 of byte k / 8) the value of state variable k. Empty otherwise.
  const std::string& last_added_bits() const { return last_added_; }

 private:
  // The bit vector of s when s is a single state.
  bool single_state_key(const bdd& s, std::string& key) const;
  void become_symbolic();

  quenda_manager* m_;
  int state_vars_;
  bool symbolic_ = false;
  std::unordered_set<std::string> keys_;
  // Single states added since the manager last freed nodes, by node and
  // link: one met again is covered without its path being read. Most
  // cases of a search lead to states it has met.
  bool met_before(const bdd& s);
  void note_met(const bdd& s);
  std::unordered_set<std::uintptr_t> met_;
  int met_epoch_ = -1;
  bdd union_;
  bdd_implication implies_;
  std::string key_;  // scratch
  std::string last_added_;
};

#endif
