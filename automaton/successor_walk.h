#ifndef NORVEX_AUTOMATON_SUCCESSOR_WALK_H
#define NORVEX_AUTOMATON_SUCCESSOR_WALK_H

#include <memory>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"

class Bddexpressionwood;

// The successor computation on one table of right sides instead of forest
// copies. Under the preconditions checked by build() it yields the same
// cases as the computation by copies: every right side of a working forest
// is its original right side cofactored by the state, by the cubes of the
// splits on its path and by the values of the equations that became
// constant, and the order of these cofactors does not change the result.
// The split tree is walked depth first with an undo log; the cases are then
// put in breadth-first order (depth, then the child ranks along the path).
// One walk serves any number of states in a row: the table is prepared from
// the forest at the first build() and restored after every run(), so the
// forest must not change while the walk lives.
class successor_walk {
 public:
  // Over forest w of manager m, with s registers, i inputs and o outputs.
  successor_walk(quenda_manager* m, Bddexpressionwood* w, long s, long i, long o);
  ~successor_walk();
  successor_walk(const successor_walk&) = delete;
  successor_walk& operator=(const successor_walk&) = delete;

  // False when the shortcut does not apply and the caller must use copies:
  // a state that is not a product of literals, an equation without a right
  // side, an equation on a state variable or an input, or a next-state or
  // output equation that the simplifications would not keep.
  bool build(const bdd& state);
  // Tells the next build() that state is the single state whose bit k (bit
  // k % 8 of byte k / 8 of bits) is the value of state variable k, so that
  // it need not read the state's nodes. bits must describe state exactly.
  void expect_single_state(const bdd& state, const std::string& bits);
  // Cases in breadth-first order; more than capacity cases: capacity + 1 and
  // nothing written.
  int run(const bdd& state, bdd* conditions, bdd* next_states, bdd* outputs, int capacity);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// The literal of the variable at variable_index that a constant right side
// fixes: positive for constant 1, negative for constant 0. Without a right
// side (null) the variable stays free: constant 1. Any other right side
// also leaves it free, after message and reported on the standard error
// stream.
bdd fixed_literal(quenda_manager* m, const bdd* right_side, long variable_index, const char* message,
                  long reported);

// Conjunction of literals of increasing variables, joined from the last up
// so that each step only puts one node on top of the product.
bdd product_from_last(quenda_manager* m, const std::vector<bdd>& literals);

#endif
