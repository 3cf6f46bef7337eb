/*
 * Turns wanted (frame, node) pairs into solver literals through two tables, one for a node's own
 * logic and one for what its fanouts read, where 0 means not encoded yet. Callers state their
 * wants, call encode(), and only then read either table. encode() closes the wants over everything
 * they depend on, then fills the tables in an order where each operand is ready before its reader.
 * Both tables and the hash of conjunctions persist between calls, so later cones reuse earlier
 * literals.
 */
#include "aig/reduced_frames.h"

#include <algorithm>
#include <utility>

reduced_frames::reduced_frames(const aig_network& net, const std::vector<std::uint32_t>& rep,
                               const std::vector<char>& phase, sat_unrolling& u, int frames, int hyp_frames,
                               bool from_init)
    : net_(net), rep_(rep), phase_(phase), u_(u), frames_(frames), hyp_(hyp_frames), from_init_(from_init),
      need_own_(frames, std::vector<char>(net.node_count(), 0)),
      need_speculative_(frames, std::vector<char>(net.node_count(), 0)),
      own_(frames, std::vector<int>(net.node_count(), 0)),
      speculative_(frames, std::vector<int>(net.node_count(), 0)) {
  true_ = u_.new_variable();
  u_.add_clause({true_});
  // Node 0 is constant false in both tables; being nonzero, the entries make encode() pass over
  // it.
  for (int f = 0; f < frames; ++f) own_[f][0] = speculative_[f][0] = -true_;
}

int reduced_frames::some_differs(int f, const std::uint32_t* first, const std::uint32_t* last) {
  for (const std::uint32_t* x = first; x != last; ++x) {
    want_own(f, *x);
    want_speculative(f, *x);
  }
  encode();
  const int act = u_.new_variable();
  std::vector<int> some{-act};
  for (const std::uint32_t* x = first; x != last; ++x) {
    const int a = own(f, *x), b = speculative(f, aig_literal_of(*x));
    if (a != b) some.push_back(u_.differs(a, b));
  }
  // Only -act is in the clause, so no member can differ; adding it would merely force act false.
  if (some.size() == 1) return 0;
  u_.add_clause(some);
  return act;
}

void reduced_frames::encode() {
  // Backwards from what was wanted: what each new need reads.
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    // Copied, not referenced: mark() may grow marked_ and move its storage.
    const auto [f, x] = marked_[i];
    if (need_speculative_[f][x] && speculative_[f][x] == 0) {
      if (rep_[x] != x) {
        mark(need_speculative_, f, rep_[x]);
        // Only a hypothesis frame ties a member to its leader, so only there does reading it pull
        // in its own logic.
        if (f < hyp_) mark(need_own_, f, x);
      } else {
        mark(need_own_, f, x);
      }
    }
    if (!need_own_[f][x] || own_[f][x] != 0) continue;
    if (net_.kind(x) == aig_network::node_kind::conjunction) {
      mark(need_speculative_, f, aig_node_of(net_.fanin0(x)));
      mark(need_speculative_, f, aig_node_of(net_.fanin1(x)));
    } else if (net_.kind(x) == aig_network::node_kind::latch && f > 0) {
      mark(need_speculative_, f - 1, aig_node_of(net_.latches()[net_.leaf_position(x)].next));
    }
  }
  // Then forwards, frame by frame in node order: sorted, or where most of
  // the frames are wanted, a sweep over them, which meets the same nodes in
  // the same order (what was encoded before is passed over either way).
  const std::size_t nodes = net_.node_count();
  // With 2 frames of 800 nodes, the sweep starts at 100 marked entries.
  if (marked_.size() * 16 >= static_cast<std::size_t>(frames_) * nodes) {
    marked_.clear();
    for (int f = 0; f < frames_; ++f)
      for (std::uint32_t x = 0; x < nodes; ++x)
        if (need_own_[f][x] || need_speculative_[f][x]) marked_.emplace_back(f, x);
  } else {
    std::sort(marked_.begin(), marked_.end());
    marked_.erase(std::unique(marked_.begin(), marked_.end()), marked_.end());
  }
  for (const auto& [f, x] : marked_) {
    const bool held = f < hyp_ && rep_[x] != x && need_speculative_[f][x] && speculative_[f][x] == 0;
    if (need_own_[f][x] && own_[f][x] == 0) {
      // A candidate held to its representative in a hypothesis frame: a new
      // conjunction, or a free register, is the representative's literal
      // itself, with no variable and no equality of its own.
      const int s = held ? (phase_[x] ? -speculative_[f][rep_[x]] : speculative_[f][rep_[x]]) : 0;
      if (held && net_.kind(x) == aig_network::node_kind::conjunction)
        own_[f][x] = and_onto(speculative(f, net_.fanin0(x)), speculative(f, net_.fanin1(x)), s);
      else if (held && net_.kind(x) == aig_network::node_kind::latch && f == 0 && !from_init_)
        own_[f][x] = s;
      else
        own_[f][x] = make_own(f, x);
    }
    if (!need_speculative_[f][x] || speculative_[f][x] != 0) continue;
    if (rep_[x] == x) {
      speculative_[f][x] = own_[f][x];
      continue;
    }
    const int s = phase_[x] ? -speculative_[f][rep_[x]] : speculative_[f][rep_[x]];
    if (f < hyp_ && own_[f][x] != s) {
      u_.add_clause({-own_[f][x], s});
      u_.add_clause({own_[f][x], -s});
    }
    speculative_[f][x] = s;
  }
  marked_.clear();
}

int reduced_frames::make_own(int f, std::uint32_t x) {
  switch (net_.kind(x)) {
    case aig_network::node_kind::input:
      return u_.new_variable();
    case aig_network::node_kind::latch: {
      const aig_network::latch& l = net_.latches()[net_.leaf_position(x)];
      // A later latch needs no variable: it is the previous frame's literal for its next-state
      // function.
      if (f > 0) return speculative(f - 1, l.next);
      if (from_init_) return l.init ? true_ : -true_;
      return u_.new_variable();
    }
    case aig_network::node_kind::conjunction:
      return and_of(speculative(f, net_.fanin0(x)), speculative(f, net_.fanin1(x)));
    default:
      return -true_;
  }
}

int reduced_frames::and_of(int a, int b) { return and_onto(a, b, 0); }

int reduced_frames::and_onto(int a, int b, int out) {
  if (a == -true_ || b == -true_ || a == -b) return -true_;
  if (a == true_ || a == b) return b;
  if (b == true_) return a;
  if (a > b) std::swap(a, b);
  auto code = [](int l) { return std::uint64_t(l < 0 ? 2 * std::uint64_t(-l) + 1 : 2 * std::uint64_t(l)); };
  // Sorted operands give both orders one key: (5, -3) becomes (-3, 5), with codes 7 and 10.
  const std::uint64_t key = code(a) << 32 | code(b);
  if (const int* made = strash_.find(key)) return *made;
  // When out is given, these clauses constrain an existing literal to equal the conjunction, which
  // is how a held member is equated with its leader.
  const int v = out != 0 ? out : u_.new_variable();
  u_.add_clause({-v, a});
  u_.add_clause({-v, b});
  u_.add_clause({v, -a, -b});
  strash_.insert(key, v);
  return v;
}

