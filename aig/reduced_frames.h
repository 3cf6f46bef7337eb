#ifndef NORVEX_AIG_REDUCED_FRAMES_H
#define NORVEX_AIG_REDUCED_FRAMES_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "aig/aig_network.h"
#include "aig/sat_unrolling.h"

// Frames 0 .. frames-1 of the network, speculatively reduced: fanouts see
// each candidate as its representative (with the phase), so equal signals
// share one variable. In the hypothesis frames (below hyp_frames) each
// candidate's own logic is constrained equal to its representative; later
// frames only substitute, and their candidates are compared by the caller.
// Only the cone of what is asked for is encoded.
class reduced_frames {
 public:
  reduced_frames(const aig_network& net, const std::vector<std::uint32_t>& rep, const std::vector<char>& phase,
                 sat_unrolling& u, int frames, int hyp_frames);
  void want_own(int f, std::uint32_t x) { need_own_[f][x] = 1; }
  void want_speculative(int f, std::uint32_t x) { need_speculative_[f][x] = 1; }
  // Marks the cone backwards, then encodes it forwards: node order is
  // topological, representatives precede their class.
  void encode();

  // After encode(): 0 when not encoded.
  int own(int f, std::uint32_t x) const { return own_[f][x]; }
  int speculative(int f, aig_literal l) const {
    const int v = speculative_[f][aig_node_of(l)];
    return aig_is_complemented(l) ? -v : v;
  }

 private:
  int make_own(int f, std::uint32_t x);
  // Structural hashing over solver literals, constants folded.
  int and_of(int a, int b);

  const aig_network& net_;
  const std::vector<std::uint32_t>& rep_;
  const std::vector<char>& phase_;
  sat_unrolling& u_;
  int frames_, hyp_;
  int true_ = 0;
  std::vector<std::vector<char>> need_own_, need_speculative_;
  std::vector<std::vector<int>> own_, speculative_;
  std::unordered_map<std::uint64_t, int> strash_;
};

#endif
