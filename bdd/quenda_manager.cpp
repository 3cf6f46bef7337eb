/*
 * Builds and combines binary decision diagrams whose else edges may be complemented, with equal
 * nodes shared through one unique table per manager. Public methods take a handle apart into a
 * node and a link of +1 or -1, run a walk on them and wrap the answer in a new handle. Conjunction
 * is the core: disjunction, exclusive or, if-then-else and quantification reduce to it by flipping
 * links. Nodes store a variable's id, while the walks compare its index, its place in the order.
 * Computed tables remember sub-results by node address, so reclaiming nodes has to replace them.
 */
#include "bdd/quenda_manager.h"

#include "bdd/bdd_copy_walk.h"
#include "bdd/bdd_messages.h"
#include "bdd/quenda_manager_internal.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

using namespace bdd_messages;

using quenda_internal::tag;

// Lets node_support return a reference for constants and null nodes too.
const std::vector<long> kEmptySupport;

static_assert(sizeof(bdd_node) == 32, "node layout");

}  // namespace

// ---------------------------------------------------------------- construction

quenda_manager::quenda_manager() : impl_(new impl(*this)) {
  impl& s = *impl_;
  s.var_names.resize(s.var_capacity);
  s.var_nodes.resize(s.var_capacity, nullptr);
  s.index_of_id.resize(s.var_capacity, 0);
  s.id_of_index.resize(s.var_capacity, 0);
  // The terminal is filled in by hand and not entered in the unique table, so code that goes over
  // the table's nodes has to treat it separately. Its one reference is the manager's own and keeps
  // its count above zero.
  s.one_node = s.alloc();
  s.one_node->owner = s.owner_number;
  s.one_node->global_id = 1;
  s.one_node->var_id = -1;
  s.one_node->refs = 1;
  s.one_node->else_link_type = 1;
}

// Copies the variables and their order, not the graph: the delegated constructor makes a new
// terminal, and each variable gets a new node here. Ids carry over unchanged, which is why
// name_map can be copied whole, and a variable unlisted in source stays unlisted.
quenda_manager::quenda_manager(quenda_manager* source) : quenda_manager() {
  impl& s = *impl_;
  const impl& from = *source->impl_;
  s.name_map = from.name_map;
  s.var_count = from.var_count;
  s.var_capacity = from.var_capacity;
  s.var_names.assign(s.var_capacity, std::string());
  s.var_nodes.assign(s.var_capacity, nullptr);
  s.index_of_id.assign(s.var_capacity, 0);
  s.id_of_index.assign(s.var_capacity, 0);
  for (long i = 0; i < s.var_count; ++i) {
    s.var_names[i] = from.var_names[i];
    s.var_nodes[i] = s.create_variable_node(i);
    s.index_of_id[i] = from.index_of_id[i];
    s.id_of_index[i] = from.id_of_index[i];
  }
}

// The nodes are released only when no handle still holds one of them: a
// handle destroyed after its manager then still finds its node. Handles
// are what the counts hold beyond the terminal's own reference and the
// two children of every node that is not a variable node.
quenda_manager::~quenda_manager() {
  impl& s = *impl_;
  // With one inner node and no handle, held is 1 for the terminal plus 2 for the node's children,
  // and by_parents is 1 + 2, so both are 3. One live handle makes held 4, and the store is kept.
  long long held = 0;
  long long by_parents = 1;
  s.unique_map.for_each_allocated([&](const bdd_node* n) {
    held += n->refs;
    // Places emptied by Bdd_reclaim_unreferenced were reset to var_id -1 and refs 0, so they add
    // to neither sum.
    if (n->var_id != -1 && !(n->then_node == s.one_node && n->else_node == s.one_node))
      by_parents += 2;
  });
  // Kept for the handles still alive, which only ever touch their counts.
  if (held != by_parents) s.unique_map.keep_store();
}

// ---------------------------------------------------------------- state, read only

long quenda_manager::var_count() const { return impl_->var_count; }
long quenda_manager::next_global_id() const { return impl_->next_global_id; }
std::size_t quenda_manager::node_count() const { return impl_->unique_map.size(); }
std::size_t quenda_manager::allocated_node_count() const { return impl_->unique_map.allocated(); }
void quenda_manager::set_node_limit(std::size_t limit) { impl_->unique_map.set_node_limit(limit); }

void quenda_manager::set_stops_on_request(bool stops) { impl_->unique_map.set_stops_on_request(stops); }
int quenda_manager::gc_calls() const { return impl_->gc_calls; }

bdd quenda_manager::New_var_last(const std::string& name) {
  return bdd(this, 1, impl_->New_node_var_last(name));
}

// A name already listed gives back its existing node, so calling twice with one name makes one
// variable. The hash is computed once and serves both the search and the insertion.
bdd_node* quenda_manager::impl::New_node_var_last(const std::string& name) {
  make_room_for_variable();
  const std::uint32_t h = name_table::hash_of(name);
  const long found = name_map.find(name, h, var_names);
  if (found >= 0) return var_nodes[found];
  // Read before append_variable, which raises var_count.
  const long id = var_count;
  bdd_node* node = append_variable(name);
  name_map.insert(h, id);
  return node;
}

// The name is stored and can be read back by index, but it is not entered in name_map. Searches by
// name therefore never return this variable, and two calls with the same name make two variables.
bdd quenda_manager::New_unlisted_var_last(const std::string& name) {
  impl& s = *impl_;
  s.make_room_for_variable();
  return bdd(this, 1, s.append_variable(name));
}

// Ids and indexes are both below var_count, so the four arrays share one capacity and must grow
// together. Doubling keeps the total copying proportional to the number of variables. Node
// pointers stay good, since only the array of pointers moves.
void quenda_manager::impl::make_room_for_variable() {
  if (var_count < var_capacity) return;
  var_capacity *= 2;
  var_names.resize(var_capacity);
  var_nodes.resize(var_capacity, nullptr);
  index_of_id.resize(var_capacity, 0);
  id_of_index.resize(var_capacity, 0);
}

// Here the tables have room for one more variable.
bdd_node* quenda_manager::impl::append_variable(const std::string& name) {
  long n = var_count;
  var_names[n] = name;
  bdd_node* node = create_variable_node(n);
  var_nodes[n] = node;
  // A new variable goes last in the order. The earlier ones fill indexes 0 to n - 1, so its index
  // equals its id even when the others were permuted.
  index_of_id[n] = n;
  id_of_index[n] = n;
  ++var_count;
  return node;
}

// A variable is a node whose then edge leads to 1 and whose complemented else edge leads to 0.
// Unlike create_node, this does not raise the terminal's count for the two children; the
// destructor and Bdd_reclaim_unreferenced leave such nodes out of their counting to match.
bdd_node* quenda_manager::impl::create_variable_node(long id) {
  bdd_node* node = alloc();
  node->owner = owner_number;
  node->global_id = next_global_id++;
  node->var_id = id;
  node->refs = 0;
  node->else_link_type = -1;
  node->then_node = one_node;
  node->else_node = one_node;
  // Must come last: the table reads the key from the fields set above.
  Map_integrate(node);
  return node;
}

// ---------------------------------------------------------------- lookups

bdd quenda_manager::Bdd_one() { return bdd(this, 1, impl_->one_node); }
// Constant 0 is the same terminal under a complemented link; there is no second terminal node.
bdd quenda_manager::Bdd_zero() { return bdd(this, -1, impl_->one_node); }

// An id out of range gives a message and constant 0, whereas Bdd_var_by_index answers a bad index
// with a default handle and accepts -1 as constant 1.
bdd quenda_manager::Bdd_var_by_id(long id) {
  impl& s = *impl_;
  if (id < 0 || id >= s.var_count) {
    std::cerr << kVarByIdRange << id << kOutOfRange << std::endl;
    return Bdd_zero();
  }
  return bdd(this, 1, s.var_nodes[id]);
}

bdd quenda_manager::Bdd_var_by_index(long index) {
  impl& s = *impl_;
  if (index == -1) return Bdd_one();
  if (index < 0 || index >= s.var_count) {
    std::cerr << kVarByIndexRange << index << kOutOfRange << std::endl;
    return bdd();
  }
  return bdd(this, 1, s.var_nodes[s.id_of_index[index]]);
}

// An unknown name gives constant 0 without a message. Index_var_by_name tells the cases apart,
// since it returns -1 for an unknown name.
bdd quenda_manager::Bdd_var_by_name(const std::string& name) {
  impl& s = *impl_;
  const long id = s.name_map.find(name, s.var_names);
  if (id < 0) return Bdd_zero();
  return Bdd_var_by_id(id);
}

long quenda_manager::Index_var_by_name(const std::string& name) {
  impl& s = *impl_;
  const long id = s.name_map.find(name, s.var_names);
  if (id < 0) return -1;
  return s.index_of_id[id];
}

// Returns the top variable's id, -1 for a constant, and -3 after a message when f has no node or
// belongs to another manager.
long quenda_manager::Bdd_if_id(const bdd& f) {
  if (f.manager_ref() != this || !f.node()) {
    std::cerr << kIfIdBad << std::endl;
    return -3;
  }
  return f.node()->var_id;
}

long quenda_manager::Bdd_if_index(const bdd& f) {
  if (f.manager_ref() != this || !f.node()) {
    std::cerr << kIfIndexBad << std::endl;
    return -3;
  }
  const bdd_node* n = f.node();
  if (n->var_id == -1) return -1;
  const quenda_manager* owner = n->manager();
  if (!owner) return -3;
  return owner->internals().index_of_id[n->var_id];
}

long quenda_manager::Index_var_by_bdd(const bdd& f) { return Bdd_if_index(f); }

std::string quenda_manager::Name_var_by_index(long index) {
  impl& s = *impl_;
  if (index < 0 || index >= s.var_count) return "?";
  return s.var_names[s.id_of_index[index]];
}

// The link is ignored for a variable, so a function and its complement give the same name; it
// matters only for a constant, which is "1" or "0". Without a name to give, the process ends.
std::string quenda_manager::Name_var_by_bdd(const bdd& f) {
  impl& s = *impl_;
  long id = Bdd_if_id(f);
  if (id >= 0 && id < s.var_count) return s.var_names[id];
  if (f.node() && f.node()->var_id == -1) return f.link_type() == 1 ? "1" : "0";
  std::cerr << kNameBad[0] << std::endl
            << kNameBad[1] << f << kNameBad[2] << std::endl
            << kNameBad[3] << (f.node() ? f.node()->var_id : id) << kNameBad[4] << std::endl;
  bdd_fatal();
}

std::string quenda_manager::Bdd_version() { return kVersion; }

// ---------------------------------------------------------------- supports

// One walk over the graph below node, each node once; a node whose
// support is known already gives it whole. The set of seen nodes is open
// addressing over a table at least twice the nodes it holds.
const std::vector<long>& quenda_manager::impl::node_support(const bdd_node* node) {
  if (!node || node->var_id == -1) return kEmptySupport;
  auto known = support_of.find(node);
  if (known != support_of.end()) return *known->second;
  // The set lives in the impl so that its memory is reused from call to call. Its size must stay a
  // power of two, because the probe masks the hash with size - 1.
  std::vector<const bdd_node*>& seen = support_seen;
  seen.assign(64, nullptr);
  std::size_t seen_count = 0;
  auto first_visit = [&seen, &seen_count](const bdd_node* n) {
    std::size_t mask = seen.size() - 1;
    std::size_t i = quenda_internal::mix(reinterpret_cast<std::uintptr_t>(n)) & mask;
    while (seen[i] != nullptr) {
      if (seen[i] == n) return false;
      i = (i + 1) & mask;
    }
    seen[i] = n;
    // Node 33 in 64 slots makes 66 > 64 and doubles the table to 128. Keeping at least half the
    // slots empty also guarantees that the probe loop above finds a null and stops.
    if (++seen_count * 2 > seen.size()) {
      std::vector<const bdd_node*> old(seen.size() * 2, nullptr);
      old.swap(seen);
      mask = seen.size() - 1;
      for (const bdd_node* m : old) {
        if (m == nullptr) continue;
        std::size_t j = quenda_internal::mix(reinterpret_cast<std::uintptr_t>(m)) & mask;
        while (seen[j] != nullptr) j = (j + 1) & mask;
        seen[j] = m;
      }
    }
    return true;
  };
  std::vector<long> ids;
  std::vector<const bdd_node*> stack{node};
  while (!stack.empty()) {
    const bdd_node* n = stack.back();
    stack.pop_back();
    if (n->var_id == -1 || !first_visit(n)) continue;
    // The starting node was looked up before the walk, so only nodes below it are worth a search.
    if (n != node) {
      auto below = support_of.find(n);
      if (below != support_of.end()) {
        ids.insert(ids.end(), below->second->begin(), below->second->end());
        continue;
      }
    }
    // Ids repeat when several nodes test one variable or when a known support is spliced in; the
    // sort and unique after the loop remove the repeats.
    ids.push_back(n->var_id);
    stack.push_back(n->then_node);
    stack.push_back(n->else_node);
  }
  seen.clear();
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // When another node has the same support, insert gives back the entry already there, so equal
  // supports share one vector. support_of keeps its address, which means entries of supports must
  // not move.
  const std::vector<long>* shared = &*supports.insert(std::move(ids)).first;
  support_of.emplace(node, shared);
  return *shared;
}

std::set<long> quenda_manager::set_of_id_depend_on(const bdd& f) {
  if (f.manager_ref() != this) {
    std::cerr << kSetOfIndexBad << std::endl;
    return {};
  }
  const std::vector<long>& s = impl_->node_support(f.node());
  return std::set<long>(s.begin(), s.end());
}

// The result is ordered by index, not by id as in set_of_id_depend_on.
std::set<long> quenda_manager::set_of_index_depend_on(const bdd& f) {
  std::vector<long> indexes;
  index_depend_on(f, indexes);
  return std::set<long>(indexes.begin(), indexes.end());
}

namespace {

// The variable ids of the nodes below node, repeats left, into ids, when
// they are at most kMostNodes nodes; their count, or kMostNodes + 1 when
// there are more. Most equations of a circuit are that small: walking them
// costs less than the shared supports' lookups and entries.
constexpr std::size_t kMostNodes = 32;
std::size_t small_support(const bdd_node* node, long* ids) {
  const bdd_node* seen[kMostNodes];
  // Each visited node takes one entry off and puts two on, a net gain of one. Starting from 1, the
  // 32 visits allowed reach at most 33 entries, which is exactly the room here.
  const bdd_node* stack[kMostNodes + 1];
  std::size_t nb_seen = 0, depth = 0;
  stack[depth++] = node;
  while (depth != 0) {
    const bdd_node* n = stack[--depth];
    if (n->var_id == -1 || std::find(seen, seen + nb_seen, n) != seen + nb_seen) continue;
    if (nb_seen == kMostNodes) return kMostNodes + 1;
    ids[nb_seen] = n->var_id;
    seen[nb_seen++] = n;
    stack[depth++] = n->then_node;
    stack[depth++] = n->else_node;
  }
  return nb_seen;
}

}  // namespace

void quenda_manager::index_depend_on(const bdd& f, std::vector<long>& out) {
  out.clear();
  if (f.manager_ref() != this) {
    std::cerr << kSetOfIndexBad << std::endl;
    return;
  }
  const bdd_node* node = f.node();
  if (!node || node->var_id == -1) return;
  long ids[kMostNodes];
  // A support already computed is read rather than walked again; the value kMostNodes + 1 sends
  // this case down the same path as a graph that is too large.
  const std::size_t n = impl_->support_of.count(node) == 0 ? small_support(node, ids) : kMostNodes + 1;
  if (n <= kMostNodes) {
    for (std::size_t k = 0; k < n; ++k) ids[k] = ids[k] < 0 ? ids[k] : impl_->index_of_id[ids[k]];
    std::sort(ids, ids + n);
    // Several nodes on one variable give the same index several times; sorting puts the repeats
    // side by side for unique to drop.
    out.assign(ids, std::unique(ids, ids + n));
    return;
  }
  for (long id : impl_->node_support(node)) out.push_back(id < 0 ? id : impl_->index_of_id[id]);
  // node_support sorts by id. While the variable order follows the ids the mapped list is already
  // sorted, and the sort is needed only after a permutation.
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
}

// flags is addressed by index and needs room for var_count entries. Constants and empty handles
// leave it all zero.
void quenda_manager::Present_variables(const bdd& f, int* flags) {
  impl& s = *impl_;
  for (long i = 0; i < s.var_count; ++i) flags[i] = 0;
  for (long id : s.node_support(f.node())) flags[s.index_of_id[id]] = 1;
}

int quenda_manager::exists_common_variables(const bdd& f, const bdd& g) {
  impl& s = *impl_;
  // This reference must outlive the next call, which may add another support. Both lists are
  // sorted by id, so one merge pass is enough: for {1, 4} and {2, 4} it steps past 1, then past 2,
  // and meets at 4.
  const std::vector<long>& a = s.node_support(f.node());
  const std::vector<long>& b = s.node_support(g.node());
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return 1;
    if (*i < *j) ++i; else ++j;
  }
  return 0;
}

// ---------------------------------------------------------------- node store

bdd_node* quenda_manager::impl::Find_or_create_bdd_node(long index, int then_link, int else_link,
                                                  bdd_node* then_node, bdd_node* else_node,
                                                  int& out_link) {
  // out_link is multiplied, not set, so the caller has to initialise it. The stored then edge must
  // be normal, so a complement on it moves up to the result and the else link is multiplied to
  // compensate: links (-1, +1) flip out_link and store an else link of -1.
  out_link *= then_link;
  if (index == -1) return one_node;
  if (index < 0) return nullptr;
  // Over two terminals, equal links make a constant and opposite links make a variable. Links (+1,
  // -1) give the variable itself, and (-1, +1) give the same node with out_link flipped, its
  // complement.
  if (then_node == one_node && else_node == one_node) {
    if (then_link * else_link == 1) return one_node;
    return var_nodes[id_of_index[index]];
  }
  long t = index_of(then_node);
  long e = index_of(else_node);
  // Each child must come strictly later in the order than the new node, otherwise the graph would
  // no longer be ordered. Children with a negative index pass this test.
  if ((t >= 0 && index >= t) || (e >= 0 && index >= e)) {
    std::cerr << kFindBadCall << std::endl << "  index " << index << " is not less than ";
    if (t >= 0 && index >= t)
      std::cerr << " its then node index (" << t;
    else
      std::cerr << " its else node index (" << e;
    std::cerr << ")" << std::endl;
    return nullptr;
  }
  return find_or_create(id_of_index[index], then_link * else_link, then_node, else_node);
}

// Fills a new node for a key that a lookup has just missed; where and hash come from that lookup,
// and nothing may be entered in between. The node starts with no references of its own, so it can
// be reclaimed until a handle or a parent holds it.
bdd_node* quenda_manager::impl::create_node(std::size_t where, std::size_t hash, long id, int link, bdd_node* t,
                                            bdd_node* e) {
  bdd_node* n = unique_map.create_at(where, hash);
  n->owner = owner_number;
  n->global_id = next_global_id++;
  n->var_id = id;
  n->refs = 0;
  n->else_link_type = link;
  n->then_node = t;
  n->else_node = e;
  // Children with a bad global id end the process here, as when the key
  // was stored.
  if ((t->global_id | e->global_id) < 0) bdd_node_signature(id, link, t, e);
  // These references are what protects the children in Bdd_reclaim_unreferenced as long as this
  // node exists; that method takes them back when it frees the node.
  ++t->refs;
  ++e->refs;
  maybe_grow_cache();
  return n;
}

void quenda_manager::impl::Map_integrate(bdd_node* node) { unique_map.insert(node); }

// Frees the inner nodes that no handle or parent holds, together with everything only they held,
// and returns how many went. A bare bdd_node pointer is not counted, so whatever must survive the
// call has to be held by a handle.
long quenda_manager::Bdd_reclaim_unreferenced() {
  impl& s = *impl_;
  bdd_node* one = s.one_node;
  // The terminal and the variable nodes stay even at zero references: var_nodes points at the
  // variable nodes, and as they never counted their children, freeing one would take references
  // from the terminal that were not added.
  auto freeable = [one](const bdd_node* n) {
    return n != one && !(n->then_node == one && n->else_node == one);
  };
  // A node nothing holds lets go of its children, which may then be held
  // by nothing either.
  std::vector<bdd_node*> dead;
  for (bdd_node* n : s.unique_map.nodes())
    if (n->refs == 0 && freeable(n)) dead.push_back(n);
  // dead grows inside the loop, so it is walked by position and n is copied out before push_back
  // can move the elements. If p alone holds q, freeing p takes q from 1 to 0 and q is handled in a
  // later round.
  for (std::size_t k = 0; k < dead.size(); ++k) {
    bdd_node* n = dead[k];
    n->forget_manager();  // marks it for release_if below
    for (bdd_node* child : {n->then_node, n->else_node})
      if (--child->refs == 0 && freeable(child)) dead.push_back(child);
  }
  if (dead.empty()) return 0;
  // Tests the owner rather than refs, because a variable node may also have refs 0 and has to stay
  // in the table.
  s.unique_map.release_if([](const bdd_node* n) { return n->owner == 0; });
  // Later nodes reuse these places, and an entry left under the address would give a new node the
  // old one's support or number.
  for (bdd_node* n : dead) {
    s.support_of.erase(n);
    s.printing_numbers.erase(n);
    *n = bdd_node();
  }
  // New blocks rather than cleared ones: their pages stay untouched until used.
  s.resize_cache(s.cache_mask + 1);
  // Both computed tables name nodes by address. An old entry could otherwise answer with a place
  // that now holds a different function.
  s.resize_and(s.and_mask + 1);
  ++s.gc_calls;
  return static_cast<long>(dead.size());
}

// ---------------------------------------------------------------- marks

void quenda_manager::impl::Bdd_clear_marks(bdd_node* node) {
  if (!node) return;
  // Clearing is idempotent, so each node is visited once instead of once
  // per path; the set of cleared nodes is the same.
  std::unordered_set<bdd_node*> seen;
  std::vector<bdd_node*> stack{node};
  while (!stack.empty()) {
    bdd_node* n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    n->mark = 0;
    const quenda_manager* owner = n->manager();
    // Every node reached has its mark cleared, but the walk goes below it only when its manager
    // knows the variable and the index is within this manager's range. The terminal, with var_id
    // -1, ends a path here.
    if (owner && n->var_id >= 0 && owner->var_count() > n->var_id) {
      long i = owner->internals().index_of_id[n->var_id];
      if (i >= 0 && i < var_count) {
        if (n->then_node) stack.push_back(n->then_node);
        if (n->else_node) stack.push_back(n->else_node);
      }
    }
  }
}

void quenda_manager::impl::Bdd_global_clear_marks() {
  // The terminal is not among the table's nodes.
  one_node->mark = 0;
  for (bdd_node* n : unique_map.nodes()) n->mark = 0;
}

// Numbers the unmarked nodes from n on, a node before its then side and that before its else side,
// and returns the next free number. Marks must be clear beforehand, since a marked node is
// skipped. A variable node started at 0 gets 0, the terminal gets 1, and the result is 2.
long quenda_manager::impl::Bdd_incremental_id(bdd_node* node, long n) {
  if (!node) {
    std::cerr << kIncrementalNull << std::endl;
    return n;
  }
  if (node->mark) return n;
  node->mark = 1;
  printing_numbers[node] = n;
  if (node->var_id == -1) return n + 1;
  long next = Bdd_incremental_id(node->then_node, n + 1);
  return Bdd_incremental_id(node->else_node, next);
}

// ---------------------------------------------------------------- and / or

// Conjunction of (a * x) and (b * y). Equal sub-problems give equal answers
// and create nothing the second time, so a cache hit skips only work that
// would find existing nodes: creation order and counts stay the same.
// Swapped operands create the same nodes in the same order, so the key is
// made symmetric.
bdd_node* quenda_manager::impl::and_rec(int a, bdd_node* x, int b, bdd_node* y, int& out) {
  // Cases with a terminal answer leave before a key is made, so they take no place in the computed
  // table.
  bdd_node* r;
  if (and_of_terminal(a, x, b, y, r, out)) return r;
  const and_key key = and_key_of(x, a, y, b);
  return and_inner(a, x, b, y, key, out);
}

// and_rec of distinct inner nodes x and y, whose table key the caller
// made. A sub-problem with a terminal answer is answered here, without a
// call: about half of them are.
bdd_node* quenda_manager::impl::and_inner(int a, bdd_node* x, int b, bdd_node* y, const and_key& key, int& out) {
  bdd_node* r;
  int rl;
  if (and_lookup(key, r, rl)) {
    out = rl;
    return r;
  }
  long ix = index_of(x), iy = index_of(y);
  // Operands of the two sub-problems: (ta * tx) and (tb * ty), then
  // (ea * ex) and (eb * ey).
  int ta, tb, ea, eb;
  bdd_node *tx, *ty, *ex, *ey;
  long split;
  // Only the operand higher in the order is split; the other goes whole into both halves. Then
  // edges are normal, so just the else half multiplies in a link. For the variable at index 0 with
  // a = 1 and y at index 3, the halves are 1 and y, then 0 and y.
  if (ix < iy) {
    ta = a, tx = x->then_node, tb = b, ty = y;
    ea = a * x->else_link_type, ex = x->else_node, eb = b, ey = y;
    split = ix;
  } else if (ix == iy) {
    ta = a, tx = x->then_node, tb = b, ty = y->then_node;
    ea = a * x->else_link_type, ex = x->else_node, eb = b * y->else_link_type, ey = y->else_node;
    split = ix;
  } else {
    ta = b, tx = y->then_node, tb = a, ty = x;
    ea = b * y->else_link_type, ex = y->else_node, eb = a, ey = x;
    split = iy;
  }
  int tl = 1, el = 1;
  bdd_node* e;
  const bool else_terminal = and_of_terminal(ea, ex, eb, ey, e, el);
  and_key else_key;
  if (!else_terminal) {
    // The else sub-problem's operands and table entry load while the then
    // one runs.
    else_key = and_key_of(ex, ea, ey, eb);
    __builtin_prefetch(&and_slot(else_key));
  }
  bdd_node* t;
  if (!and_of_terminal(ta, tx, tb, ty, t, tl)) {
    const and_key then_key = and_key_of(tx, ta, ty, tb);
    t = and_inner(ta, tx, tb, ty, then_key, tl);
  }
  // Runs after the then half on purpose: global ids follow creation order, so swapping the halves
  // would number new nodes differently.
  if (!else_terminal) e = and_inner(ea, ex, eb, ey, else_key, el);
  // When both halves agree in node and link, the result does not depend on the split variable, and
  // no node is made for it.
  if (t == e && tl == el) {
    r = t;
    rl = tl;
  } else if (is_node_of(x, split, tl * el, t, e)) {
    // An operand the other one leaves as it is (most results of the queens
    // conjunctions) is its own node: the unique table would give it back.
    r = x;
    // Stored nodes have a normal then edge, so a then half with link -1 means x complemented. The
    // link tl therefore moves to the result, and the comparison used tl * el as the else link.
    rl = tl;
  } else if (is_node_of(y, split, tl * el, t, e)) {
    r = y;
    rl = tl;
  } else {
    rl = 1;
    r = make_node(split, tl, el, t, e, rl);
  }
  and_store(key, r, rl);
  out = rl;
  return r;
}

void quenda_manager::impl::fatal_null_and(bdd_node* x, bdd_node* y) {
  std::cerr << kAndNull << std::endl
            << "Bdd_and(" << static_cast<const void*>(x) << "," << static_cast<const void*>(y)
            << ")" << std::endl;
  bdd_fatal();
}

// Checks that the result is not above both operands; writes the dump and
// ends the process otherwise.
void quenda_manager::impl::consistency(bool is_and, int a, bdd_node* x, int b, bdd_node* y,
                                       int rl, bdd_node* r) {
  long ix = x->owner ? index_of(x) : -3;
  long iy = y->owner ? index_of(y) : -3;
  long ir = r ? index_of(r) : -1;
  // A constant or missing result passes. Otherwise its index must reach that of at least one
  // operand: with operands at 3 and 5, a result at 3 is accepted and one at 2 ends in the dump.
  if (ir == -1 || ir >= ix || ir >= iy) return;
  if (is_and)
    std::cerr << kAndInconsistent[0] << ir << kAndInconsistent[1] << ix << kAndInconsistent[2]
              << iy << kAndInconsistent[3] << std::endl;
  else
    std::cerr << kOrInconsistent[0] << ir << kOrInconsistent[1] << ix << kOrInconsistent[2]
              << iy << kOrInconsistent[3] << std::endl;
  // The three graphs are numbered in one sequence, so a node they share has one number throughout
  // the dump. Marks are cleared before numbering, which skips marked nodes, and again afterwards,
  // since printing uses the same flag.
  Bdd_global_clear_marks();
  long n = Bdd_incremental_id(x, 0);
  n = Bdd_incremental_id(y, n);
  Bdd_incremental_id(r, n);
  Bdd_clear_marks(x);
  Bdd_clear_marks(y);
  Bdd_clear_marks(r);
  std::ostream& os = std::cerr;
  os << std::endl << std::endl;
  os << "param1= " << (a == -1 ? "NOT" : "") << std::endl;
  Print_bdd_structure_loc(os, 5, x);
  if (is_and && !x->is_correct()) os << "BE CAREFUL: x is not correct!" << std::endl << std::endl;
  os << "param2=" << (b == -1 ? "NOT" : "") << std::endl;
  Print_bdd_structure_loc(os, 5, y);
  if (is_and && !y->is_correct()) os << "BE CAREFUL: y is not correct!" << std::endl << std::endl;
  os << "result=" << (rl == -1 ? "NOT" : "") << std::endl;
  Print_bdd_structure_loc(os, 5, r);
  os << std::endl;
  m.Bdd_stats(os);
  bdd_fatal();
}

// The null test and the result check sit outside the recursion, so they run once per operation and
// not once per sub-problem.
bdd_node* quenda_manager::impl::Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& out) {
  if (!x || !y) fatal_null_and(x, y);
  bdd_node* r = and_rec(a, x, b, y, out);
  consistency(true, a, x, b, y, out, r);
  return r;
}

// The disjunction runs the conjunction on the complements: every
// sub-problem then asks for the same node with both links flipped, which
// finds or creates the same node in the same order.
bdd_node* quenda_manager::impl::Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& out) {
  if (!x || !y) {
    std::cerr << kOrNull << std::endl;
    bdd_fatal();
  }
  // For x or 0, the complemented operands are not x and 1; their conjunction is not x, and
  // flipping its link gives x.
  int l = 1;
  bdd_node* r = and_rec(-a, x, -b, y, l);
  out = -l;
  consistency(false, a, x, b, y, out, r);
  return r;
}

// Flips the link on the same node, so a complement costs constant time and makes no node.
bdd quenda_manager::Bdd_not(const bdd& f) {
  return bdd(f.manager_ref(), -f.link_type(), f.node());
}

bdd quenda_manager::Bdd_and(const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* r = impl_->Bdd_and(f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(this, out, r);
}

bdd quenda_manager::Bdd_or(const bdd& f, const bdd& g) {
  int out = 1;
  bdd_node* r = impl_->Bdd_or(f.link_type(), f.node(), g.link_type(), g.node(), out);
  return bdd(this, out, r);
}

// Computed as (f and not g) or (not f and g); the handles hold both partial results until the last
// step is done.
bdd quenda_manager::Bdd_xor(const bdd& f, const bdd& g) {
  bdd left = Bdd_and(f, Bdd_not(g));
  bdd right = Bdd_and(Bdd_not(f), g);
  return Bdd_or(left, right);
}

bdd quenda_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }
bdd quenda_manager::Bdd_eq(const bdd& f, const bdd& g) { return Bdd_xnor(f, g); }

bdd quenda_manager::Bdd_ite(const bdd& f, const bdd& g, const bdd& h) {
  bdd left = Bdd_and(f, g);
  bdd right = Bdd_and(Bdd_not(f), h);
  return Bdd_or(left, right);
}

// Tests the variable at index, complemented when link is -1. Index -1 stands for the constant of
// that link, so link 1 selects g and link -1 selects h. An index out of range passes on a handle
// without a node, on which Bdd_and ends the process.
bdd quenda_manager::Bdd_ite(int link, long index, const bdd& g, const bdd& h) {
  impl& s = *impl_;
  if (index == -1) return Bdd_ite(bdd(this, link, s.one_node), g, h);
  if (index < 0 || index >= s.var_count) {
    std::cerr << kIteIndex << std::endl;
    return Bdd_ite(bdd(this, link, nullptr), g, h);
  }
  return Bdd_ite(bdd(this, link, s.var_nodes[s.id_of_index[index]]), g, h);
}

// Builds the function that is 1 where f and g agree and tests whether it is the constant.
// Bdd_imply and Bdds_excl work the same way, so these tests may create nodes.
int quenda_manager::Bdd_equiv(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_xnor(f, g));
}

int quenda_manager::Bdd_imply(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_or(Bdd_not(f), g));
}

int quenda_manager::Bdds_excl(const bdd& f, const bdd& g) {
  return Bdd_is_zero_tautologic(Bdd_and(f, g));
}

// ---------------------------------------------------------------- top and children

bdd quenda_manager::Bdd_then(const bdd& f) {
  if (!f.node() || f.node()->var_id == -1) {
    std::cerr << kThenConst << std::endl;
    bdd_fatal();
  }
  // The then edge has no link of its own, so f's link passes unchanged, while Bdd_else multiplies
  // in the else link. For the complement of a variable, this gives -1, constant 0, and Bdd_else
  // gives -1 * -1, constant 1.
  return bdd(f.manager_ref(), f.link_type(), f.node()->then_node);
}

bdd quenda_manager::Bdd_else(const bdd& f) {
  if (!f.node() || f.node()->var_id == -1) {
    std::cerr << kElseConst << std::endl;
    bdd_fatal();
  }
  return bdd(f.manager_ref(), f.link_type() * f.node()->else_link_type, f.node()->else_node);
}

// Gives the variable at the top of f as a positive literal, whatever f's link is. When there is no
// index in range, as for an empty handle, the answer is a message and constant 0.
bdd quenda_manager::Bdd_if(const bdd& f) {
  impl& s = *impl_;
  long index = f.node() ? s.index_of(f.node()) : -3;
  if (index >= 0 && index < s.var_count) return bdd(this, 1, s.var_nodes[s.id_of_index[index]]);
  std::cerr << std::endl << kIfRange << index << kOutOfRange << std::endl;
  return Bdd_zero();
}

// ---------------------------------------------------------------- restriction

// Cofactor walk of (a * x) by the literal array. A node below every
// literal of the cube is its own cofactor (rebuilding it finds it again).
// The result for a = -1 is the complement of the one for a = +1 with the
// same nodes created, so the cache keeps the a = +1 answer.
bdd_node* quenda_manager::impl::cube_walk(bdd_node* x, int a, const int* lits, long max_present,
                                          std::uintptr_t ckey, int& out) {
  // Follows fixed variables in a loop, without recursion or table entries: literal 1 takes the
  // then child, 0 takes the else child with its link, and 2 marks a variable outside the cube,
  // where both sides have to be walked.
  for (;;) {
    if (x->var_id == -1) {
      out = a;
      return x;
    }
    long idx = index_of(x);
    if (idx > max_present) {
      out = a;
      return x;
    }
    int lit = lits[idx];
    if (lit == 2) break;
    if (lit == 1) {
      x = x->then_node;
    } else {
      a *= x->else_link_type;
      x = x->else_node;
    }
  }
  bdd_node* r;
  int rl;
  // The sign is not part of the key, so it is multiplied back in on the way out: a stored link of
  // +1 met with a = -1 gives -1. For the same reason the two walks below start from 1 and the bare
  // else link.
  if (lookup(kCube, reinterpret_cast<std::uintptr_t>(x), ckey, 0, r, rl)) {
    out = rl * a;
    return r;
  }
  int tl = 1, el = 1;
  bdd_node* t = cube_walk(x->then_node, 1, lits, max_present, ckey, tl);
  bdd_node* e = cube_walk(x->else_node, x->else_link_type, lits, max_present, ckey, el);
  if (t == e && tl == el) {
    r = t;
    rl = tl;
  } else {
    rl = 1;
    r = make_node(index_of(x), tl, el, t, e, rl);
  }
  store(kCube, reinterpret_cast<std::uintptr_t>(x), ckey, 0, r, rl);
  out = rl * a;
  return r;
}

namespace {

// Ends the process on a missing argument; true when f is left as it is
// because f or the cube c is constant.
bool cube_reduce_keeps(const bdd& f, const bdd& c) {
  if (!f.node()) {
    std::cerr << kCubeReduceNullF << std::endl;
    bdd_fatal();
  }
  // A constant f returns before the cube is looked at, so only a non-constant f requires c to have
  // a node.
  if (f.node()->var_id == -1) return true;
  if (!c.node()) {
    std::cerr << kCubeReduceNullC << std::endl;
    bdd_fatal();
  }
  return c.node()->var_id == -1;
}

}  // namespace

bdd quenda_manager::Bdd_cube_reduce(const bdd& f, const bdd& c) {
  if (cube_reduce_keeps(f, c)) return f;
  // Steps of text reduce by one literal at a time: no array over every
  // variable per call.
  const cube_scope cube(*impl_, c.link_type(), c.node());
  return Bdd_cube_reduce(f, c, cube.literals(), cube.deepest());
}

// Lets a caller reduce several functions by one cube without rebuilding its array. literals must
// describe exactly c, and deepest its last index: answers are remembered under c alone, so an
// array of another cube would leave wrong answers for later calls.
bdd quenda_manager::Bdd_cube_reduce(const bdd& f, const bdd& c, const int* literals, long deepest) {
  if (cube_reduce_keeps(f, c)) return f;
  int out = 1;
  bdd_node* r = impl_->cube_walk(f.node(), f.link_type(), literals, deepest, tag(c.node(), c.link_type()), out);
  return bdd(this, out, r);
}

// Joins the two cofactors of f on v. A complemented v only swaps them. When v is not a single
// literal, or f does not depend on it, f comes back unchanged.
bdd quenda_manager::Bdd_exist(const bdd& f, const bdd& v) {
  if ((Bdd_is_var(v) || Bdd_is_negvar(v)) && Bdd_depends_on(f, v)) {
    bdd low = Bdd_cube_reduce(f, Bdd_not(v));
    bdd high = Bdd_cube_reduce(f, v);
    return Bdd_or(low, high);
  }
  return f;
}

// A cube is reduced directly. Any other c is split into disjoint cubes: each round takes one
// satisfying cube of rest, conjoins f reduced by it to result, and removes the cube from rest,
// which shrinks until it is 0. For c = x or y, with x first in the order, the cubes are x and then
// (not x and y).
bdd quenda_manager::Bdd_reduce(const bdd& f, const bdd& c) {
  if (!exists_common_variables(f, c)) return f;
  if (Bdd_is_cube(c)) return Bdd_cube_reduce(f, c);
  bdd result = Bdd_one();
  bdd rest = c;
  while (!Bdd_is_zero_tautologic(rest)) {
    bdd s = Bdd_satisfy(rest);
    if (!Bdd_is_cube(s)) {
      std::cerr << kReduceNotCube << std::endl;
      Print_bdd_structure(std::cerr, s);
      bdd_fatal();
    }
    bdd part = Bdd_cube_reduce(f, s);
    result = Bdd_and(result, part);
    rest = Bdd_and(rest, Bdd_not(s));
  }
  return result;
}

// ---------------------------------------------------------------- composition

bdd_node* quenda_manager::impl::ite_nodes(int fl, bdd_node* f, int gl, bdd_node* g, int hl,
                                          bdd_node* h, int& out) {
  // Computes (f and g) or (not f and h). The disjunction is a conjunction of complements, so l is
  // flipped at the end.
  int l1 = 1, l2 = 1;
  bdd_node* left = and_rec(fl, f, gl, g, l1);
  bdd_node* right = and_rec(-fl, f, hl, h, l2);
  int l = 1;
  bdd_node* r = and_rec(-l1, left, -l2, right, l);
  out = -l;
  return r;
}

// Composition keeps the shape of the original walk: every node, also below
// the substituted variable, is rebuilt through an if-then-else, which may
// create nodes; the cache only skips repeated sub-walks.
bdd_node* quenda_manager::impl::compose_rec(int a, bdd_node* x, long vindex, int gl,
                                            bdd_node* g, std::uintptr_t vkey, int& out) {
  if (x->var_id == -1) {
    out = a;
    return x;
  }
  // Here the sign is part of the key, unlike in cube_walk, so a node and its complement have
  // separate entries.
  std::uintptr_t kx = tag(x, a);
  std::uintptr_t kg = tag(g, gl);
  bdd_node* r;
  int rl;
  if (lookup(kCompose, kx, vkey, kg, r, rl)) {
    out = rl;
    return r;
  }
  int tl = 1, el = 1;
  bdd_node* t = compose_rec(a, x->then_node, vindex, gl, g, vkey, tl);
  bdd_node* e = compose_rec(a * x->else_link_type, x->else_node, vindex, gl, g, vkey, el);
  long idx = index_of(x);
  rl = 1;
  // At the substituted variable g becomes the condition; elsewhere the node's own variable does. g
  // may contain variables that come before this node, so the halves cannot simply be put under a
  // node at idx.
  if (idx == vindex) {
    if (!g) fatal_null_and(g, t);
    r = ite_nodes(gl, g, tl, t, el, e, rl);
  }
  else
    r = ite_nodes(1, var_nodes[id_of_index[idx]], tl, t, el, e, rl);
  store(kCompose, kx, vkey, kg, r, rl);
  out = rl;
  return r;
}

// v must be a positive literal; a complemented variable is refused with a message and constant 0.
// Bdd_compose_loc reads just the index of v's node and relies on this test.
bdd quenda_manager::Bdd_compose(const bdd& f, const bdd& v, const bdd& g) {
  if (!Bdd_is_var(v)) {
    std::cerr << kComposeNotVar << std::endl;
    return Bdd_zero();
  }
  return Bdd_compose_loc(f, v, g);
}

bdd quenda_manager::Bdd_compose_loc(const bdd& f, const bdd& v, const bdd& g) {
  impl& s = *impl_;
  if (!f.node() || f.node()->var_id == -1) return f;
  int out = 1;
  bdd_node* r = s.compose_rec(f.link_type(), f.node(), s.index_of(v.node()),
                                   g.link_type(), g.node(), tag(v.node(), 1), out);
  return bdd(this, out, r);
}

// ---------------------------------------------------------------- tests on functions

int quenda_manager::Bdd_depends_on(const bdd& f, const bdd& v) {
  const bdd_node* fn = f.node();
  const bdd_node* vn = v.node();
  if (!fn || !vn || fn->manager() != this || vn->manager() != this) {
    std::cerr << kDependsBad << std::endl;
    return 0;
  }
  // Only the top variable of v counts. A match with f's top answers at once, without computing a
  // support.
  if (fn->var_id == vn->var_id) return 1;
  if (fn->var_id == -1) return 0;
  const std::vector<long>& s = impl_->node_support(fn);
  // The binary search relies on node_support returning ids in ascending order.
  return std::binary_search(s.begin(), s.end(), vn->var_id) ? 1 : 0;
}

namespace {
// Recognises a variable by its shape, two terminal children and a complemented else edge. The sign
// of the literal is in the handle's link, which Bdd_is_var and Bdd_is_negvar test.
inline bool is_var_node(const bdd_node* n) {
  return n && n->var_id != -1 && n->then_node && n->then_node->var_id == -1 && n->else_node &&
         n->else_node->var_id == -1 && n->else_link_type == -1;
}
inline bool is_const(const bdd& f) { return f.node() && f.node()->var_id == -1; }
}  // namespace

int quenda_manager::Bdd_is_var(const bdd& f) {
  return is_var_node(f.node()) && f.link_type() == 1 ? 1 : 0;
}

int quenda_manager::Bdd_is_negvar(const bdd& f) {
  return is_var_node(f.node()) && f.link_type() == -1 ? 1 : 0;
}

int quenda_manager::Bdd_is_tautology(const bdd& f) { return is_const(f) ? 1 : 0; }

int quenda_manager::Bdd_is_tautology(const bdd& f, int value) {
  return value != 0 ? Bdd_is_one_tautologic(f) : Bdd_is_zero_tautologic(f);
}

int quenda_manager::Bdd_is_one_tautologic(const bdd& f) {
  return is_const(f) && f.link_type() == 1 ? 1 : 0;
}

int quenda_manager::Bdd_is_zero_tautologic(const bdd& f) {
  return is_const(f) && f.link_type() == -1 ? 1 : 0;
}

// Goes down one path: at every node one child must be constant 0 while the other carries on the
// cube, and a gathers the links on the way. For x or y, the then child is 1 and the else child is
// y, neither constant 0, so the answer is 0.
int quenda_manager::Bdd_is_cube(const bdd& f) {
  const bdd_node* n = f.node();
  int a = f.link_type();
  for (;;) {
    if (!n) return 0;
    // Both constants count as cubes when passed in, so callers for which they differ have to test
    // for them.
    if (n->var_id == -1) return 1;
    // then child is constant 0
    if (n->then_node->var_id == -1 && a == -1) {
      a *= n->else_link_type;
      n = n->else_node;
    } else if (n->else_node->var_id == -1 && a * n->else_link_type == -1) {
      n = n->then_node;
    } else {
      return 0;
    }
  }
}

// ---------------------------------------------------------------- literal arrays

void quenda_manager::impl::cube_to_literals(int link, bdd_node* node, int* literals, std::vector<long>* written) {
  // Entries of variables outside the cube are left as they were, so the caller fills the array
  // beforehand. written collects the indexes that were set, which lets a caller restore just those
  // entries.
  auto set = [&](long idx, int value) {
    literals[idx] = value;
    if (written != nullptr) written->push_back(idx);
  };
  if (!node) {
    std::cerr << kLiteralsNull << std::endl;
    return;
  }
  // Constant 1 ends the process, while constant 0 leaves the array untouched.
  if (node->var_id == -1) {
    if (link == 1) {
      std::cerr << kLiteralsOne << std::endl << kLiteralsOneDetail << std::endl;
      bdd_fatal();
    }
    return;
  }
  int a = link;
  for (;;) {
    long idx = index_of(node);
    bool then_term = node->then_node->var_id == -1;
    bool else_term = node->else_node->var_id == -1;
    // The last literal on the path: a variable node under link 1 is the variable, under -1 its
    // complement.
    if (then_term && else_term) {
      set(idx, a == 1 ? 1 : 0);
      return;
    }
    // For (not x and y), the top node is reached with a = -1 and its then child is terminal, so x
    // gets 0. The else link -1 turns a into +1, and y gets 1.
    if (then_term) {
      if (a != -1) std::cerr << kNotCube1 << std::endl;
      set(idx, 0);
      a *= node->else_link_type;
      node = node->else_node;
    } else {
      if (!else_term)
        std::cerr << kNotCube2 << std::endl;
      else if (a * node->else_link_type != -1)
        std::cerr << kNotCube3 << std::endl;
      set(idx, 1);
      node = node->then_node;
    }
  }
}

void quenda_manager::Bdd_to_literals(const bdd& f, int* literals) {
  impl_->Bdd_node_to_literals(f.link_type(), f.node(), literals);
}

// literals has one entry per index: 1 takes the variable, 0 its complement, and any other value
// leaves it out. With every variable left out the result is constant 1.
bdd quenda_manager::Literals_to_bdd(const int* literals) {
  impl& s = *impl_;
  bdd result = Bdd_one();
  for (long i = 0; i < s.var_count; ++i) {
    if (literals[i] == 0)
      result = Bdd_and(result, bdd(this, -1, s.var_nodes[s.id_of_index[i]]));
    else if (literals[i] == 1)
      result = Bdd_and(result, bdd(this, 1, s.var_nodes[s.id_of_index[i]]));
  }
  return result;
}

// Searches for a path to 1, trying the then side first, with link holding the complements gathered
// so far. For the complement of a variable, the then side ends at -1 and fails, the entry changes
// to 0, and the else side ends at -1 * -1 = 1. Entries of variables the path skips are not
// written.
int quenda_manager::impl::Bdd_OneSat(bdd_node* node, int link, int* literals) {
  if (!node) {
    std::cerr << kOneSatNull << std::endl;
    bdd_fatal();
  }
  if (node->var_id == -1) return link == 1 ? 1 : 0;
  long idx = index_of(node);
  literals[idx] = 1;
  if (Bdd_OneSat(node->then_node, link, literals)) return 1;
  literals[idx] = 0;
  return Bdd_OneSat(node->else_node, link * node->else_link_type, literals);
}

// The value 2 marks a variable as free, so the cube returned has only the variables on the path
// found. f must not be constant 0, which Bdd_reduce tests before each call.
bdd quenda_manager::Bdd_satisfy(const bdd& f) {
  impl& s = *impl_;
  std::vector<int> lits(s.var_count > 0 ? s.var_count : 1, 2);
  s.Bdd_OneSat(f.node(), f.link_type(), lits.data());
  return Literals_to_bdd(lits.data());
}

// ---------------------------------------------------------------- copying

// Node for node: each node is found or created from the copies of its
// children with its own else link, as the canonical form requires of a
// target whose order agrees with the source's.
bdd Bdd_isomorphe(quenda_manager* to, quenda_manager* from, const bdd& f) {
  if (!f.node()) return bdd();
  quenda_manager::impl& target = to->internals();
  // Each manager has its own terminal, so a constant keeps its link but takes the target's node.
  if (!from || f.node()->var_id == -1) return bdd(to, f.link_type(), target.one_node);
  if (to == from) return f;  // rebuilding in the own store finds every node again
  auto rebuild = [&target](long index, const bdd& high, const bdd& low) {
    // Checked before the index is used in the target's id_of_index, which describes only the
    // target's own variables.
    if (index >= target.var_count) {
      std::cerr << kIsomorpheIndex << index << std::endl;
      bdd_fatal();
    }
    int out = 1;
    // The children are already copies in the target. A complement on the then side comes back
    // through out, so the handle made from it stands for the same function.
    bdd_node* r = target.Find_or_create_bdd_node(index, high.link_type(), low.link_type(), high.node(),
                                                 low.node(), out);
    return bdd(&target.m, out, r);
  };
  bdd_copy_walk walk(from, to, nullptr, bdd_copy_walk::links::kept_on_top, rebuild);
  return walk.copy(f);
}
