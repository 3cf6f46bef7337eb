#ifndef NORVEX_AIG_REDUCED_FRAMES_H
#define NORVEX_AIG_REDUCED_FRAMES_H

#include <cstdint>
#include <utility>
#include <vector>

#include "aig/aig_network.h"
#include "aig/sat_unrolling.h"
#include "aig/strash_table.h"

// Frames 0 .. frames-1 of the network, speculatively reduced: fanouts see
// each candidate as its representative (with the phase), so equal signals
// share one variable. In the hypothesis frames (below hyp_frames) each
// candidate's own logic is constrained equal to its representative; later
// frames only substitute, and their candidates are compared by the caller.
// Only the cone of what is asked for is encoded. Frame 0's latches are
// free, or their initial values (from_init), which then fold as constants.
class reduced_frames {
 public:
  reduced_frames(const aig_network& net, const std::vector<std::uint32_t>& rep, const std::vector<char>& phase,
                 sat_unrolling& u, int frames, int hyp_frames, bool from_init = false);
  void want_own(int f, std::uint32_t x) { mark(need_own_, f, x); }
  void want_speculative(int f, std::uint32_t x) { mark(need_speculative_, f, x); }
  // Marks the cone backwards, then encodes it forwards: node order is
  // topological, representatives precede their class. A later call encodes
  // only what was wanted since.
  void encode();
  // Encodes the members first .. last in frame f and returns an
  // activation literal that implies some member differs there from its
  // leader's literal; 0 when none can (each already is that literal).
  int some_differs(int f, const std::uint32_t* first, const std::uint32_t* last);

  // After encode(): 0 when not encoded.
  int own(int f, std::uint32_t x) const { return own_[f][x]; }
  int speculative(int f, aig_literal l) const {
    const int v = speculative_[f][aig_node_of(l)];
    return aig_is_complemented(l) ? -v : v;
  }

 private:
  // Sets a need and remembers the node for the next encode().
  void mark(std::vector<std::vector<char>>& need, int f, std::uint32_t x) {
    if (need[f][x]) return;
    need[f][x] = 1;
    marked_.emplace_back(f, x);
  }
  int make_own(int f, std::uint32_t x);
  // Structural hashing over solver literals, constants folded.
  int and_of(int a, int b);
  // The same, where a conjunction not met before is given the literal out
  // (0: a fresh variable).
  int and_onto(int a, int b, int out);

  const aig_network& net_;
  const std::vector<std::uint32_t>& rep_;
  const std::vector<char>& phase_;
  sat_unrolling& u_;
  int frames_, hyp_;
  bool from_init_;
  int true_ = 0;
  std::vector<std::vector<char>> need_own_, need_speculative_;
  std::vector<std::vector<int>> own_, speculative_;
  // Key: the two operands' codes, the smaller first.
  strash_table<int> strash_;
  // Nodes whose needs were set since the last encode(), by frame.
  std::vector<std::pair<int, std::uint32_t>> marked_;
};

#endif
