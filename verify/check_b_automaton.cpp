#include "verify/check_b_automaton.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "automaton/successor_walk.h"
#include "bdd/bdd_implication.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"
#include "util/stop_request.h"
#include "verify/bit_parallel_search.h"
#include "verify/FSM_context.h"
#include "verify/exploration_progress.h"
#include "verify/reached_states.h"
#include "verify/result_file_writer.h"
#include "verify/step_text_memo.h"
#include "verify/verify_messages.h"

namespace {

// The successor tables hold one entry more than the check accepts, so that
// a state with too many successors is seen as such.
const int kTableSize = kMaxNextStates + 1;

struct queued_state {
  FSM_context path;
  long depth;  // steps from the initial state
  std::string bits;  // the state's bit vector when it is a single state, else empty
};

// The closing figures of the result file.
std::string statistics_text(std::clock_t start, long states_covered, long bad_cases) {
  const std::clock_t end = std::clock();
  const long seconds = static_cast<long>((end - start) / CLOCKS_PER_SEC);
  return "EXPLORATION TERMINATED IN " + std::to_string(seconds) + " SECONDS," + " COVERING " +
         std::to_string(states_covered) + " REAL STATES:" + "\n" + "   ==> FINDING " +
         std::to_string(bad_cases) + " BAD CASES... " + "\n";
}

// The closing lines of a check that did not explore every state.
std::string closing_text(std::clock_t start, const std::string& how, long bad_cases) {
  const long seconds = static_cast<long>((std::clock() - start) / CLOCKS_PER_SEC);
  std::string text = how;
  const std::string::size_type mark = text.find('#');
  if (mark != std::string::npos) text.replace(mark, 1, std::to_string(seconds));
  return text + ":\n   ==> FINDING " + std::to_string(bad_cases) + " BAD CASES... \n";
}

std::string search_position(long depth, long states_covered) {
  return "depth " + std::to_string(depth) + ", " + std::to_string(states_covered) + " states covered";
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Tells the caller where a check stopped before its end.
void record_stop(const check_options& options, const stop_position& position) {
  if (options.stopped_at != nullptr) *options.stopped_at = position;
}

// With cores to spare, the SAT stages of a run with --prove start beside
// the search (or a long enumeration before it) rather than once it stopped
// at its budget: what they say counts only then. They read the pair into
// their graph first, on the search's thread, while no other thread works
// on BDDs; after that they touch its BDDs only to confirm a disagreement,
// which waits for the search's end.
class engines_beside_search {
 public:
  engines_beside_search(b_automaton* automaton, const check_options& options)
      : automaton_(automaton), options_(options) {}
  // Starts them, once, where a run with --prove has cores to spare; the
  // BDD work they need waits for the search to end.
  void start() {
    if (tried_ || !options_.prove || sat_stages::threads_of(options_.sat) < 4) return;
    tried_ = true;
    auto engines = std::make_unique<sat_stages>(automaton_, options_.sat);
    engines->translate();
    engines->hold_bdd_work_until(bdds_free_.get_future().share());
    engines_ = std::move(engines);
    thread_ = std::thread([this] {
      try {
        said_ = engines_->run();
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  ~engines_beside_search() {
    if (!thread_.joinable()) return;
    engines_->cancel();
    bdds_free_.set_value();
    thread_.join();
  }
  engines_beside_search(const engines_beside_search&) = delete;
  engines_beside_search& operator=(const engines_beside_search&) = delete;

  // Once the search has stopped at its budget: the stages run to their end,
  // showing how far they are on progress, and said is their outcome; null
  // when they did not start.
  sat_stages* finish(exploration_progress& progress, stage_report::outcome& said) {
    if (!thread_.joinable()) return nullptr;
    engines_->show_progress_on(&progress);
    bdds_free_.set_value();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    said = said_;
    return engines_.get();
  }

 private:
  b_automaton* automaton_;
  const check_options& options_;
  bool tried_ = false;
  std::unique_ptr<sat_stages> engines_;
  std::promise<void> bdds_free_;
  std::thread thread_;
  stage_report::outcome said_ = stage_report::outcome::gave_up;
  std::exception_ptr failure_;
};

// Runs the SAT stages on what the search of a run with --prove could not
// finish (or lets those started beside it end), appends their ending to
// text and returns the check's verdict.
int decide_by_engines(b_automaton* automaton, const check_options& options, std::clock_t start,
                      step_text_memo& step_texts, std::string& text, FSM_context* first_bad_path,
                      exploration_progress& progress, engines_beside_search& beside) {
  stage_report::outcome said;
  std::unique_ptr<sat_stages> after_search;
  sat_stages* started = beside.finish(progress, said);
  if (started == nullptr) {
    after_search = std::make_unique<sat_stages>(automaton, options.sat, &progress);
    said = after_search->run();
  }
  sat_stages& engines = started != nullptr ? *started : *after_search;
  if (options.reports != nullptr)
    options.reports->insert(options.reports->end(), engines.reports().begin(), engines.reports().end());
  if (engines.stopped()) {
    record_stop(options, engines.stopped_at());
    return kStopRequested;
  }
  switch (said) {
    case stage_report::outcome::equivalent:
      text += closing_text(start, "PROVED BY " + engines.proof() + " IN # SECONDS, STATES NOT COUNTED", 0);
      return 1;
    case stage_report::outcome::not_equivalent:
      if (first_bad_path != nullptr) *first_bad_path = engines.path();
      text += "PATH: 1\n";
      engines.path().append_step_lines(text, &step_texts);
      text += "\n";
      text += kPathBlockEnd;
      text += "\n";
      text += closing_text(start,
                           "SEARCH STOPPED AT THE FIRST DISAGREEMENT IN # SECONDS, AT STEP " +
                               std::to_string(engines.disagreement_step()),
                           1);
      return 0;
    case stage_report::outcome::gave_up:
      break;
  }
  if (options.known != nullptr) *options.known = engines.known();
  text += closing_text(start, "NO VERDICT IN # SECONDS: " + upper(engines.known()), 0);
  return kUndecided;
}

}  // namespace

int check_always_true_property_reclaiming(std::string result_file, b_automaton* automaton,
                                          int output_index, std::size_t reclaim_threshold,
                                          FSM_context* first_bad_path) {
  check_options options;
  options.reclaim_threshold = reclaim_threshold;
  return check_always_true_property(std::move(result_file), automaton, output_index, first_bad_path, options);
}

int check_always_true_property(std::string result_file, b_automaton* automaton, int output_index,
                               FSM_context* first_bad_path, const check_options& options) {
  quenda_manager* m = automaton->manager_associe();
  // Successors are computed in date order.
  automaton->wood_associee()->compute_dates();

  std::vector<bdd> conditions(kTableSize);
  std::vector<bdd> next_states(kTableSize);
  std::vector<bdd> outputs(kTableSize);
  std::uint64_t cases = 0;
  bool stopped = false;

  result_file_writer result(result_file);
  const std::string output_name = automaton->nom_output(output_index);
  result.text() += "CHECK PROPERTY: " + output_name + " IS ALWAYS TRUE" + "\n\n";
  result.write();

  const std::clock_t start = std::clock();
  exploration_progress progress(std::cerr, isatty(STDERR_FILENO) == 1);

  // When the proof shows that no step is bad, the search below would only
  // count states; its count is known.
  proof_pipeline proof(automaton, output_index, options.budgets, &progress);
  // The SAT stages run beside the search; beside a long enumeration too,
  // where the pairs it cannot finish spend most of their time.
  engines_beside_search beside(automaton, options);
  proof.when_enumeration_passes(options.enumeration_work_before_engines, [&] {
    // Whatever keeps them from starting here keeps them until the search
    // has stopped, which meets it again.
    try {
      beside.start();
    } catch (...) {
    }
  });
  const bool proved = proof.run() == stage_report::outcome::equivalent;
  if (options.reports != nullptr) *options.reports = proof.reports();
  if (proof.stopped()) {
    progress.erase();
    record_stop(options, proof.stopped_at());
    result.close();
    return kStopRequested;
  }
  if (proved) {
    result.text() += statistics_text(start, proof.states_covered(), 0);
    result.close();
    return 1;
  }
  beside.start();
  const auto search_start = std::chrono::steady_clock::now();
  // With --prove the manager may hold at most nodes_held nodes beyond these.
  const std::size_t held_limit = m->allocated_node_count() + options.search.nodes_held;
  const std::uint64_t registers = static_cast<std::uint64_t>(std::max(1, automaton->nb_state_vars()));
  const long first_node = m->next_global_id();
  std::uint64_t register_case_budget = options.search.register_cases;
  bool past_default_limit = false;
  // The register cases the search may spend once a state of state_cases
  // cases follows cases_before ones: past the successor limit a default
  // run would have stopped, its files are no longer at stake, and the
  // budget shrinks to register_cases_past_limit more.
  const auto budget_with = [&](std::uint64_t cases_before, std::uint64_t state_cases) {
    if (past_default_limit || state_cases <= kMaxNextStates) return register_case_budget;
    return std::min(register_case_budget, cases_before * registers + options.search.register_cases_past_limit);
  };
  const auto meet_state = [&](std::uint64_t cases_before, std::uint64_t state_cases) {
    register_case_budget = budget_with(cases_before, state_cases);
    past_default_limit = past_default_limit || state_cases > kMaxNextStates;
  };

  const bdd property = m->Bdd_var_by_name(output_name);
  FSM_context initial;
  initial.define_manager(m);
  initial.add_state(automaton->bdd_etat_init());

  bdd_implication implies(m);
  reached_states reached(m, automaton->nb_state_vars());
  std::deque<queued_state> queue;
  int verdict = 1;
  exploration_figures figures;
  step_text_memo step_texts(m);
  bool stop_requested = false;

  // A state of more than kMaxNextStates cases (n, as the evaluation
  // counts them) ends the search without a verdict.
  const auto stop_at_successor_limit = [&](int n, long depth) {
    result.close();
    progress.erase();
    std::cerr << verify_messages::kTooManyNextStates << std::endl;
    std::cerr << verify_messages::too_many_next_states_detail(kMaxNextStates, n, depth, automaton->nb_inputs())
              << std::endl;
    record_stop(options, stop_position{"the search", search_position(figures.depth, figures.states_covered),
                                       figures.bad_cases});
    return kSuccessorLimitMet;
  };

  std::unique_ptr<bit_parallel_search> by_truth_tables;
  // Pairs of more inputs than the proof's gate takes may still split on
  // inputs only.
  if (options.truth_table_search && (proof.refusal().empty() || proof.structure_refusal().empty())) {
    by_truth_tables = std::make_unique<bit_parallel_search>(automaton, output_index);
    if (!by_truth_tables->applies()) by_truth_tables.reset();
  }
  // The search by truth tables leaves the BDD search's queue empty.
  if (by_truth_tables) {
    // With --prove, the budgets of the BDD search below but the nodes, and
    // a count of states instead.
    std::uint64_t states_expanded = 0;
    if (options.prove)
      by_truth_tables->set_budget([&](std::uint64_t cases_before, std::size_t state_cases) {
        meet_state(cases_before, state_cases);
        return state_cases <= options.search.cases_of_a_state &&
               (cases_before + state_cases) * registers <= register_case_budget &&
               ++states_expanded <= options.search.states_by_truth_tables;
      });
    stop_requested = !by_truth_tables->run(result, step_texts, progress, first_bad_path,
                                           options.prove ? SIZE_MAX : std::size_t(kMaxNextStates));
    stopped = by_truth_tables->stopped_at_budget();
    figures = by_truth_tables->figures();
    cases = by_truth_tables->cases();
    if (by_truth_tables->cases_past_limit() > 0)
      return stop_at_successor_limit(
          static_cast<int>(std::min<std::size_t>(by_truth_tables->cases_past_limit(), kTableSize + 1)),
          figures.depth);
    if (figures.bad_cases > 0) verdict = 0;
  } else {
    queue.push_back(queued_state{std::move(initial), 0, std::string()});
  }

  // What an expansion creates and its successors do not keep is freed
  // between expansions, once the node table has doubled since the last time.
  std::size_t reclaim_at = options.reclaim_threshold;
  const std::unique_ptr<successor_walk> walk = automaton->new_successor_walk();
  // The text of the steps to the state being expanded, made at its first
  // bad case and shared by all of them.
  std::string prefix;

  while (!queue.empty()) {
    if (stop_request::made()) {
      stop_requested = true;
      break;
    }
    if (m->node_count() > reclaim_at) {
      m->Bdd_reclaim_unreferenced();
      reclaim_at = std::max(options.reclaim_threshold, 2 * m->node_count());
    }
    const queued_state current = std::move(queue.front());
    queue.pop_front();
    const FSM_context& context = current.path;
    const bdd state = context.last_state();
    figures.depth = current.depth;
    figures.queue_length = static_cast<long>(queue.size());
    progress.update(figures);
    if (!current.bits.empty()) walk->expect_single_state(state, current.bits);

    int n = 0;
    bool interrupted = false;
    // With --prove an expansion also throws soon after a stop request; it
    // is the only work of the search that may throw.
    m->set_stops_on_request(options.prove);
    if (options.prove) {
      // An expansion that takes the nodes made past their budget ends the
      // search after it anyway: the manager throws as soon as it would.
      const std::uint64_t made = static_cast<std::uint64_t>(m->next_global_id() - first_node);
      const std::uint64_t left = made < options.search.nodes_made ? options.search.nodes_made - made : 0;
      m->set_node_limit(static_cast<std::size_t>(
          std::min<std::uint64_t>(held_limit, m->allocated_node_count() + left + 1)));
    }
    try {
      // With --prove a state may have more cases, up to what the budget
      // leaves once past the successor limit. The tables grow to that at
      // once, so that such a state is walked once: a state of at most
      // kMaxNextStates cases comes out the same.
      if (options.prove) {
        const std::uint64_t budget = budget_with(cases, kMaxNextStates + 1);
        const std::uint64_t affordable = budget > cases * registers ? (budget - cases * registers) / registers : 0;
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(options.search.cases_of_a_state, affordable));
        if (size > conditions.size()) {
          conditions.resize(size);
          next_states.resize(size);
          outputs.resize(size);
        }
      }
      n = automaton->evaluation_etats_suivants(*walk, state, conditions.data(), next_states.data(),
                                               outputs.data(), static_cast<int>(conditions.size()));
      if (options.prove) meet_state(cases, static_cast<std::uint64_t>(n));
    } catch (const std::bad_alloc&) {
      // With --prove the manager reached the search's node budget, or a
      // stop was requested; the expansion wrote nothing yet.
      if (!options.prove) throw;
      interrupted = true;
    }
    m->set_stops_on_request(false);
    m->set_node_limit(SIZE_MAX);
    if (interrupted) {
      if (stop_request::made()) {
        stop_requested = true;
      } else {
        stopped = true;
      }
      break;
    }
    if (options.prove && (n > static_cast<int>(conditions.size()) ||
                          (cases + static_cast<std::uint64_t>(n)) * registers > register_case_budget ||
                          static_cast<std::uint64_t>(m->next_global_id() - first_node) > options.search.nodes_made)) {
      stopped = true;
      break;
    }
    cases += static_cast<std::uint64_t>(n);
    if (n > kMaxNextStates && !options.prove) return stop_at_successor_limit(n, current.depth);

    bool prefix_made = false;
    for (int j = 0; j < n; ++j) {
      if (!implies.holds(property, outputs[j])) {
        ++figures.bad_cases;
        if (figures.bad_cases == 1 && first_bad_path != nullptr) {
          *first_bad_path = context;
          first_bad_path->add_trans(conditions[j], outputs[j], next_states[j]);
        }
        if (!prefix_made) {
          prefix.clear();
          context.append_step_lines(prefix, &step_texts);
          prefix_made = true;
        }
        std::string& text = result.text();
        text += "PATH: ";
        text += std::to_string(figures.bad_cases);
        text += "\n";
        text += prefix;
        step_texts.append_step_line(conditions[j], outputs[j], text);
        text += "\n";
        text += kPathBlockEnd;
        text += "\n";
        result.write_if_large();
        verdict = 0;
      } else if (reached.add_if_new(next_states[j])) {
        FSM_context path = context;
        path.add_trans(conditions[j], outputs[j], next_states[j]);
        queue.push_back(queued_state{std::move(path), current.depth + 1, reached.last_added_bits()});
        ++figures.states_covered;
      }
    }
  }
  progress.erase();
  m->set_node_limit(SIZE_MAX);

  if (options.reports != nullptr)
    options.reports->push_back(stage_report{
        "search",
        stop_requested || (stopped && figures.bad_cases == 0) ? stage_report::outcome::gave_up
        : verdict == 1                    ? stage_report::outcome::equivalent
                                          : stage_report::outcome::not_equivalent,
        std::to_string(figures.states_covered) + " states, " + std::to_string(cases) + " cases, " +
            std::to_string(figures.bad_cases) + " bad cases, " + std::to_string(m->next_global_id() - first_node) +
            " nodes made" + (by_truth_tables ? ", by truth tables" : "") +
            (stopped ? ", stopped at its budget" : stop_requested ? ", stopped on request" : ""),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - search_start).count()});
  if (stop_requested) {
    record_stop(options,
                stop_position{"the search", search_position(figures.depth, figures.states_covered), figures.bad_cases});
    result.close();
    return kStopRequested;
  }
  if (stopped && figures.bad_cases > 0) {
    result.text() += closing_text(start, "SEARCH STOPPED AFTER " + std::to_string(cases) + " CASES IN # SECONDS, COVERING " +
                                             std::to_string(figures.states_covered) + " STATES",
                                  figures.bad_cases);
  } else if (stopped) {
    verdict = decide_by_engines(automaton, options, start, step_texts, result.text(), first_bad_path, progress,
                                beside);
    progress.erase();
  } else {
    result.text() += statistics_text(start, figures.states_covered, figures.bad_cases);
  }
  result.close();
  return verdict;
}
