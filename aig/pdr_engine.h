#ifndef NORVEX_AIG_PDR_ENGINE_H
#define NORVEX_AIG_PDR_ENGINE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "aig/aig_from_automaton.h"
#include "aig/engine_result.h"
#include "aig/inductive_invariant.h"

class sat_unrolling;

// Property-directed reachability (IC3): frames F_1 .. F_N of clauses over
// latches, each over-approximating the states reachable in at most i steps,
// kept in one incremental solver holding one copy of the transition
// relation (the cones queries read, encoded on demand), a frame's clauses
// guarded by its activation literal. A state
// that reaches bad is blocked by a clause, generalised by dropping
// literals, or its predecessor is blocked first (obligations by level in a
// priority queue); predecessors are shrunk with the solver's failed
// assumptions. Clauses are pushed forward after each frame; two equal
// frames make an inductive invariant.
class pdr_engine {
 public:
  // The translation must be usable and outlive the engine.
  explicit pdr_engine(const aig_from_automaton& translation);
  ~pdr_engine();
  pdr_engine(const pdr_engine&) = delete;
  pdr_engine& operator=(const pdr_engine&) = delete;

  // Opens at most max_frames frames and spends at most conflict_budget
  // conflicts in all (the checks below included). equivalent only when
  // invariant_checker, on fresh solvers, accepts the clause invariant.
  // When PDR meets a real run to bad, bounded model checking up to that
  // run's length gives the answer not_equivalent with a shortest, lifted
  // trace (gave_up when its budget runs out first). Figures: k is the
  // number of frames opened, proved the number of invariant clauses,
  // candidates the number of clauses learned.
  engine_result run(int max_frames, long conflict_budget);

  // The invariant of the last equivalent answer: clauses over latch
  // literals, k = 1.
  const inductive_invariant& invariant() const { return invariant_; }

 private:
  // A conjunction of latch literals, sorted; its negation is a clause.
  using cube = std::vector<aig_literal>;
  enum class answer { holds, fails, unknown };

  // A state set to block at a level; parent is the obligation its
  // successors fall in (-1: bad), inputs the network input values taking
  // any state of the cube there.
  struct obligation {
    cube state;
    int level;
    int parent;
    std::vector<char> inputs;
  };

  void rebuild_solver();
  // Solver literal of l, encoding the gates of its cone not yet encoded.
  int encode(aig_literal l);
  int next_literal(std::size_t latch);
  // A new solver once many guards are retired, between queries only.
  void maybe_rebuild();
  void read_model();
  // Activation literal of level j, created on demand.
  int activation(int level);
  // Assumptions making the solver hold frame F_level (F_0 is the initial state).
  void assume_frame(int level, std::vector<int>& assumptions);
  // A guard literal for the clause "not c" in the current (or next) state,
  // retired by retire().
  int guard_not(const cube& c, bool next_state);
  void retire(int guard);
  answer solve(const std::vector<int>& assumptions);

  bool meets_init(const cube& c) const;
  // F_level and not c and T imply not c'. On holds, core (when given) is a
  // sub-cube of c still outside the initial state for which this holds.
  answer relative_induction(const cube& c, int level, cube* core);
  // The present state and inputs of the last model, the state shrunk to
  // the latches that force the successor into target (or bad when target
  // is null) with those inputs.
  answer lifted_predecessor(const cube* target, cube& state, std::vector<char>& inputs);
  // Drops literals of c while "not c" stays inductive relative to F_level
  // and c outside the initial state.
  answer generalise(cube& c, int level);
  // "not c" into frames 1 .. level, removing the clauses it subsumes.
  void add_blocked(const cube& c, int level);
  // Blocks the obligation root and everything it needs; fails when a run
  // from the initial state reaches it (trace_ then holds its inputs).
  answer block(int root);
  // Pushes clauses forward; converged is then a level whose clauses all
  // moved (0: none).
  answer propagate(int& converged);

  const aig_from_automaton& translation_;
  std::unique_ptr<sat_unrolling> solver_;
  long spent_ = 0;  // conflicts of solvers already dropped
  long calls_ = 0;
  long budget_ = 0;
  long learned_ = 0;
  int retired_ = 0;
  int top_ = 1;  // N, the last frame
  // Solver literals of the latches now and next (0: not encoded yet), and
  // of the inputs. Gates get a variable once a query reads their cone;
  // leaves outside every encoded cone are not fixed when lifting.
  std::vector<int> now_, next_, inputs_;
  std::vector<int> node_var_;
  std::vector<char> latch_used_, input_used_;
  int bad_ = 0;
  std::vector<int> activations_;
  // frames_[j]: cubes whose negation was proved for F_1 .. F_j and no further.
  std::vector<std::vector<cube>> frames_;
  std::vector<obligation> obligations_;
  // Present state and inputs of the last satisfiable query, read before
  // the solver changes (inputs outside the encoded cones read 0).
  std::vector<char> model_state_, model_inputs_;
  std::vector<std::vector<char>> trace_;
  inductive_invariant invariant_;
};

#endif
