#ifndef NORVEX_AIG_INDUCTION_ENGINE_H
#define NORVEX_AIG_INDUCTION_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "aig/aig_from_automaton.h"
#include "aig/engine_result.h"
#include "aig/inductive_invariant.h"
#include "aig/invariant_checker.h"

class reduced_frames;
class sat_unrolling;

// k-induction strengthened by signal correspondence. Random simulation from
// the initial state proposes classes of nodes that look equal or opposite
// (the constant among them); the classes are refined on counterexamples
// until, together, they hold in the first k frames and are k-inductive.
// The inductive step is asked on speculatively reduced frames (each node
// seen as its class representative), candidate batch by candidate batch.
// "bad" is proved when it falls in the constant-false class, or is false
// wherever the proved equalities hold over k + 1 frames. Never answers
// not_equivalent: a disagreement is the business of bounded model checking.
class induction_engine {
 public:
  // Which nodes may be candidates. latches: only latches, the
  // correspondence of registers that resynthesis keeps; the step then
  // proves the next-state functions equal with the help of internal
  // equalities, proved frame by frame and never assumed. Far fewer
  // candidates fall one after another than among every node, and at k = 1
  // an answer is kept, round after round, while the classes of the latches
  // it reads stay the same.
  enum class candidate_set { every_node, latches };

  // The translation must be usable and outlive the engine.
  explicit induction_engine(const aig_from_automaton& translation,
                            candidate_set candidates = candidate_set::every_node);
  // The same on any network whose output bad is to be proved false; the
  // network must outlive the engine.
  induction_engine(const aig_network& network, aig_literal bad, candidate_set candidates);

  // Tries k = 1 .. max_k (among every node, k = 1 and then max_k alone),
  // spending at most conflict_budget conflicts in all (the proof check
  // included). Classes come from simulation_frames steps of 64 random
  // patterns, repeated simulation_rounds times, from a fixed seed.
  // equivalent only when invariant_checker accepts the invariant.
  engine_result run(int max_k, long conflict_budget, int simulation_frames = 256, int simulation_rounds = 4);

  // With candidate_set::latches: the conflicts a batch of latch candidates
  // gets before the internal equalities of its cones are proved (0: they
  // always are). Once a batch of a step needed them, the batches after it
  // in that step have them proved before they are asked.
  void set_quick_conflicts(long conflicts) { quick_conflicts_ = conflicts; }
  // With candidate_set::latches at k = 2 and 3: the least candidates a
  // full round after the step's first asks for its frames to read merged
  // the internal equalities that follow from its latch classes in one
  // frame (0: every such round).
  void set_least_merged_round(std::size_t candidates) { least_merged_round_ = candidates; }

  // The invariant of the last equivalent answer.
  const inductive_invariant& invariant() const { return invariant_; }
  // The classes of the last inductive step that came to a fixpoint, whether
  // bad was proved or not: true in the first k frames and k-inductive
  // together, so true in every reachable state; k is the least at which a
  // step came to exactly them. Empty when no step did.
  const inductive_invariant& holding() const { return holding_; }
  // Called on the engine's thread, once a run, with the first classes that
  // come to a fixpoint and are not empty, as soon as they do: what holding()
  // then is, before the larger k.
  void on_first_holding(std::function<void(const inductive_invariant&)> watch) { first_holding_ = std::move(watch); }

  // What checks an invariant before an equivalent answer, in place of
  // invariant_checker on the engine's own network: for a network derived
  // from another, the check of the invariant carried back there.
  using proof_check = std::function<invariant_checker::verdict(const inductive_invariant&, long conflict_budget,
                                                               std::string* why, long* conflicts)>;
  void set_proof_check(proof_check check) { proof_check_ = std::move(check); }

 private:
  // Classes by representative: node n is rep_[n] xor phase_[n]; rep_[n] == n
  // for a representative or a node outside every class. Representatives
  // are the smallest node of their class; node 0 stands for the constant.
  void simulate(int frames, int rounds);
  // Splits the classes on one frame's values, 64 patterns per word (all of
  // them real runs, or all states where the hypothesis holds); returns the
  // number of nodes that left their class.
  long refine(const std::vector<std::uint64_t>& values) { return refine(values, rep_, phase_); }
  static long refine(const std::vector<std::uint64_t>& values, std::vector<std::uint32_t>& rep,
                     std::vector<char>& phase);
  // Gives each latch whose representative is a latch (or the constant) the
  // representative's word of state (one word per latch), with the phase:
  // the latch classes then hold on every lane.
  void keep_latch_classes(std::vector<std::uint64_t>& state) const;
  // With candidate_set::latches: splits the simulation's classes into the
  // latch classes (rep_) and the internal ones (internal_rep_).
  void split_by_kind();
  // The solver of a round's internal equalities.
  struct cone_solver;
  // Past k = 1, the solver that asks a round's batches under one frame of
  // hypothesis first.
  struct one_frame_step;
  // Proves the internal equalities of the nodes among in frame f of u and
  // adds each as clauses there; models refine the internal classes. Each is
  // asked of the cones' solver, which keeps the proofs; with then_in_frame,
  // where it is not proved there and both sides are encoded in u, it is
  // asked again in frame f of u, whose frames before hold the hypothesis.
  // Returns those the cones' solver proved: they follow from the latch
  // classes in one frame, which a proof check finds at once, where the
  // others would cost it more than they save. With u and rf null, only the
  // cones' solver is asked, before a round's frames are encoded.
  std::vector<std::pair<aig_literal, aig_literal>> prove_internal_equalities(sat_unrolling* u, const reduced_frames* rf,
                                                                             int f, const std::vector<char>& among,
                                                                             long conflict_limit, cone_solver& cones,
                                                                             bool then_in_frame);
  long candidate_count() const;
  // l is in the class of the constant, as false.
  bool in_constant_false_class(aig_literal l) const;

  const aig_network& network_;
  aig_literal bad_;
  std::vector<long> free_variables_;
  candidate_set candidates_;
  // Low: the internal equalities of a cone, proved merged, cost less than
  // a batch that needs more than a few hundred conflicts without them.
  long quick_conflicts_ = 200;
  // Rounds of a few hundred candidates measured slower merged.
  std::size_t least_merged_round_ = 512;
  std::vector<std::uint32_t> rep_;
  std::vector<char> phase_;
  // Classes of conjunctions, candidates for the internal equalities.
  std::vector<std::uint32_t> internal_rep_;
  std::vector<char> internal_phase_;
  inductive_invariant invariant_;
  inductive_invariant holding_;
  std::function<void(const inductive_invariant&)> first_holding_;
  proof_check proof_check_;
};

#endif
