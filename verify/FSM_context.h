#ifndef NORVEX_VERIFY_FSM_CONTEXT_H
#define NORVEX_VERIFY_FSM_CONTEXT_H

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "verify/step_text_memo.h"

// One explored path of an automaton: the states visited (the initial state
// first) and, for every step, the input condition taken and the outputs
// produced, all functions of one manager. Contexts are plain values; copies
// share the steps they have in common, so copying costs O(1) whatever the
// length of the path, and extending a copy never changes the original.
class FSM_context {
 public:
  // Empty path, no manager.
  FSM_context() = default;
  FSM_context(const FSM_context& other) = default;
  FSM_context(FSM_context&& other) noexcept = default;
  FSM_context& operator=(const FSM_context& other);
  FSM_context& operator=(FSM_context&& other) noexcept;
  ~FSM_context();

  // Sets the manager of every function of the path (not owned).
  void define_manager(quenda_manager* m) { manager = m; }
  // Appends s to the states.
  void add_state(bdd s);
  // Appends i to the input conditions, o to the outputs and s to the states.
  void add_trans(bdd i, bdd o, bdd s);
  // Copy of the last state; the path must hold one.
  bdd last_state() const;

  // Writes one line per step, "- " input "  ---> " outputs " ::" (outputs
  // omitted when constant 0), each function as a sum of products of names;
  // with show_states nonzero, first an "initial state: " line and after each
  // step " with new state: " and its state. Without a manager, "empty
  // context ...". Every line is flushed. Returns os.
  std::ostream& print(std::ostream& os, int show_states) const;
  // Appends to text what print writes with show_states 0. The line of a
  // step is made once and kept with the step, so every path that shares a
  // prefix shares its text. Lines not yet made are made through memo when
  // one is given.
  void append_step_lines(std::string& text, step_text_memo* memo = nullptr) const;

  // The three lists of the path, oldest element first.
  std::vector<bdd> state() const;
  std::vector<bdd> inputs() const;
  std::vector<bdd> outputs() const;

 private:
  // One appended element: a state alone (add_state) or a whole step
  // (add_trans). Cells are immutable once linked; prev is only cleared
  // while the chain is released.
  struct cell {
    bool is_step;
    bdd input;
    bdd output;
    bdd state;
    mutable std::shared_ptr<const cell> prev;
    // The step's line of the path text, once made.
    mutable std::unique_ptr<const std::string> line;
  };

  void append(std::shared_ptr<const cell> c);
  // Drops this context's hold on its chain without deep recursion.
  void release();
  // Cells from the oldest to the newest.
  std::vector<const cell*> chain() const;

  quenda_manager* manager = nullptr;
  std::shared_ptr<const cell> last_;
};

#endif
