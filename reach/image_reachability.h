#ifndef NORVEX_REACH_IMAGE_REACHABILITY_H
#define NORVEX_REACH_IMAGE_REACHABILITY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "automaton/b_automaton.h"
#include "reach/reach_verdict.h"

// Reachability by BDD images, breadth first, in a scratch manager released
// afterwards: decides whether one output is true in every step from every
// reachable state, and counts the states reached by a step. The transition
// relation is a list of clusters, each followed by the quantification of
// the variables no later cluster reads.
class image_reachability {
 public:
  // met: the state variables and inputs the equations read, in the scratch
  // manager's order (each state variable followed by its next-state copy);
  // equations: the variable indexes of the equations to compose, each
  // after the ones it reads. The automaton is only read.
  image_reachability(b_automaton* automaton, const std::vector<long>& met, const std::vector<long>& equations,
                     long output_variable);

  struct budgets {
    // Nodes the scratch manager may hold (about 64 bytes each with its table).
    std::size_t nodes = std::size_t(6) << 20;
    // Size at which the parts of the transition relation stop being clustered.
    std::size_t cluster_nodes = 5000;
  };
  // Gives up when the scratch manager would need more nodes than the
  // budget, when memory runs out, or once a stop_request is made, whatever
  // the operation under way. progress, when given,
  // is called after each image with the images so far (the depth reached)
  // and the nodes the scratch manager holds.
  using progress_function = std::function<void(long images, std::size_t nodes)>;
  reach_verdict explore(const budgets& budgets, const progress_function& progress = {});
  // After all_good: the states entered by a step.
  std::uint64_t states_covered() const { return states_covered_; }
  // Images computed, and the nodes the scratch manager held at its end.
  long images() const { return images_; }
  std::size_t nodes_used() const { return nodes_used_; }

 private:
  reach_verdict explore_within(const budgets& budgets, const progress_function& progress);

  b_automaton* automaton_;
  std::vector<long> met_;
  std::vector<long> equations_;
  long output_variable_;
  std::uint64_t states_covered_ = 0;
  long images_ = 0;
  std::size_t nodes_used_ = 0;
};

#endif
