#ifndef NORVEX_VERIFY_SAT_STAGES_H
#define NORVEX_VERIFY_SAT_STAGES_H

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "verify/FSM_context.h"
#include "verify/proof_pipeline.h"

// Budgets of the SAT-based stages: counts (steps, frames, conflicts),
// never time, so that a pair gets the same answer on any machine.
struct sat_budgets {
  // Latch correspondence first: cheap where resynthesis kept the registers.
  long latch_correspondence_conflicts = 2000000;
  // Latch correspondence and the retimed stages go up to k = 4; induction
  // over every node deeper, where retimed partners need it. Over every
  // node only k = 1 and the largest k are tried.
  int correspondence_max_k = 4;
  int induction_max_k = 6;
  long induction_conflicts = 4000000;
  // Threads of the induction stages: 1, one after the other; 2, induction
  // and the retimed stages side by side; 4, also each chain's latch
  // correspondence beside its induction over every node. 0: as many of
  // these as the machine has cores.
  unsigned threads = 0;
  // Where simulation met no disagreement, a short bounded model check
  // catches early ones before the reachability proof, which is slow to
  // refute; a pair that agrees spends little in it.
  int quick_bmc_steps = 64;
  long quick_bmc_conflicts = 50000;
  // Its first try, beside induction, on the first equalities induction
  // proves: a deep disagreement is found before induction gives up; where
  // it is not, the try costs at most this.
  long early_bmc_conflicts = 10000;
  // The bounded model checks run on the pair with the equalities that
  // induction proved merged, once a fresh solver confirms them.
  long merge_check_conflicts = 500000;
  int pdr_frames = 200;
  long pdr_conflicts = 2000000;
  // The last word: a longer bounded model check.
  int bmc_steps = 200;
  long bmc_conflicts = 20000000;
};

// The stages that decide what the explicit search could not finish, on the
// and-inverter graph of the composed automaton (its output "equiv" must be
// the last): redundant registers swept, induction strengthened by signal
// correspondence, first among latches only, then among every node, beside
// both on the network retimed most forward (the invariant carried back and
// checked on the original).
// Induction gives up at once when its simulation meets a disagreement, and
// then only a long bounded model check runs; otherwise a short bounded model
// check, property-directed reachability, for what induction cannot prove
// (re-encoded states), and the long bounded model check. Before all of
// them, a short bounded model check on the first equalities induction
// proves, beside the rest of induction. A proof counts only
// once a fresh solver has checked its invariant; a disagreement only once
// the composed automaton, simulated step by step, disagrees along it.
class exploration_progress;
class aig_from_automaton;

class sat_stages {
 public:
  // progress, when given, shows how far each stage is.
  sat_stages(b_automaton* composed, const sat_budgets& budgets = sat_budgets(),
             exploration_progress* progress = nullptr);
  ~sat_stages();

  // Reads the composed automaton into the and-inverter graph the stages
  // work on; run does it when it was not done. After it, run reads the
  // automaton's BDDs only to confirm a disagreement, once free is ready:
  // run may then go on another thread while this one works with them.
  void translate();
  void hold_bdd_work_until(std::shared_future<void> free) { bdds_free_ = std::move(free); }
  // From now on the stages show how far they are on progress, from the
  // thread that runs them.
  void show_progress_on(exploration_progress* progress) { progress_ = progress; }
  // Makes a run under way, on any thread, give up soon (stopped).
  void cancel() { cancelled_ = true; }
  // The threads the stages use by the budgets and the machine's cores.
  static unsigned threads_of(const sat_budgets& budgets);

  // Runs the stages in order until one decides, or a stop_request ends one
  // (gave_up).
  stage_report::outcome run();
  // After run: whether a stop_request ended it, and where it stood then.
  bool stopped() const { return stopped_; }
  const stop_position& stopped_at() const { return stopped_at_; }
  const std::vector<stage_report>& reports() const { return reports_; }
  // After equivalent: what proved it, in capitals ("INDUCTION",
  // "PROPERTY-DIRECTED REACHABILITY").
  const std::string& proof() const { return proof_; }
  // After not_equivalent: a shortest path to a disagreement in the composed
  // automaton's manager, each step's condition a cube over the inputs that
  // matter, its outputs the literal of "equiv".
  const FSM_context& path() const { return path_; }
  int disagreement_step() const { return disagreement_step_; }
  // After gave_up: what is known, as "no disagreement in the first 200
  // steps; no proof found".
  const std::string& known() const { return known_; }

 private:
  // The path of trace (values by input, 2 for any) in the composed
  // automaton; false when simulating the automaton along it, any input to
  // 0, shows no disagreement at its last step.
  bool make_path(const std::vector<std::vector<int>>& trace);
  // After a stage that gave up: true, with the position, when a stop
  // request ended it.
  bool stop_met(const std::string& stage, long conflicts);

  b_automaton* composed_;
  sat_budgets budgets_;
  std::unique_ptr<aig_from_automaton> translation_;
  std::shared_future<void> bdds_free_;
  std::atomic<bool> cancelled_{false};
  std::vector<stage_report> reports_;
  std::string proof_;
  FSM_context path_;
  int disagreement_step_ = 0;
  std::string known_;
  std::atomic<exploration_progress*> progress_;
  bool stopped_ = false;
  stop_position stopped_at_;
};

#endif
