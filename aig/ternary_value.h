#ifndef NORVEX_AIG_TERNARY_VALUE_H
#define NORVEX_AIG_TERNARY_VALUE_H

#include <vector>

#include "aig/aig_network.h"

// Three-valued simulation of a network: each node 0, 1 or unknown.
constexpr char kTernaryUnknown = 2;

inline char ternary_not_if(char v, bool complemented) {
  return v == kTernaryUnknown || !complemented ? v : static_cast<char>(!v);
}

inline char ternary_and(char a, char b) {
  if (a == 0 || b == 0) return 0;
  return a == 1 && b == 1 ? 1 : kTernaryUnknown;
}

// The value of literal l, values holding one per node.
inline char ternary_of(const std::vector<char>& values, aig_literal l) {
  return ternary_not_if(values[aig_node_of(l)], aig_is_complemented(l));
}

#endif
