/*
 * Stores a path as a linked chain of cells, newest first, that copies of a context share. Adding a
 * state or step links a new cell in front of the old chain, and the readers walk back from the
 * newest cell, then restore the oldest-first order. Text output comes either directly through the
 * manager or from lines cached in the cells.
 */
#include "verify/FSM_context.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace {

// Separators of the path text: "a and not b or c".
const char kOr[] = " or ";
const char kAnd[] = " and ";
const char kNot[] = "not ";
const char kNegClose[] = "";
const int kStrategy = 1;

}  // namespace

FSM_context& FSM_context::operator=(const FSM_context& other) {
  if (this != &other) {
    std::shared_ptr<const cell> keep = other.last_;
    release();
    last_ = std::move(keep);
    manager = other.manager;
  }
  return *this;
}

FSM_context& FSM_context::operator=(FSM_context&& other) noexcept {
  if (this != &other) {
    release();
    last_ = std::move(other.last_);
    // The source is left with an empty path but keeps its manager.
    manager = other.manager;
  }
  return *this;
}

FSM_context::~FSM_context() { release(); }

void FSM_context::release() {
  // A long path would otherwise be destroyed by one recursion per cell.
  std::shared_ptr<const cell> p = std::move(last_);
  // A count of 1 means p alone holds the cell, so its prev is detached first and the cell dies
  // without a successor to destroy. At a cell held elsewhere the loop stops, and the shared prefix
  // stays intact.
  while (p && p.use_count() == 1) {
    std::shared_ptr<const cell> prev = std::move(p->prev);
    p = std::move(prev);
  }
}

void FSM_context::append(std::shared_ptr<const cell> c) {
  // Writing prev through a const pointer works because it is mutable, and c is new, so no other
  // context sees the change.
  c->prev = std::move(last_);
  last_ = std::move(c);
}

void FSM_context::add_state(bdd s) {
  // The input and output are placeholders: readers test is_step before using them.
  append(std::make_shared<const cell>(cell{false, bdd(), bdd(), std::move(s), nullptr, nullptr}));
}

void FSM_context::add_trans(bdd i, bdd o, bdd s) {
  append(std::make_shared<const cell>(
      cell{true, std::move(i), std::move(o), std::move(s), nullptr, nullptr}));
}

bdd FSM_context::last_state() const { return last_->state; }

std::vector<const FSM_context::cell*> FSM_context::chain() const {
  std::vector<const cell*> cells;
  for (const cell* c = last_.get(); c != nullptr; c = c->prev.get()) cells.push_back(c);
  // The raw pointers stay valid only while some context still holds these cells.
  return std::vector<const cell*>(cells.rbegin(), cells.rend());
}

std::vector<bdd> FSM_context::state() const {
  std::vector<bdd> v;
  for (const cell* c : chain()) v.push_back(c->state);
  return v;
}

std::vector<bdd> FSM_context::inputs() const {
  std::vector<bdd> v;
  for (const cell* c : chain())
    if (c->is_step) v.push_back(c->input);
  return v;
}

std::vector<bdd> FSM_context::outputs() const {
  std::vector<bdd> v;
  for (const cell* c : chain())
    if (c->is_step) v.push_back(c->output);
  return v;
}

std::ostream& FSM_context::print(std::ostream& os, int show_states) const {
  if (manager == nullptr) {
    os << "empty context ..." << std::endl;
    return os;
  }
  const std::vector<bdd> states = state();
  const std::vector<bdd> ins = inputs();
  const std::vector<bdd> outs = outputs();
  if (show_states != 0) {
    os << "initial state: ";
    // With a manager set but no state in the path, at(0) throws std::out_of_range.
    manager->Print_sop(kOr, kAnd, kNot, kNegClose, os, states.at(0), kStrategy);
    os << std::endl;
  }
  const bdd zero = manager->Bdd_zero();
  // Step j leads to states[j + 1]: an initial state and two steps give three states and two
  // inputs, so j takes 0 and 1.
  for (std::size_t j = 0; j + 1 < states.size() && j < ins.size() && j < outs.size(); ++j) {
    os << "- ";
    manager->Print_sop(kOr, kAnd, kNot, kNegClose, os, ins[j], kStrategy);
    os << "  ---> ";
    if (outs[j] != zero) manager->Print_sop(kOr, kAnd, kNot, kNegClose, os, outs[j], kStrategy);
    os << " ::";
    if (show_states != 0) {
      os << " with new state: ";
      manager->Print_sop(kOr, kAnd, kNot, kNegClose, os, states[j + 1], kStrategy);
    }
    os << std::endl;
  }
  return os;
}

void FSM_context::append_step_lines(std::string& text, step_text_memo* memo) const {
  if (manager == nullptr) {
    text += "empty context ...\n";
    return;
  }
  // print stops where the states run out: a path begun without a state
  // leaves its last step out.
  std::vector<const cell*> steps;
  std::size_t states = 0;
  for (const cell* c = last_.get(); c != nullptr; c = c->prev.get()) {
    ++states;
    if (c->is_step) steps.push_back(c);
  }
  // Two steps without an initial state give states = 2 and printed = 1. The steps are listed
  // newest first, so the loop visits only k = 1, the older one. The test for 0 keeps the unsigned
  // subtraction from wrapping.
  std::size_t printed = std::min(steps.size(), states == 0 ? 0 : states - 1);
  std::unique_ptr<step_text_memo> own_memo;
  for (std::size_t k = steps.size(); k-- > steps.size() - printed;) {
    const cell* c = steps[k];
    if (!c->line) {
      // A local memo is built at the first line not yet made and reused for the following steps;
      // when every line is cached, none is built.
      if (memo == nullptr) memo = (own_memo = std::make_unique<step_text_memo>(manager)).get();
      std::string line;
      memo->append_step_line(c->input, c->output, line);
      c->line.reset(new std::string(std::move(line)));
    }
    text += *c->line;
  }
}
