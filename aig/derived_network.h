#ifndef NORVEX_AIG_DERIVED_NETWORK_H
#define NORVEX_AIG_DERIVED_NETWORK_H

#include <utility>
#include <vector>

#include "aig/aig_network.h"
#include "aig/inductive_invariant.h"
#include "aig/ternary_value.h"

// A network made from another by a transformation that keeps what its
// output bad does, step by step. Each of its nodes is named by a literal of
// the extended original: the original network, to which the conjunctions
// that name the new nodes are added (the same inputs and latches, so the
// same behaviour). An invariant found on the derived network is carried
// back there and checked on it, so no proof rests on the transformation.
class derived_network {
 public:
  // extended must outlive this and is only added to.
  explicit derived_network(aig_network& extended) : extended_(&extended) { names_.push_back(kAigFalse); }
  // The original itself, each node its own name; extended must be a copy of it.
  static derived_network identity(const aig_network& original, aig_literal bad, aig_network& extended);

  // Per node of net, whether bad reads it over any number of steps, where
  // a node x with stands_for[x] other than itself is read as that literal:
  // what a network made with those replacements keeps. A node the
  // replacements make constant reads nothing and is not read; constant
  // gets, per node, 0 or 1 for those and kNotConstant for the others.
  static constexpr char kNotConstant = kTernaryUnknown;
  static std::vector<char> read_by(const aig_network& net, aig_literal bad,
                                   const std::vector<aig_literal>& stands_for, std::vector<char>& constant);

  // The same network named in extended, a copy of this one's extended
  // original made after it: what is derived from it then adds there.
  derived_network named_in(aig_network& extended) const {
    derived_network same = *this;
    same.extended_ = &extended;
    return same;
  }
  // An empty network named in the same extended original, to derive from
  // this one.
  derived_network successor() const { return derived_network(*extended_); }

  aig_literal add_input(aig_literal name);
  aig_literal add_latch(bool init, aig_literal name);
  // a AND b here and name_a AND name_b in the extended original: both
  // literals.
  std::pair<aig_literal, aig_literal> conjoin(aig_literal a, aig_literal b, aig_literal name_a, aig_literal name_b);
  void set_bad(aig_literal bad);

  const aig_network& network() const { return network_; }
  aig_network& network() { return network_; }
  aig_literal bad() const { return bad_; }
  const aig_network& extended_original() const { return *extended_; }
  // The literal of the extended original for a literal of this network.
  aig_literal name_of(aig_literal l) const {
    return aig_not_if(names_[aig_node_of(l)], aig_is_complemented(l));
  }
  // Per node, its name.
  const std::vector<aig_literal>& names() const { return names_; }
  // The invariant written over the extended original, with the equalities
  // the transformation assumed (over the extended original too).
  inductive_invariant carried_back(const inductive_invariant& invariant) const;
  void assume(aig_literal a, aig_literal b) { assumed_.emplace_back(a, b); }
  const std::vector<std::pair<aig_literal, aig_literal>>& assumed() const { return assumed_; }

 private:
  aig_network network_;
  aig_network* extended_;
  std::vector<aig_literal> names_;
  aig_literal bad_ = kAigFalse;
  std::vector<std::pair<aig_literal, aig_literal>> assumed_;
};

#endif
