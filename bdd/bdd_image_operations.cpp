/*
 * Quantifies, multiplies, renames, composes and measures boolean functions directly on
 * decision-diagram edges, a node plus a link type, instead of on handles. Quantification, renaming
 * and composition share one path: the public method brings the memo up to date, a recursion walks
 * bare edges and rebuilds the result bottom up, and the final edge is wrapped in a handle. The
 * memo is one table for the four recursions, told apart by an operation code in the key. It is
 * checked against the manager's reclaim count only on entry, so the recursions rely on nodes
 * staying in place until they return. The two counting methods keep their own local tables.
 */
#include "bdd/bdd_image_operations.h"

#include "bdd/quenda_manager_internal.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace {

// The memo grows with the manager, from a size small pairs fill.
constexpr std::size_t kFirstCacheSize = std::size_t(1) << 14;
// Both bounds are powers of two and the size only doubles between them, so cache_.size() - 1 works
// as a bit mask for the slot.
constexpr std::size_t kLargestCacheSize = std::size_t(1) << 22;

// The slot comes from the low bits alone, so the shifts fold the high bits down. Different
// multipliers make the order of the three keys matter.
std::size_t mix(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c) {
  std::uint64_t h = (a * 0x9e3779b97f4a7c15ULL) ^ (b * 0xc2b2ae3d27d4eb4fULL) ^ (c * 0x165667b19e3779f9ULL);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

// Unsigned 256-bit numbers: enough for the count over 255 variables.
struct wide_count {
  // Least significant word first; a default value is 0.
  std::array<std::uint64_t, 4> word{};

  // k must lie in 0 to 255. For k = 70 this sets bit 6 of word 1.
  static wide_count power_of_two(int k) {
    wide_count w;
    w.word[static_cast<std::size_t>(k / 64)] = std::uint64_t(1) << (k % 64);
    return w;
  }
  wide_count shifted(int k) const {
    wide_count w;
    for (int i = 3; i >= 0; --i) {
      const int from = i - k / 64;
      if (from < 0) continue;
      std::uint64_t v = word[static_cast<std::size_t>(from)] << (k % 64);
      // Brings in the bits that cross from the word below. Without the k % 64 test, a shift by
      // whole words would shift right by 64, which is undefined.
      if (k % 64 != 0 && from > 0) v |= word[static_cast<std::size_t>(from - 1)] >> (64 - k % 64);
      w.word[static_cast<std::size_t>(i)] = v;
    }
    return w;
  }
  wide_count plus(const wide_count& o) const {
    wide_count w;
    unsigned carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const unsigned __int128 s = static_cast<unsigned __int128>(word[i]) + o.word[i] + carry;
      w.word[i] = static_cast<std::uint64_t>(s);
      carry = static_cast<unsigned>(s >> 64);
    }
    return w;
  }
  wide_count minus(const wide_count& o) const {
    wide_count w;
    unsigned borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const unsigned __int128 s = static_cast<unsigned __int128>(word[i]) - o.word[i] - borrow;
      w.word[i] = static_cast<std::uint64_t>(s);
      // A negative difference wraps around in 128 bits and leaves the upper half nonzero, which is
      // how the borrow is seen.
      borrow = (s >> 64) != 0 ? 1u : 0u;
    }
    return w;
  }
};

}  // namespace

bdd_image_operations::bdd_image_operations(quenda_manager* manager)
    : m_(manager), in_(&manager->internals()) {
  cache_.resize(kFirstCacheSize);
}

// Not for constants: the terminal's var_id is -1 and has no entry in the table.
inline long bdd_image_operations::index_of(edge e) const { return in_->index_of_id[e.node->var_id]; }
inline bdd_image_operations::edge bdd_image_operations::one() const { return {in_->one_node, 1}; }
// There is a single terminal node; constant 0 is its complemented edge.
inline bdd_image_operations::edge bdd_image_operations::zero() const { return {in_->one_node, -1}; }

void bdd_image_operations::fit_cache() {
  // Freed nodes' places are reused: entries made before a reclaim are stale.
  if (m_->gc_calls() != gc_epoch_) {
    std::fill(cache_.begin(), cache_.end(), cache_entry());
    gc_epoch_ = m_->gc_calls();
  }
  const std::size_t nodes = in_->unique_map.allocated();
  // Growing discards the entries, since their slots depend on the size; that only costs
  // recomputation. With 100000 nodes and 16384 slots, n doubles to 65536, the first size not below
  // 50000.
  if (nodes > 2 * cache_.size() && cache_.size() < kLargestCacheSize) {
    std::size_t n = cache_.size();
    while (n < nodes / 2 && n < kLargestCacheSize) n *= 2;
    cache_.assign(n, cache_entry());
  }
}

bool bdd_image_operations::lookup(op o, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, edge& r) {
  // The operation takes the low three bits, so its code must stay below 8.
  k3 = (k3 << 3) | o;
  const cache_entry& e = cache_[mix(k1, k2, k3) & (cache_.size() - 1)];
  // Different keys can share a slot, so the full keys are compared. A result of 0 marks an empty
  // entry.
  if (e.k1 != k1 || e.k2 != k2 || e.k3 != k3 || e.result == 0) return false;
  r = untag(e.result);
  return true;
}

void bdd_image_operations::store(op o, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, edge r) {
  k3 = (k3 << 3) | o;
  // Each key has one possible slot, and a newer result simply replaces the older one.
  cache_entry& e = cache_[mix(k1, k2, k3) & (cache_.size() - 1)];
  e.k1 = k1;
  e.k2 = k2;
  e.k3 = k3;
  e.result = tag(r);
}

// Node with variable index over t and e; index must come before the variables of both. Equal
// children need no node. The link type in out belongs to the result and must stay with the node.
bdd_image_operations::edge bdd_image_operations::make(long index, edge t, edge e) {
  if (t.node == e.node && t.link == e.link) return t;
  int out = 1;
  bdd_node* n = in_->Find_or_create_bdd_node(index, t.link, e.link, t.node, e.node, out);
  return {n, out};
}

bdd_image_operations::edge bdd_image_operations::and_edges(edge f, edge g) {
  int out = 1;
  bdd_node* n = in_->Bdd_and(f.link, f.node, g.link, g.node, out);
  return {n, out};
}

bdd_image_operations::edge bdd_image_operations::or_edges(edge f, edge g) {
  int out = 1;
  bdd_node* n = in_->Bdd_or(f.link, f.node, g.link, g.node, out);
  return {n, out};
}

bdd_image_operations::edge bdd_image_operations::ite_var(long index, edge t, edge e) {
  if (t.node == e.node && t.link == e.link) return t;
  // After renaming, index may lie at or below the top variable of a child, and a node placed on
  // top would break the variable order. Then the result is built as v and t, or not v and e, which
  // lets the operations restore the order.
  const bool above_then = is_constant(t) || index < index_of(t);
  const bool above_else = is_constant(e) || index < index_of(e);
  if (above_then && above_else) return make(index, t, e);
  const edge v = make(index, one(), zero());
  const edge not_v = {v.node, -v.link};
  return or_edges(and_edges(v, t), and_edges(not_v, e));
}

// Order and repeats do not matter in a conjunction. An empty list gives constant 1, which
// quantifies nothing.
bdd bdd_image_operations::cube_of_indexes(const std::vector<long>& indexes) {
  bdd cube = m_->Bdd_one();
  for (long i : indexes) cube = m_->Bdd_and(cube, m_->Bdd_var_by_index(i));
  return cube;
}

// ---------------------------------------------------------------- quantification

bdd bdd_image_operations::exist(const bdd& f, const bdd& vars) {
  fit_cache();
  return handle(exist_rec(of(f), of(vars)));
}

bdd_image_operations::edge bdd_image_operations::exist_rec(edge f, edge vars) {
  if (is_constant(f)) return f;
  // Variables of the cube above v do not occur in f and are dropped before the lookup, so cubes
  // that differ only in them share an entry.
  const long v = index_of(f);
  while (!is_constant(vars) && index_of(vars) < v) vars = high(vars);
  if (is_constant(vars)) return f;
  edge r;
  if (lookup(kExist, tag(f), tag(vars), 0, r)) return r;
  if (index_of(vars) == v) {
    const edge rest = high(vars);
    r = exist_rec(high(f), rest);
    // The quantified variable disappears by joining both branches. For f = x1 and x2 with x1
    // quantified, the branches are x2 and 0, giving x2. Once the first is 1, the second cannot
    // change the result.
    if (!is_one(r)) r = or_edges(r, exist_rec(low(f), rest));
  } else {
    const edge t = exist_rec(high(f), vars);
    r = make(v, t, exist_rec(low(f), vars));
  }
  store(kExist, tag(f), tag(vars), 0, r);
  return r;
}

bdd bdd_image_operations::and_exist(const bdd& f, const bdd& g, const bdd& vars) {
  fit_cache();
  return handle(and_exist_rec(of(f), of(g), of(vars)));
}

// Quantifies while it multiplies, so the full product of f and g need not be built first. The
// constant cases come first because index_of needs a real variable.
bdd_image_operations::edge bdd_image_operations::and_exist_rec(edge f, edge g, edge vars) {
  if (is_zero(f) || is_zero(g)) return zero();
  if (f.node == g.node) return f.link == g.link ? exist_rec(f, vars) : zero();
  if (is_one(f)) return exist_rec(g, vars);
  if (is_one(g)) return exist_rec(f, vars);
  // The product is symmetric, so a fixed order lets (f, g) and (g, f) share one entry.
  if (tag(g) < tag(f)) std::swap(f, g);
  const long fi = index_of(f);
  const long gi = index_of(g);
  const long top = fi < gi ? fi : gi;
  while (!is_constant(vars) && index_of(vars) < top) vars = high(vars);
  if (is_constant(vars)) return and_edges(f, g);
  edge r;
  if (lookup(kAndExist, tag(f), tag(g), tag(vars), r)) return r;
  // A function whose top variable lies below top does not depend on it, so it stands for both of
  // its branches.
  const edge fh = fi == top ? high(f) : f;
  const edge fl = fi == top ? low(f) : f;
  const edge gh = gi == top ? high(g) : g;
  const edge gl = gi == top ? low(g) : g;
  if (index_of(vars) == top) {
    const edge rest = high(vars);
    r = and_exist_rec(fh, gh, rest);
    if (!is_one(r)) r = or_edges(r, and_exist_rec(fl, gl, rest));
  } else {
    const edge t = and_exist_rec(fh, gh, vars);
    r = make(top, t, and_exist_rec(fl, gl, vars));
  }
  store(kAndExist, tag(f), tag(g), tag(vars), r);
  return r;
}

// ---------------------------------------------------------------- renaming and composition

bdd bdd_image_operations::rename(const bdd& f, const std::vector<long>& index_map) {
  fit_cache();
  // The map is not part of the memo key; a fresh serial number stands for it, so entries made
  // under one map cannot answer for another.
  return handle(rename_rec(of(f), index_map, ++call_serial_));
}

bdd_image_operations::edge bdd_image_operations::rename_rec(edge f, const std::vector<long>& index_map,
                                                            std::uintptr_t key) {
  if (is_constant(f)) return f;
  // Memoised on the node; the link is applied afterwards.
  const edge node = {f.node, 1};
  edge r;
  if (!lookup(kRename, tag(node), key, 0, r)) {
    const long v = index_of(node);
    // Negative or absent entries keep the index: with the map {-1, 4}, index 0 stays 0, 1 becomes
    // 4 and 7 stays 7.
    const long target = v < static_cast<long>(index_map.size()) && index_map[v] >= 0 ? index_map[v] : v;
    const edge t = rename_rec(high(node), index_map, key);
    r = ite_var(target, t, rename_rec(low(node), index_map, key));
    store(kRename, tag(node), key, 0, r);
  }
  return {r.node, r.link * f.link};
}

bdd bdd_image_operations::compose_from(quenda_manager* from, const bdd& f, const std::vector<bdd>& substitutes) {
  fit_cache();
  // The substitutes are functions of this manager, listed by variable index in from, with an entry
  // for every variable f reads. The fresh serial also keeps entries on nodes of from, whose
  // reclaims fit_cache does not watch, from serving a later call.
  return handle(compose_rec(from, of(f), substitutes, ++call_serial_));
}

bdd_image_operations::edge bdd_image_operations::compose_rec(quenda_manager* from, edge f,
                                                             const std::vector<bdd>& substitutes,
                                                             std::uintptr_t key) {
  // The terminal belongs to from, so it is replaced by this manager's own.
  if (f.node->var_id == -1) return {in_->one_node, f.link};
  const edge node = {f.node, 1};
  edge r;
  if (!lookup(kCompose, tag(node), key, 0, r)) {
    const long v = from->internals().index_of_id[node.node->var_id];
    const edge t = compose_rec(from, high(node), substitutes, key);
    const edge e = compose_rec(from, low(node), substitutes, key);
    const edge s = of(substitutes[static_cast<std::size_t>(v)]);
    if (t.node == e.node && t.link == e.link) {
      r = t;
    } else {
      // A substitute can be any function, not just a variable, so the choice between t and e is
      // computed rather than made as a node.
      r = or_edges(and_edges(s, t), and_edges({s.node, -s.link}, e));
    }
    store(kCompose, tag(node), key, 0, r);
  }
  return {r.node, r.link * f.link};
}

// ---------------------------------------------------------------- counts

bool bdd_image_operations::count_minterms(const bdd& f, const std::vector<long>& indexes, std::uint64_t& count) {
  const int n = static_cast<int>(indexes.size());
  // The largest count, 2 to the power 255, still fits in 256 bits. On every false return count is
  // left untouched.
  if (n > 255) return false;
  std::vector<int> rank(static_cast<std::size_t>(in_->var_count), -1);
  {
    std::vector<long> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    // The indexes must be distinct, since n counts each entry as one variable.
    for (int r = 0; r < n; ++r) rank[static_cast<std::size_t>(sorted[static_cast<std::size_t>(r)])] = r;
  }
  // Counts of the node (link +1) over the variables of rank >= its own.
  std::unordered_map<const bdd_node*, wide_count> memo;
  bool foreign = false;
  // Count of edge e over the variables of rank >= from.
  auto edge_count = [&](auto& self, edge e, int from) -> wide_count {
    if (is_constant(e)) return e.link == 1 ? wide_count::power_of_two(n - from) : wide_count();
    const int r = rank[static_cast<std::size_t>(index_of(e))];
    if (r < 0) {
      foreign = true;
      return wide_count();
    }
    auto found = memo.find(e.node);
    wide_count own;
    if (found != memo.end()) {
      own = found->second;
    } else {
      const edge node = {e.node, 1};
      own = self(self, high(node), r + 1).plus(self(self, low(node), r + 1));
      memo.emplace(e.node, own);
    }
    // Each listed variable skipped between from and r is free and doubles the count. Over indexes
    // {2, 5, 7}, x5 and x7 has rank 1 and own count 1, shifted to 2; its complement gets 8 - 2 =
    // 6.
    const wide_count counted = own.shifted(r - from);
    return e.link == 1 ? counted : wide_count::power_of_two(n - from).minus(counted);
  };
  const wide_count total = edge_count(edge_count, of(f), 0);
  // Totals from 2 to the power 63 up are refused, as is a function that reads an unlisted
  // variable.
  if (foreign || total.word[1] != 0 || total.word[2] != 0 || total.word[3] != 0 ||
      total.word[0] >> 63 != 0)
    return false;
  count = total.word[0];
  return true;
}

// Link types are ignored, so f and its complement count alike. The terminal is left out: constants
// and the empty handle give 0.
std::size_t bdd_image_operations::count_nodes(const bdd& f) {
  std::unordered_set<const bdd_node*> seen;
  std::vector<const bdd_node*> stack;
  if (f.node() && f.node()->var_id != -1) stack.push_back(f.node());
  while (!stack.empty()) {
    const bdd_node* n = stack.back();
    stack.pop_back();
    // A shared node can be pushed by several parents before it is visited; only its first visit
    // goes on.
    if (!seen.insert(n).second) continue;
    if (n->then_node->var_id != -1) stack.push_back(n->then_node);
    if (n->else_node->var_id != -1) stack.push_back(n->else_node);
  }
  return seen.size();
}
