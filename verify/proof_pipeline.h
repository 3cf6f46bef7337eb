#ifndef NORVEX_VERIFY_PROOF_PIPELINE_H
#define NORVEX_VERIFY_PROOF_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "reach/bit_parallel_reachability.h"
#include "reach/image_reachability.h"

// Budgets of the proof before the search: counts, never time, so that a
// pair gets the same answer on any machine.
struct proof_budgets {
  // More inputs than this and the pair is left to the search (2^9 = 512
  // cases a state, below the search's limit of successors).
  int most_inputs = 9;
  // A search without that limit (--prove) lets pairs with more inputs, up to
  // these, be enumerated too (0: none), when they have at most
  // wide_state_variables state variables, with wide_enumeration_work word
  // operations for all their enumerations: their states cost 2^inputs lanes
  // each, and most such pairs have far too many.
  int most_inputs_without_limit = 0;
  long wide_state_variables = 128;
  std::uint64_t wide_enumeration_work = std::uint64_t(1) << 28;
  // Word operations the first enumeration may spend (a fraction of a second).
  std::uint64_t quick_enumeration_work = std::uint64_t(1) << 32;
  image_reachability::budgets images;
  // Word operations the last enumeration may spend.
  std::uint64_t final_enumeration_work = UINT64_MAX;
  // Bytes the enumerated states may hold.
  std::size_t enumeration_memory = bit_parallel_reachability::kDefaultMemoryBudget;
  // Threads that enumerate; 0 for one per core.
  unsigned threads = 0;
};

// What one stage of the proof said, and its figures.
struct stage_report {
  enum class outcome { equivalent, not_equivalent, gave_up };
  std::string stage;
  outcome said = outcome::gave_up;
  std::string figures;
  double seconds = 0;
};

// The stages that may decide, before the explicit breadth-first check of
// one output runs, that the check would meet no bad step, and count the
// states it would cover: a gate, a quick enumeration (bit_parallel_
// reachability), images (image_reachability), then an enumeration without
// a work budget. The gate lets a pair through only where the explicit
// check's output is then known exactly: when the successor computation
// splits on inputs only, so that every case has a single next state, no
// message and a bounded number of cases; and when the chosen output is the
// only output with an equation. A stage that finds a bad step ends the
// proof: the explicit check must run and write every bad path.
// Where a check stood when it stopped before its end: the stage under way
// ("the search", "the enumeration", "induction"), its figures ("depth 3, 40
// states covered") and the disagreements written to the result file.
struct stop_position {
  std::string stage;
  std::string figures;
  long disagreements = 0;
};

class exploration_progress;

class proof_pipeline {
 public:
  // The automaton's forest must have its dates computed. progress, when
  // given, shows how far each stage is.
  proof_pipeline(b_automaton* automaton, int output_index, const proof_budgets& budgets = proof_budgets(),
                 exploration_progress* progress = nullptr);

  // Runs the stages in order until one decides; the deciding stage's
  // outcome, or gave_up when none did or a stop_request ended a stage.
  stage_report::outcome run();
  // Called once, on the thread that runs the stages, as soon as the states
  // the quick enumeration has found take more than work word operations to
  // expand: most such pairs go on past it, and other work may then start
  // beside it.
  void when_enumeration_passes(std::uint64_t work, std::function<void()> call) {
    long_enumeration_work_ = work;
    on_long_enumeration_ = std::move(call);
  }
  // After run: whether a stop_request ended it, and where it stood then.
  bool stopped() const { return stopped_; }
  const stop_position& stopped_at() const { return stopped_at_; }
  // After equivalent: the count the explicit check would report.
  long states_covered() const { return states_covered_; }
  // Every stage run, in order, the deciding one last.
  const std::vector<stage_report>& reports() const { return reports_; }
  // After run: why the gate kept the pair from the stages; empty when it
  // did not: then the successor computation's cases are exact products of
  // input literals.
  const std::string& refusal() const { return refusal_; }
  // The gate's refusal but for the number of inputs and state variables:
  // empty when the successor computation's cases are exact products of
  // input literals, however many inputs.
  std::string structure_refusal() const;

 private:
  // The successor computation's cases are exact products of input literals.
  bool successors_split_on_inputs_only() const;
  // Why the gate keeps the pair from the stages; empty when it does not.
  std::string gate_refusal() const;
  // The state variables and inputs the equations read, in the order a walk
  // from the output's equation meets them, and the equations each after
  // the ones it reads.
  void order_variables(std::vector<long>& met, std::vector<long>& equations) const;
  // Keeps count as the states covered; false when the check's counter
  // could not hold it.
  bool record_count(std::uint64_t count);
  stage_report::outcome report(const std::string& stage, stage_report::outcome said, const std::string& figures,
                               double seconds);
  // After a stage that gave up: true, with the position, when a stop
  // request ended it.
  bool stop_met(const std::string& stage, const std::string& figures);

  b_automaton* automaton_;
  int output_index_;
  proof_budgets budgets_;
  long states_covered_ = 0;
  std::string refusal_;
  std::vector<stage_report> reports_;
  exploration_progress* progress_;
  bool stopped_ = false;
  std::uint64_t long_enumeration_work_ = 0;
  std::function<void()> on_long_enumeration_;
  stop_position stopped_at_;
};

// "equivalent", "not equivalent" or "gave up".
std::string outcome_text(stage_report::outcome said);

#endif
