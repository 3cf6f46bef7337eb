#include "verify/sat_stages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "aig/aig_from_automaton.h"
#include "aig/bmc_engine.h"
#include "aig/equality_merge.h"
#include "aig/forward_retiming.h"
#include "aig/induction_engine.h"
#include "aig/invariant_checker.h"
#include "aig/pdr_engine.h"
#include "aig/register_sweep.h"
#include "aig/solver_watch.h"
#include "automaton/circuit_simulator.h"
#include "bdd/quenda_manager.h"
#include "util/cores.h"
#include "util/stop_request.h"
#include "verify/exploration_progress.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

stage_report::outcome outcome_of(engine_result::outcome verdict) {
  switch (verdict) {
    case engine_result::outcome::equivalent:
      return stage_report::outcome::equivalent;
    case engine_result::outcome::not_equivalent:
      return stage_report::outcome::not_equivalent;
    case engine_result::outcome::gave_up:
      break;
  }
  return stage_report::outcome::gave_up;
}

// What proved counts: equalities of induction or clauses of reachability.
std::string figures_of(const engine_result& r, const char* proved_what = "candidate equalities") {
  std::string text = std::to_string(r.steps_checked) + " steps, " + std::to_string(r.conflicts) + " conflicts, " +
                     std::to_string(r.sat_calls) + " solver calls";
  if (r.candidates != 0)
    text += ", k " + std::to_string(r.k) + ", " + std::to_string(r.proved) + " of " +
            std::to_string(r.candidates) + " " + proved_what;
  if (!r.gave_up_reason.empty()) text += ", " + r.gave_up_reason;
  return text;
}

// A stage that gave up because a stop was requested says so, rather than
// naming the budget its solver calls then seemed to run out of.
void name_a_stop(stage_report::outcome said, engine_result& r) {
  if (said == stage_report::outcome::gave_up && stop_request::made()) r.gave_up_reason = "stopped on request";
}

// The first equalities the swept pair's induction over every node brings to
// a fixpoint, handed from its thread to the early bounded check's; none
// once that induction is over without them.
class first_equalities {
 public:
  void give(const inductive_invariant& found) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (done_) return;
      found_ = found;
      given_ = done_ = true;
    }
    ready_.notify_all();
  }
  void none() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
  }
  // Waits for give or none; false after none.
  bool wait(inductive_invariant& found) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return done_; });
    if (given_) found = found_;
    return given_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  inductive_invariant found_;
  bool given_ = false, done_ = false;
};

}  // namespace

sat_stages::sat_stages(b_automaton* composed, const sat_budgets& budgets, exploration_progress* progress)
    : composed_(composed), budgets_(budgets), progress_(progress) {}

sat_stages::~sat_stages() = default;

void sat_stages::translate() {
  if (!translation_) translation_ = std::make_unique<aig_from_automaton>(composed_);
}

unsigned sat_stages::threads_of(const sat_budgets& budgets) {
  // The cores the process may use, not those of the machine: under a
  // narrower affinity mask, stages side by side only take turns.
  return budgets.threads == 0 ? usable_cores() : budgets.threads;
}

bool sat_stages::stop_met(const std::string& stage, long conflicts) {
  if (!stop_request::made()) return false;
  stopped_ = true;
  stopped_at_ = stop_position{stage, std::to_string(conflicts) + " conflicts"};
  return true;
}

bool sat_stages::make_path(const std::vector<std::vector<int>>& trace) {
  if (bdds_free_.valid()) bdds_free_.wait();
  quenda_manager* m = composed_->manager_associe();
  const long s = composed_->nb_state_vars();
  const long first_input = 2 * s;
  const int equiv = composed_->nb_outputs() - 1;
  const bdd equiv_literal = m->Bdd_var_by_index(first_input + composed_->nb_inputs() + equiv);
  circuit_simulator simulator(composed_);
  FSM_context path;
  path.define_manager(m);
  path.add_state(composed_->bdd_etat_init());
  for (std::size_t step = 0; step < trace.size(); ++step) {
    bdd condition = m->Bdd_one();
    std::vector<int> values(static_cast<std::size_t>(composed_->nb_inputs()), 0);
    for (std::size_t j = std::min(trace[step].size(), values.size()); j-- > 0;) {
      if (trace[step][j] == 2) continue;
      values[j] = trace[step][j];
      const bdd x = m->Bdd_var_by_index(first_input + static_cast<long>(j));
      condition = m->Bdd_and(condition, values[j] ? x : m->Bdd_not(x));
    }
    const std::vector<int> outputs = simulator.step(values);
    const bool last = step + 1 == trace.size();
    // Every step before the last agrees, the last one disagrees.
    if (outputs.at(static_cast<std::size_t>(equiv)) != (last ? 0 : 1)) return false;
    bdd next_state = m->Bdd_one();
    for (long k = s; k-- > 0;) {
      const bdd x = m->Bdd_var_by_index(k);
      next_state = m->Bdd_and(next_state, simulator.state()[static_cast<std::size_t>(k)] ? x : m->Bdd_not(x));
    }
    path.add_trans(condition, last ? m->Bdd_not(equiv_literal) : equiv_literal, next_state);
  }
  path_ = path;
  disagreement_step_ = static_cast<int>(trace.size());
  return true;
}

stage_report::outcome sat_stages::run() {
  using outcome = stage_report::outcome;
  reports_.clear();
  stopped_ = false;
  // The progress line names the stage under way and the conflicts it spent.
  std::string stage_under_way;
  long conflicts_before = 0;
  const stop_request::thread_flag cancelled_when(cancelled_);
  const solver_watch watch([&](long conflicts) {
    exploration_progress* progress = progress_;
    if (progress != nullptr && progress->due())
      progress->update(stage_under_way + ": " + std::to_string(conflicts - conflicts_before) + " conflicts");
  });
  const auto begin_stage = [&](const char* stage) {
    stage_under_way = stage;
    conflicts_before = watch.conflicts();
    return std::chrono::steady_clock::now();
  };
  const auto stopped_in_stage = [&] { return stop_met(stage_under_way, watch.conflicts() - conflicts_before); };

  auto start = std::chrono::steady_clock::now();
  translate();
  const aig_from_automaton& translation = *translation_;
  if (!translation.usable()) {
    reports_.push_back({"and-inverter graph", outcome::gave_up, translation.why(), seconds_since(start)});
    known_ = "no proof found (" + translation.why() + ")";
    return outcome::gave_up;
  }
  int steps_agreeing = 0;
  // A trace the simulation does not confirm is no verdict.
  auto confirmed = [&](engine_result& r) {
    if (r.verdict == engine_result::outcome::not_equivalent && !make_path(r.lifted_trace) &&
        !make_path(r.input_trace)) {
      r.gave_up_reason = "the simulation does not confirm the trace";
      return outcome::gave_up;
    }
    return outcome_of(r.verdict);
  };
  // Redundant registers go first; what the sweep assumed joins every
  // invariant carried back.
  aig_network extended = translation.network();
  const register_sweep sweep(derived_network::identity(translation.network(), translation.bad(), extended));
  const derived_network& swept = sweep.swept();
  // The early bounded check's own copy of the extended original, made
  // before retiming adds to it, so that its proof check reads the same
  // network on any number of threads.
  aig_network early_extended = extended;
  const derived_network early_swept = swept.named_in(early_extended);
  first_equalities first;
  // Equalities induction proved on the swept pair, though not bad, and
  // the pair with them merged once a fresh solver confirms them.
  inductive_invariant holding;
  std::unique_ptr<equality_merge> merge;
  bool merge_tried = false;
  // from with equalities merged, once a fresh solver confirms them on its
  // extended original; null where it does not.
  const auto merged_once_confirmed = [&](const derived_network& from, const inductive_invariant& equalities) {
    std::unique_ptr<equality_merge> merged;
    if (invariant_checker::check(from.extended_original(), kAigFalse, from.carried_back(equalities),
                                 budgets_.merge_check_conflicts) == invariant_checker::verdict::holds)
      merged = std::make_unique<equality_merge>(from, equalities);
    return merged;
  };
  auto bounded_check = [&](const char* stage, int steps, long conflicts) {
    start = begin_stage(stage);
    if (!merge_tried && !holding.equalities.empty()) {
      merge_tried = true;
      merge = merged_once_confirmed(swept, holding);
    }
    engine_result r = merge ? bmc_engine(merge->merged().network(), merge->merged().bad(), translation).run(steps, conflicts)
                            : bmc_engine(translation).run(steps, conflicts);
    // Without registers left, the merged pair proves only what the
    // equalities with bad false, checked as an invariant, prove.
    if (merge && r.verdict == engine_result::outcome::equivalent) {
      inductive_invariant with_bad = holding;
      with_bad.equalities.emplace_back(swept.bad(), kAigFalse);
      if (invariant_checker::check(extended, translation.bad(), swept.carried_back(with_bad),
                                   budgets_.merge_check_conflicts) != invariant_checker::verdict::holds) {
        r.verdict = engine_result::outcome::gave_up;
        r.gave_up_reason = "the proof check refused the merged pair's proof";
      }
    }
    steps_agreeing = std::max(steps_agreeing, static_cast<int>(r.steps_checked));
    const outcome said = confirmed(r);
    if (said == outcome::equivalent) proof_ = "BOUNDED MODEL CHECKING";
    name_a_stop(said, r);
    std::string figures = figures_of(r);
    if (merge)
      figures += ", " + std::to_string(merge->merged().network().latches().size()) + " registers once " +
                 std::to_string(holding.equalities.size()) + " proved equalities merged";
    reports_.push_back({stage, said, figures, seconds_since(start)});
    return said;
  };
  // One induction stage on a derived network (swept, retimed); its invariant
  // is checked on the extended original, where it names the same signals,
  // with what the derivation assumed. holds, when given, receives the
  // equalities that hold though bad is not proved. It shares nothing that
  // changes, so that two run side by side; only the main thread shows
  // progress.
  struct induction_run {
    const char* stage;
    engine_result result;
    std::size_t registers;
    double seconds;
  };
  // Side by side, retiming is done on the retimed chain's thread, and a
  // proof check waits until it is: both read the extended original it adds
  // to.
  std::promise<void> retimed_promise;
  std::shared_future<void> retimed_done = retimed_promise.get_future().share();
  // The early check's disagreement stops the stages it does not wait for.
  std::atomic<bool> early_found{false};
  auto induction = [&](const char* stage, induction_engine::candidate_set candidates, long conflicts,
                       const derived_network& derived, int max_k, inductive_invariant* holds, bool shows_progress,
                       first_equalities* gives_first) {
    const auto began = shows_progress ? begin_stage(stage) : std::chrono::steady_clock::now();
    induction_engine engine(derived.network(), derived.bad(), candidates);
    if (gives_first != nullptr)
      engine.on_first_holding([gives_first](const inductive_invariant& found) { gives_first->give(found); });
    engine.set_proof_check([&](const inductive_invariant& invariant, long budget, std::string* why, long* spent) {
      retimed_done.wait();
      return invariant_checker::check(derived.extended_original(), translation.bad(), derived.carried_back(invariant),
                                      budget, why, spent);
    });
    induction_run run{stage, engine.run(max_k, conflicts), derived.network().latches().size(), 0};
    if (run.result.verdict == engine_result::outcome::gave_up && early_found && stop_request::made())
      run.result.gave_up_reason = "stopped once the early bounded model check found a disagreement";
    if (holds != nullptr) *holds = engine.holding();
    run.seconds = seconds_since(began);
    return run;
  };
  auto record = [&](induction_run& run) {
    const outcome said = outcome_of(run.result.verdict);
    name_a_stop(said, run.result);
    reports_.push_back({run.stage, said, figures_of(run.result) + ", " + std::to_string(run.registers) + " registers",
                        run.seconds});
    if (said == outcome::equivalent) proof_ = "INDUCTION";
    return said;
  };
  // The swept pair's proved equalities go to the bounded checks when they
  // are more than those kept.
  auto keep_holding = [&](const inductive_invariant& found) {
    if (found.equalities.size() > holding.equalities.size()) holding = found;
  };
  // Two chains of induction: latch correspondence, then induction over every
  // node, on the swept pair and on the pair retimed (whose registers
  // correspond where the pair's did not), side by side where there are
  // cores. The verdict and the files are those of one chain after the
  // other: every stage spends its own budgets, a proof is a proof, and when
  // the pair's chain meets a disagreement what the retimed chain said is
  // dropped. Each chain stops once the other has proved the pair.
  // Retiming names its registers in the extended original, which the proof
  // checks of both read: it is done before the first of them.
  std::unique_ptr<forward_retiming> retiming;
  const unsigned threads = threads_of(budgets_);
  const bool side_by_side = threads > 1;
  if (!side_by_side) {
    retiming = std::make_unique<forward_retiming>(swept);
    retimed_promise.set_value();
  }
  // Neither stage of a chain reads what the other finds: with cores to
  // spare, induction over every node starts with latch correspondence
  // rather than after it gave up. On a large graph the one's memory
  // traffic slows the other more than the early start gains.
  const bool stages_side_by_side = threads >= 4;
  constexpr std::size_t kMostAndsForStagesSideBySide = 4096;
  // What stops a chain's stages: the other chain's proof stops both, one
  // stage's end the other.
  struct chain_stops {
    std::atomic<bool> latch{false}, node{false}, by_other_chain{false}, node_by_early{false};
    void all() {
      by_other_chain = true;
      latch = true;
      node = true;
    }
  };
  chain_stops stop_pair, stop_retimed;
  std::vector<induction_run> pair_runs, retimed_runs;
  const auto decided = [](const engine_result& r) {
    return r.verdict == engine_result::outcome::equivalent || r.disagreement_seen;
  };
  // A chain ends at a proof or where its simulation met a disagreement (its
  // stages' simulations are the same: a disagreement one met, every one
  // meets). keeps: its equalities that hold go to the bounded checks. Side
  // by side, its runs and equalities are those of one stage after the
  // other, but where induction proved the pair first: its latch
  // correspondence, stopped then, gave up.
  auto chain = [&](const derived_network& derived, const char* latch_stage, const char* node_stage, int max_k,
                   bool keeps, std::vector<induction_run>& runs, chain_stops& own, chain_stops& other,
                   bool shows_progress) {
    const stop_request::thread_flag stops_when(own.node);
    const auto latch_run = [&](inductive_invariant* found, bool progress) {
      return induction(latch_stage, induction_engine::candidate_set::latches, budgets_.latch_correspondence_conflicts,
                       derived, budgets_.correspondence_max_k, found, progress, nullptr);
    };
    // The pair's gives the early check its first equalities.
    const auto node_run = [&](inductive_invariant* found) {
      const stop_request::thread_flag early_stops_when(own.node_by_early);
      return induction(node_stage, induction_engine::candidate_set::every_node, budgets_.induction_conflicts, derived,
                       max_k, found, shows_progress, keeps ? &first : nullptr);
    };
    inductive_invariant latch_found, node_found;
    if (!stages_side_by_side || derived.network().and_count() > kMostAndsForStagesSideBySide) {
      runs.push_back(latch_run(keeps ? &latch_found : nullptr, shows_progress));
      if (keeps) keep_holding(latch_found);
      if (!decided(runs.back().result) && !stop_request::made()) {
        runs.push_back(node_run(keeps ? &node_found : nullptr));
        if (keeps) keep_holding(node_found);
      }
    } else {
      std::unique_ptr<induction_run> latch;
      std::exception_ptr latch_failure;
      // Latch correspondence ended on its own, not stopped: one stage after
      // the other, induction would have run.
      bool latch_ended_unstopped = false;
      std::thread latch_worker([&] {
        try {
          const stop_request::thread_flag cancelled_when(cancelled_);
          const stop_request::thread_flag latch_stops_when(own.latch);
          latch = std::make_unique<induction_run>(latch_run(keeps ? &latch_found : nullptr, false));
          latch_ended_unstopped = !stop_request::made();
          if (decided(latch->result)) own.node = true;
        } catch (...) {
          latch_failure = std::current_exception();
          own.node = true;
        }
      });
      std::unique_ptr<induction_run> node;
      try {
        node = std::make_unique<induction_run>(node_run(keeps ? &node_found : nullptr));
      } catch (...) {
        own.latch = true;
        latch_worker.join();
        throw;
      }
      const bool node_proved_first = node->result.verdict == engine_result::outcome::equivalent;
      if (node_proved_first || stop_request::made()) own.latch = true;
      latch_worker.join();
      if (latch_failure) std::rethrow_exception(latch_failure);
      if (node_proved_first && !latch_ended_unstopped && latch->result.verdict == engine_result::outcome::gave_up)
        latch->result.gave_up_reason = std::string("stopped once ") + node_stage + " proved the pair";
      runs.push_back(*latch);
      if (keeps) keep_holding(latch_found);
      if (!decided(runs.back().result) && (latch_ended_unstopped || node_proved_first)) {
        runs.push_back(*node);
        if (keeps) keep_holding(node_found);
      }
    }
    const engine_result& last = runs.back().result;
    if (last.verdict == engine_result::outcome::equivalent || (keeps && last.disagreement_seen)) other.all();
  };
  auto retimed_chain = [&](bool shows_progress) {
    chain(retiming->retimed(), "retimed latch correspondence", "retimed induction", budgets_.correspondence_max_k,
          false, retimed_runs, stop_retimed, stop_pair, shows_progress);
  };
  // The early bounded check: the quick one's steps on the swept pair with the
  // first equalities of its induction over every node merged, once a fresh
  // solver confirms them. Its network, budgets and answer depend on nothing
  // else the chains do, so that the verdict is the same on any number of
  // threads. Its disagreement stops the chains but for the pair's latch
  // correspondence, and counts only where that met none: one stage after
  // the other, induction would then not have run.
  struct early_check_result {
    bool ran = false, found = false;
    engine_result result;
    std::size_t equalities = 0, registers = 0;
    double seconds = 0;
  } early;
  std::atomic<bool> early_stop{false};
  auto early_check = [&] {
    inductive_invariant equalities;
    if (!first.wait(equalities)) return;
    const stop_request::thread_flag stops_when(early_stop);
    const auto began = std::chrono::steady_clock::now();
    early.ran = true;
    early.equalities = equalities.equalities.size();
    const std::unique_ptr<equality_merge> merged = merged_once_confirmed(early_swept, equalities);
    if (!merged) {
      early.result.gave_up_reason = "the equalities were not confirmed";
    } else {
      early.registers = merged->merged().network().latches().size();
      early.result = bmc_engine(merged->merged().network(), merged->merged().bad(), translation)
                         .run(budgets_.quick_bmc_steps, budgets_.early_bmc_conflicts);
      if (early.result.verdict == engine_result::outcome::not_equivalent) {
        early.found = confirmed(early.result) == outcome::not_equivalent;
        if (early.found) {
          early_found = true;
          stop_pair.node_by_early = true;
          stop_retimed.all();
        }
      } else if (early.result.verdict == engine_result::outcome::equivalent) {
        // Without registers left, the quick check decides, with its proof check.
        early.result.gave_up_reason = "no register left";
      }
      if (!early.found) early.result.verdict = engine_result::outcome::gave_up;
    }
    early.seconds = seconds_since(began);
  };
  std::exception_ptr early_failure;
  std::thread early_worker;
  // Beside the chains where a core is left beside their two; else once the
  // pair's chain is over (on two cores, beside the retimed chain).
  const bool early_beside = threads >= 3;
  const auto proved_in = [](const std::vector<induction_run>& runs) {
    return !runs.empty() && runs.back().result.verdict == engine_result::outcome::equivalent;
  };
  std::exception_ptr retimed_failure;
  std::thread worker;
  if (side_by_side)
    worker = std::thread([&] {
      bool retimed = false;
      try {
        const stop_request::thread_flag cancelled_when(cancelled_);
        // Once the pair's chain met a disagreement, the retimed chain is not
        // run: its retiming need not end. A proof of the pair's waits for
        // the whole retiming before it can stop it.
        retiming = std::make_unique<forward_retiming>(swept, 20, &stop_retimed.by_other_chain);
        retimed = true;
        retimed_promise.set_value();
        retimed_chain(false);
      } catch (...) {
        retimed_failure = std::current_exception();
        stop_pair.all();
        if (!retimed) retimed_promise.set_value();
      }
    });
  try {
    if (early_beside)
      early_worker = std::thread([&] {
        try {
          const stop_request::thread_flag cancelled_when(cancelled_);
          early_check();
        } catch (...) {
          early_failure = std::current_exception();
        }
      });
    chain(swept, "latch correspondence", "induction", budgets_.induction_max_k, true, pair_runs, stop_pair,
          stop_retimed, true);
    first.none();
    if (!early_beside && !proved_in(pair_runs)) {
      begin_stage("early bounded model check");
      early_check();
    }
  } catch (...) {
    stop_retimed.all();
    first.none();
    early_stop = true;
    if (worker.joinable()) worker.join();
    if (early_worker.joinable()) early_worker.join();
    throw;
  }
  if (proved_in(pair_runs)) early_stop = true;
  if (worker.joinable()) worker.join();
  if (proved_in(retimed_runs)) early_stop = true;
  if (early_worker.joinable()) early_worker.join();
  if (retimed_failure) std::rethrow_exception(retimed_failure);
  if (early_failure) std::rethrow_exception(early_failure);
  if (stop_pair.by_other_chain && pair_runs.back().result.verdict == engine_result::outcome::gave_up && !stop_request::made())
    pair_runs.back().result.gave_up_reason = "stopped once the retimed stages proved the pair";
  for (induction_run& run : pair_runs)
    if (record(run) == outcome::equivalent) return outcome::equivalent;
  if (stopped_in_stage()) return outcome::gave_up;
  if (early.ran) {
    const bool counts = early.found && !pair_runs.front().result.disagreement_seen;
    const outcome said = counts ? outcome::not_equivalent : outcome::gave_up;
    if (early.found && !counts) early.result.gave_up_reason = "latch correspondence met a disagreement";
    name_a_stop(said, early.result);
    std::string figures = figures_of(early.result) + ", " + std::to_string(early.equalities) + " equalities";
    if (early.registers != 0) figures += ", " + std::to_string(early.registers) + " registers once merged";
    reports_.push_back({"early bounded model check", said, figures, early.seconds});
    if (counts) return said;
    if (stopped_in_stage()) return outcome::gave_up;
  }
  engine_result proved = pair_runs.back().result;
  if (!proved.disagreement_seen) {
    if (!side_by_side) retimed_chain(true);
    for (induction_run& run : retimed_runs) {
      proved = run.result;
      if (record(run) == outcome::equivalent) return outcome::equivalent;
    }
    if (stopped_in_stage()) return outcome::gave_up;
  }

  // A disagreement the simulation met is reachable: only bounded model
  // checking gives its least step, and reachability would not prove anything.
  if (proved.disagreement_seen) {
    if (bounded_check("bounded model check", budgets_.bmc_steps, budgets_.bmc_conflicts) != outcome::gave_up)
      return reports_.back().said;
    if (stopped_in_stage()) return outcome::gave_up;
    known_ = "a disagreement is reachable; not found in the first " + std::to_string(steps_agreeing) + " steps";
    return outcome::gave_up;
  }

  if (bounded_check("quick bounded model check", budgets_.quick_bmc_steps, budgets_.quick_bmc_conflicts) !=
      outcome::gave_up)
    return reports_.back().said;
  if (stopped_in_stage()) return outcome::gave_up;

  start = begin_stage("property-directed reachability");
  pdr_engine reachability(translation);
  engine_result pdr = reachability.run(budgets_.pdr_frames, budgets_.pdr_conflicts);
  const outcome said = confirmed(pdr);
  name_a_stop(said, pdr);
  reports_.push_back({"property-directed reachability", said, figures_of(pdr, "learned clauses kept"),
                      seconds_since(start)});
  if (said == outcome::equivalent) proof_ = "PROPERTY-DIRECTED REACHABILITY";
  if (said != outcome::gave_up) return said;
  if (stopped_in_stage()) return outcome::gave_up;

  if (bounded_check("bounded model check", budgets_.bmc_steps, budgets_.bmc_conflicts) != outcome::gave_up)
    return reports_.back().said;
  if (stopped_in_stage()) return outcome::gave_up;
  known_ = "no disagreement in the first " + std::to_string(steps_agreeing) + " steps; no proof found";
  return outcome::gave_up;
}
