#ifndef NORVEX_AIG_FORWARD_RETIMING_H
#define NORVEX_AIG_FORWARD_RETIMING_H

#include <vector>

#include "aig/aig_network.h"
#include "aig/inductive_invariant.h"

// Most-forward retiming: every register moves forward across the logic that
// reads only registers, to the nodes where that logic meets the inputs, the
// output or a next state. A retimed design and its original then hold their
// registers in the same places, so their registers correspond again.
//
// Each new register stands for a node of the original in the same step, and
// so does every node of the retimed network: the extended original (the
// original plus the nodes the next states need) names them all. An
// invariant of the retimed network carried over to the extended original is
// checked there, so a proof never rests on the retiming being right.
class forward_retiming {
 public:
  // Retimes until no register moves, at most max_passes times. original
  // is only read.
  forward_retiming(const aig_network& original, aig_literal bad, int max_passes = 20);

  const aig_network& retimed() const { return retimed_; }
  aig_literal retimed_bad() const { return retimed_bad_; }
  // The original with more conjunctions and nothing else: the same inputs,
  // latches and behaviour.
  const aig_network& extended_original() const { return extended_; }
  // The literal of the extended original for a retimed literal.
  aig_literal original_of(aig_literal retimed_literal) const {
    return aig_not_if(original_of_node_[aig_node_of(retimed_literal)], aig_is_complemented(retimed_literal));
  }
  // The invariant of the retimed network, written over the extended original.
  inductive_invariant carried_back(const inductive_invariant& invariant) const;
  int passes() const { return passes_; }
  // Whether the last pass still moved a register.
  bool still_moving() const { return moved_; }

 private:
  // One pass from a network whose nodes the extended original names;
  // returns whether a register moved.
  bool retime_once(const aig_network& from, aig_literal bad, const std::vector<aig_literal>& named);

  aig_network extended_;
  aig_network retimed_;
  aig_literal retimed_bad_ = kAigFalse;
  // Per retimed node, its literal in the extended original.
  std::vector<aig_literal> original_of_node_;
  int passes_ = 0;
  bool moved_ = false;
};

#endif
