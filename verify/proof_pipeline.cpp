/*
 * Checks one output of an automaton over its reachable states with up to three explorations,
 * stopping at the first that reaches a verdict. run first asks gate_refusal whether the automaton
 * has the shape the explorations rely on, then has order_variables list its variables and
 * equations for them. A quick enumeration, an image computation and a longer enumeration follow,
 * each tried only when the earlier ones gave up. Stages that run leave an entry in reports_, a
 * proof also sets states_covered_, and a stop request met after a stage gave up ends the run with
 * its position kept.
 */
#include "verify/proof_pipeline.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"
#include "reach/lane_program.h"
#include "util/stop_request.h"
#include "verify/exploration_progress.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// gave_up leaves the switch for the shared return below, so a value that is no enumerator would
// also count as giving up, never as a verdict.
stage_report::outcome outcome_of(reach_verdict verdict) {
  switch (verdict) {
    case reach_verdict::all_good:
      return stage_report::outcome::equivalent;
    case reach_verdict::bad_step:
      return stage_report::outcome::not_equivalent;
    case reach_verdict::gave_up:
      break;
  }
  return stage_report::outcome::gave_up;
}

}  // namespace

std::string outcome_text(stage_report::outcome said) {
  switch (said) {
    case stage_report::outcome::equivalent:
      return "equivalent";
    case stage_report::outcome::not_equivalent:
      return "not equivalent";
    case stage_report::outcome::gave_up:
      break;
  }
  return "gave up";
}

// progress may be null: run tests it before drawing. The automaton is held by pointer and must
// outlive the pipeline.
proof_pipeline::proof_pipeline(b_automaton* automaton, int output_index, const proof_budgets& budgets,
                               exploration_progress* progress)
    : automaton_(automaton), output_index_(output_index), budgets_(budgets), progress_(progress) {}

// The successor computation walks the equations in latest-date order and
// splits on an implicant of the first right side that is not constant, until
// every right side is constant. When every equation comes after the
// equations it reads, reads only state variables, inputs and variables with
// an equation, and is listed by that order, the first right side that is not
// constant reads inputs only: the state fixes the state variables and every
// earlier equation is constant. Each case is then a non-empty product of
// input literals disjoint from the others, with every equation constant in
// it: no message, one next state when every register has an equation, and
// the values the equations take on every input of the case.
bool proof_pipeline::successors_split_on_inputs_only() const {
  Bddexpressionwood* wood = automaton_->wood_associee();
  quenda_manager* m = automaton_->manager_associe();
  // Variables are laid out as states, next states, inputs, outputs, then locals. With 2 state
  // variables, 3 inputs and 1 output, the states are 0 and 1, the next states 2 and 3, the inputs
  // 4 to 6, the output 7, and locals start at 8.
  const long s = automaton_->nb_state_vars();
  const long first_input = 2 * s;
  const long first_output = 2 * s + automaton_->nb_inputs();
  const long first_local = first_output + automaton_->nb_outputs();
  const long n = wood->Nb_bdd_vars();
  // The table is indexed by manager variable here and in order_variables, which sizes its marks by
  // var_count; equal counts keep both within range.
  if (m->var_count() != n) return false;
  Bddexpression** table = wood->Exp_table();

  const std::vector<long> order = wood->latest_order();
  // -1 marks a variable that is absent from the order; an equation for such a variable is refused
  // below.
  std::vector<long> position(static_cast<std::size_t>(n), -1);
  long rank = 0;
  for (long x : order) position[static_cast<std::size_t>(x)] = rank++;

  long equations = 0;
  std::vector<long> support;
  for (long x : wood->Expression_ids()) {
    const Bddexpression* e = x >= 0 && x < n ? table[x] : nullptr;
    if (e == nullptr) continue;
    ++equations;
    if (e->getAbstraction() != 0 || e->getBddExp().node() == nullptr) return false;
    // State variables and inputs must stay free: an equation on one of them would tie a value that
    // the case split takes as given.
    if (x < s || (x >= first_input && x < first_output)) return false;
    const bool is_output = x >= first_output && x < first_local;
    if (is_output && x != first_output + output_index_) return false;
    // Next-state and output equations need user type 1, which keeps them through the
    // simplifications of the successor computation. Locals are exempt.
    if ((x < first_input || is_output) && e->getUserType() != 1) return false;
    if (position[static_cast<std::size_t>(x)] < 0) return false;
    m->index_depend_on(e->getBddExp(), support);
    for (long d : support) {
      if (d < 0 || d >= n) return false;
      // The recorded dependencies must cover what the BDD really reads; a variable missing from
      // them is a reason to refuse.
      if (e->getDependances().count(d) == 0) return false;
      if (d < s || (d >= first_input && d < first_output)) continue;
      if (table[d] == nullptr) return false;
      // Strictly earlier is required, so an equation that reads itself is refused, and so is a
      // loop: its members cannot all come before one another.
      if (position[static_cast<std::size_t>(d)] >= position[static_cast<std::size_t>(x)]) return false;
    }
  }
  // The equations counted above all have a place in the order, so a different size means the order
  // also lists something without an equation.
  if (equations != static_cast<long>(order.size())) return false;
  // A register without an equation would leave its next state free, and a case would no longer
  // have a single successor.
  for (long k = 0; k < s; ++k)
    if (table[s + k] == nullptr) return false;
  return table[first_output + output_index_] != nullptr;
}

std::string proof_pipeline::gate_refusal() const {
  const long s = automaton_->nb_state_vars();
  const long nb_inputs = automaton_->nb_inputs();
  // Up to most_inputs the number of state variables is not limited. Beyond it, the inputs must fit
  // the wider bound and the state variables must fit wide_state_variables. With limits of 10, 20
  // and 30, and kMostInputs at least 20, an automaton of 12 inputs passes with 25 state variables
  // and is refused with 40.
  if (nb_inputs > budgets_.most_inputs) {
    const int most = std::min(budgets_.most_inputs_without_limit, lane_program::kMostInputs);
    // The wider bound may be below most_inputs, and the message then cites the larger figure: with
    // bounds of 16 and 12, 17 inputs are reported as more than 16.
    if (nb_inputs > most)
      return std::to_string(nb_inputs) + " inputs, more than " + std::to_string(std::max(most, budgets_.most_inputs));
    if (s > budgets_.wide_state_variables)
      return std::to_string(nb_inputs) + " inputs and " + std::to_string(s) + " state variables, more than " +
             std::to_string(budgets_.most_inputs) + " inputs and " + std::to_string(budgets_.wide_state_variables) +
             " state variables";
  }
  return structure_refusal();
}

std::string proof_pipeline::structure_refusal() const {
  // This comes first because the index is used below to fetch the output's name and to read the
  // equation table.
  if (output_index_ < 0 || output_index_ >= automaton_->nb_outputs()) return "no such output";
  quenda_manager* m = automaton_->manager_associe();
  const long first_output = 2 * automaton_->nb_state_vars() + automaton_->nb_inputs();
  // The check looks its output up by name.
  if (m->Index_var_by_name(automaton_->nom_output(output_index_)) != first_output + output_index_)
    return "the output's name is taken";
  if (!successors_split_on_inputs_only())
    return "successors split on more than inputs (an undriven register, a loop, another output)";
  return "";
}

// Appends to met the state variables and inputs in the order the walks reach them, and to
// equations each variable with an equation after those it reads. Both vectors must come in empty,
// and structure_refusal must have accepted the automaton, since table entries are dereferenced
// untested. Take states 0 and 1, input 4 and output 5: if 5 reads 1 and 4, next state 3 reads 0
// and 4, and next state 2 reads 0, met becomes 1, 4, 0 and equations 5, 3, 2.
void proof_pipeline::order_variables(std::vector<long>& met, std::vector<long>& equations) const {
  const long s = automaton_->nb_state_vars();
  const long first_output = 2 * s + automaton_->nb_inputs();
  quenda_manager* m = automaton_->manager_associe();
  Bddexpressionwood* wood = automaton_->wood_associee();
  Bddexpression** table = wood->Exp_table();
  const long n = m->var_count();

  // Scratch variable order: state variables and inputs as a depth-first walk
  // from the output's equation, then from the registers' equations, meets
  // them; each state variable directly followed by its next-state copy.
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  std::vector<long> registers_to_walk;
  auto walk = [&](long root) {
    std::vector<std::pair<long, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [x, done] = stack.back();
      stack.pop_back();
      // A variable with an equation is pushed twice. Its second entry surfaces once everything it
      // reads has been handled, which puts it after its operands.
      if (done) {
        equations.push_back(x);
        continue;
      }
      // Several readers can push the same variable before it is popped, so the test is needed here
      // as well as at the push.
      if (seen[static_cast<std::size_t>(x)]) continue;
      seen[static_cast<std::size_t>(x)] = 1;
      if (x < s || (x >= 2 * s && x < first_output)) {
        met.push_back(x);
        if (x < s) registers_to_walk.push_back(x);
        continue;
      }
      stack.push_back({x, true});
      const std::set<long> support = m->set_of_index_depend_on(table[x]->getBddExp());
      // Pushing in reverse makes the lowest index come off the stack first.
      for (auto d = support.rbegin(); d != support.rend(); ++d)
        if (!seen[static_cast<std::size_t>(*d)]) stack.push_back({*d, false});
    }
  };
  walk(first_output + output_index_);
  // walk appends to registers_to_walk while this loop runs, so it goes by index and rereads the
  // size; iterators could be invalidated.
  for (std::size_t r = 0; r < registers_to_walk.size(); ++r) walk(s + registers_to_walk[r]);
  // State variables the output does not depend on, even through registers, still need a place,
  // with their next-state equations. Restarting the inner loop at 0 adds nothing twice, because
  // seen variables are skipped.
  for (long k = 0; k < s; ++k)
    if (!seen[static_cast<std::size_t>(k)]) {
      walk(k);
      walk(s + k);
      for (std::size_t r = 0; r < registers_to_walk.size(); ++r) walk(s + registers_to_walk[r]);
    }
  // Inputs that nothing walked reads come last, so that met holds each state variable and input
  // exactly once.
  for (long x = 2 * s; x < first_output; ++x)
    if (!seen[static_cast<std::size_t>(x)]) walk(x);
}

// Handing the outcome back lets run record a stage and test its result in one expression.
stage_report::outcome proof_pipeline::report(const std::string& stage, stage_report::outcome said,
                                             const std::string& figures, double seconds) {
  reports_.push_back(stage_report{stage, said, figures, seconds});
  return said;
}

// A stop and a spent budget both end as gave_up; stopped_ and stopped_at_ tell them apart. run
// calls this only after a stage gave up, so a verdict already reached survives a stop request.
bool proof_pipeline::stop_met(const std::string& stage, const std::string& figures) {
  if (!stop_request::made()) return false;
  stopped_ = true;
  stopped_at_ = stop_position{stage, figures};
  return true;
}

stage_report::outcome proof_pipeline::run() {
  using outcome = stage_report::outcome;
  reports_.clear();
  stopped_ = false;
  // Where the enumerations and the images stand, for the progress line and
  // for a stop.
  std::size_t states_found = 0;
  long images_made = 0;
  std::size_t image_nodes = 0;
  const bit_parallel_reachability* enumerating = nullptr;
  const auto enumeration_progress = [&](std::size_t found) {
    states_found = found;
    if (on_long_enumeration_ && enumerating != nullptr &&
        enumerating->program().work_of_batch(found) > long_enumeration_work_) {
      // Once only: cleared before the call.
      const std::function<void()> call = std::move(on_long_enumeration_);
      // A moved-from std::function has an unspecified content, so it is emptied explicitly. Being
      // a member, it also stays silent during the longer enumeration.
      on_long_enumeration_ = nullptr;
      call();
    }
    if (progress_ != nullptr && progress_->due())
      progress_->update("enumerating: " + std::to_string(found) + " states found");
  };
  const auto image_progress = [&](long images, std::size_t nodes) {
    images_made = images;
    image_nodes = nodes;
    if (progress_ != nullptr && progress_->due())
      progress_->update("computing images: depth " + std::to_string(images) + ", " + std::to_string(nodes) +
                        " nodes");
  };
  const auto enumeration_position = [&] { return std::to_string(states_found) + " states found"; };
  auto start = std::chrono::steady_clock::now();
  refusal_ = gate_refusal();
  // Nothing below may run on a refused automaton: order_variables and the explorations count on
  // the structure just checked.
  if (!refusal_.empty()) return report("gate", outcome::gave_up, refusal_, seconds_since(start));
  std::vector<long> met, equations;
  order_variables(met, equations);
  const long output_variable = 2 * automaton_->nb_state_vars() + automaton_->nb_inputs() + output_index_;

  // Enumeration first: cheap while the reachable states are few.
  start = std::chrono::steady_clock::now();
  bit_parallel_reachability enumeration(automaton_, equations, output_variable, budgets_.threads,
                                        budgets_.enumeration_memory);
  auto enumeration_figures = [&] {
    return std::to_string(enumeration.work_done()) + " word operations, " +
           std::to_string(enumeration.program().lane_instructions()) + " lane and " +
           std::to_string(enumeration.program().state_instructions()) + " state instructions";
  };
  // Past most_inputs, one budget for every enumeration.
  const bool wide = automaton_->nb_inputs() > budgets_.most_inputs;
  // With a wide budget of 1000, works of 300 and 5000 become 300 and 1000. With a wide budget of
  // 200 both become 200, and the last enumeration is then skipped.
  auto work_of = [&](std::uint64_t work) { return wide ? std::min(work, budgets_.wide_enumeration_work) : work; };
  const std::uint64_t quick_work = work_of(budgets_.quick_enumeration_work);
  const std::uint64_t final_work = work_of(budgets_.final_enumeration_work);
  // The progress callback was made before the enumeration existed and reaches its program through
  // this pointer, so it must be set before explore.
  enumerating = &enumeration;
  reach_verdict verdict = enumeration.explore(quick_work, enumeration_progress);
  // A proof whose state count cannot be recorded is turned into giving up, which lets the later
  // stages try.
  if (verdict == reach_verdict::all_good && !record_count(static_cast<std::uint64_t>(enumeration.states_covered())))
    verdict = reach_verdict::gave_up;
  if (report("quick enumeration", outcome_of(verdict),
             (verdict == reach_verdict::all_good ? std::to_string(states_covered_) + " states, " : "") +
                 enumeration_figures(),
             seconds_since(start)) != outcome::gave_up)
    return reports_.back().said;
  if (stop_met("the quick enumeration", enumeration_position())) return outcome::gave_up;

  // A node budget of 0 leaves the images out.
  if (budgets_.images.nodes > 0) {
    // The clock restarts before the object is built, so the stage's time includes its
    // construction.
    start = std::chrono::steady_clock::now();
    image_reachability images(automaton_, met, equations, output_variable);
    verdict = images.explore(budgets_.images, image_progress);
    if (verdict == reach_verdict::all_good && !record_count(images.states_covered())) verdict = reach_verdict::gave_up;
    if (report("images", outcome_of(verdict),
               (verdict == reach_verdict::all_good ? std::to_string(states_covered_) + " states, " : "") +
                   std::to_string(images.images()) + " images, node budget " + std::to_string(budgets_.images.nodes),
               seconds_since(start)) != outcome::gave_up)
      return reports_.back().said;
    if (stop_met("the images", "depth " + std::to_string(images_made) + ", " + std::to_string(image_nodes) + " nodes"))
      return outcome::gave_up;
  }

  // On a budget no larger than the quick one's, the same enumeration gives
  // up again after the same work.
  if (final_work <= quick_work) return outcome::gave_up;
  start = std::chrono::steady_clock::now();
  // The count is cleared so that a stop during this stage does not report the quick enumeration's
  // figure.
  states_found = 0;
  verdict = enumeration.explore(final_work, enumeration_progress);
  if (verdict == reach_verdict::all_good && !record_count(static_cast<std::uint64_t>(enumeration.states_covered())))
    verdict = reach_verdict::gave_up;
  const outcome said = report("enumeration", outcome_of(verdict),
                              (verdict == reach_verdict::all_good ? std::to_string(states_covered_) + " states, " : "") +
                                  enumeration_figures(),
                              seconds_since(start));
  // The result is ignored because the outcome is gave_up either way; the call only records where a
  // stop came.
  if (said == outcome::gave_up) stop_met("the enumeration", enumeration_position());
  return said;
}

// INT_MAX itself is accepted and one more is refused; a refusal leaves states_covered_ as it was.
// The check precedes the cast, so the value fits a long of any width.
bool proof_pipeline::record_count(std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(INT_MAX)) return false;
  states_covered_ = static_cast<long>(count);
  return true;
}
