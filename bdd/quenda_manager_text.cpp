// Implicants, sums of products, their text forms, and the diagnostic dumps
// of quenda_manager.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "bdd/bdd_messages.h"
#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"

namespace {

using namespace bdd_messages;

// Writes the caller's message and the offending function, then ends in bdd_fatal. It does not
// return, so code after a check that calls it can take the manager and the node as given.
[[noreturn]] void bad_manager(const char* head, const bdd& f) {
  std::cerr << head << std::endl << kBadManagerHead << f << kBadManagerTail << std::endl;
  bdd_fatal();
}

// True for the node of a bare variable: both children are the terminal and the else edge is
// complemented. The var_id test comes first so that the terminal's own child pointers are not
// followed.
inline bool is_inner_var_node(const bdd_node* n) {
  return n->var_id != -1 && n->then_node->var_id == -1 && n->else_node->var_id == -1 &&
         n->else_link_type == -1;
}

}  // namespace

// ---------------------------------------------------------------- implicants

bdd quenda_manager::Bdd_one_implicant(const bdd& f) {
  // Builds one product that implies f by following a single path down the graph, one literal per
  // level. Constants are answered before Bdd_if, so the recursive calls may be handed any child.
  impl& s = *impl_;
  if (f.manager_ref() != this || !f.node()) bad_manager(kImplicantBad, f);
  if (Bdd_is_zero_tautologic(f)) return Bdd_zero();
  if (Bdd_is_one_tautologic(f)) return Bdd_one();
  bdd x = Bdd_if(f);
  if (Bdd_is_var(f)) return x;
  if (Bdd_is_negvar(f)) return Bdd_not(x);
  bdd t = Bdd_then(f);
  bdd e = Bdd_else(f);
  // With a true then child, x alone implies f and the else side need not be looked at: for a or (b
  // and c) with a on top, the result is just a.
  if (Bdd_is_one_tautologic(t)) return x;
  if (Bdd_is_zero_tautologic(t)) {
    bdd rest = Bdd_one_implicant(e);
    return Bdd_and(Bdd_not(x), rest);
  }
  if (Bdd_is_one_tautologic(e)) return Bdd_not(x);
  if (Bdd_is_zero_tautologic(e)) {
    bdd rest = Bdd_one_implicant(t);
    return Bdd_and(x, rest);
  }
  // Here neither child is constant.
  if (s.node_support(e.node()).size() < s.node_support(t.node()).size()) {
    // Neither side is forced, so the one with fewer variables is followed, as its support bounds
    // the literals still to be added; a tie goes to the then side. Supports are taken from the
    // nodes because complementing changes no variable.
    bdd rest = Bdd_one_implicant(e);
    return Bdd_and(Bdd_not(x), rest);
  }
  bdd rest = Bdd_one_implicant(t);
  return Bdd_and(x, rest);
}

// ---------------------------------------------------------------- sums of products

void quenda_manager::Bdd_sop_0(const bdd& f, std::list<bdd>& list) {
  // A false f leaves the list empty, which Print_sop_to_String_pref_suff relies on to write "0".
  list.clear();
  if (Bdd_is_one_tautologic(f)) {
    list.push_back(f);
    return;
  }
  if (Bdd_is_zero_tautologic(f)) return;
  bdd rest = f;
  // Each product is removed from rest before the next is sought, so the products do not overlap.
  // This relies on Bdd_satisfy giving a non-false product that implies rest. For a or b, if the
  // first product is a, rest becomes (not a) and b.
  while (!Bdd_is_zero_tautologic(rest)) {
    bdd s = Bdd_satisfy(rest);
    rest = Bdd_and(rest, Bdd_not(s));
    list.push_back(s);
  }
}

void quenda_manager::Bdd_sop_1(const bdd& f, std::list<bdd>& list) {
  impl& s = *impl_;
  list.clear();
  if (Bdd_is_tautology(f)) {
    list.push_back(f);
    return;
  }
  std::list<bdd> paths;
  Bdd_sop_0(f, paths);
  std::vector<bdd> work;
  work.reserve(paths.size());
  // The variables of each path in index order, from its support rather
  // than from a flag per variable of the manager.
  std::vector<long> present;
  for (const bdd& p : paths) {
    present.clear();
    // Supports hold variable ids while Bdd_var_by_index takes a place in the order, so ids are
    // translated first and then sorted, as the two numberings can differ.
    for (long id : s.node_support(p.node())) present.push_back(s.index_of_id[static_cast<std::size_t>(id)]);
    std::sort(present.begin(), present.end());
    bdd q = p;
    for (long i : present) {
      // Drops one literal and keeps the wider product only if it still lies inside f: for a or b,
      // the path (not a) and b widens to b. One pass is enough, since a literal that could not be
      // dropped from q cannot be dropped from a wider q either.
      bdd d = Bdd_exist(q, Bdd_var_by_index(i));
      if (Bdd_is_one_tautologic(Bdd_reduce(f, d))) q = d;
    }
    work.push_back(q);
  }
  // Drops each product that the others make superfluous. The result depends on the order, and the
  // number of disjunctions grows with the square of the number of products.
  for (std::size_t j = 0; j < work.size(); ++j) {
    bdd others = Bdd_zero();
    for (std::size_t k = 0; k < work.size(); ++k)
      if (k != j) others = Bdd_or(others, work[k]);
    // The dropped product becomes false at once, so later tests no longer count on it. Of two
    // equal products, the first may go, but the second then stays.
    if (Bdd_equiv(others, f)) work[j] = Bdd_zero();
  }
  for (const bdd& q : work)
    if (!Bdd_is_zero_tautologic(q)) list.push_back(q);
}

// Codes other than 0 select the prime irredundant form.
void quenda_manager::Bdd_sop(const bdd& f, std::list<bdd>& list, int strategy) {
  // Checked here because neither worker checks the manager or the node itself.
  if (f.manager_ref() != this || !f.node()) bad_manager(kSopBad, f);
  if (strategy == 0)
    Bdd_sop_0(f, list);
  else
    Bdd_sop_1(f, list);
}

// ---------------------------------------------------------------- text forms

std::string quenda_manager::Print_product_to_String_pref_suff(const char* and_op,
                                                              const char* not_op,
                                                              const char* neg_close,
                                                              const bdd& f, const char* pref,
                                                              const char* suff) {
  impl& s = *impl_;
  // Constants have no literals, so the loop below would give an empty text for them.
  if (Bdd_is_zero_tautologic(f)) return "0";
  if (Bdd_is_one_tautologic(f)) return "1";
  // f must be a product. The literals live in the manager's shared array, so no other cube_scope
  // may be opened before this one ends.
  const cube_scope cube(s, f.link_type(), f.node());
  const int* lits = cube.literals();
  std::string out;
  bool first = true;
  for (long i : cube.present()) {
    if (!first) out += and_op;
    first = false;
    // The prefix and suffix go inside the negation: with "not(", ")", "<" and ">", an absent b is
    // written not(<b>).
    if (lits[i] == 0) out += not_op;
    out += pref;
    out += s.var_names[s.id_of_index[i]];
    out += suff;
    if (lits[i] == 0) out += neg_close;
  }
  return out;
}

std::string quenda_manager::Print_sop_to_String_pref_suff(const char* or_op, const char* and_op,
                                                          const char* not_op,
                                                          const char* neg_close, const bdd& f,
                                                          const char* pref, const char* suff,
                                                          int strategy) {
  std::list<bdd> cubes;
  Bdd_sop(f, cubes, strategy);
  if (cubes.empty()) return "0";
  std::string out;
  bool first = true;
  for (const bdd& c : cubes) {
    if (!first) out += or_op;
    first = false;
    out += Print_product_to_String_pref_suff(and_op, not_op, neg_close, c, pref, suff);
  }
  return out;
}

void quenda_manager::Print_sop(const char* or_op, const char* and_op, const char* not_op,
                               const char* neg_close, std::ostream& os, const bdd& f,
                               int strategy) {
  os << Print_sop_to_String_pref_suff(or_op, and_op, not_op, neg_close, f, "", "", strategy);
}

// ---------------------------------------------------------------- structure dumps

void quenda_manager::impl::Chars(char c, int count, std::ostream& os) {
  for (int i = 0; i < count; ++i) os << c;
}

void quenda_manager::Print_bdd_structure(std::ostream& os, const bdd& f) {
  impl& s = *impl_;
  // Marks are cleared again after the numbering because the printer reads a set mark as "already
  // printed". The printer leaves its own marks set, hence the clearing at the start.
  s.Bdd_clear_marks(f.node());
  s.Bdd_incremental_id(f.node(), 0);
  s.Bdd_clear_marks(f.node());
  if (f.link_type() == 1) {
    s.Print_bdd_structure_loc(os, 0, f.node());
  } else {
    os << "not(" << '\n';
    s.Print_bdd_structure_loc(os, 5, f.node());
    os << "   )" << '\n';
  }
}

void quenda_manager::impl::Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* node) {
  if (!node) return;
  Chars(' ', indent, os);
  // Only nodes expanded in full are marked, so the terminal and bare variables are written out at
  // each meeting, while a larger shared node is expanded once and then referred to by number.
  if (node->mark) {
    os << "already found node: " << printing_number(node) << '\n';
    return;
  }
  if (node->var_id == -1) {
    os << "1 (node: " << printing_number(node) << ",index: -1)" << '\n';
    return;
  }
  // Must follow the terminal test: a var_id of -1 is no valid position in these tables.
  long i = index_of_id[node->var_id];
  const std::string& name = var_names[node->var_id];
  if (is_inner_var_node(node)) {
    os << name << " (node: " << printing_number(node) << ",index: " << i << ")" << '\n';
    return;
  }
  node->mark = 1;
  os << "if " << name << " (node: " << printing_number(node) << ",index: " << i << ")" << '\n';
  // The then edge needs no link test: in the canonical form only else edges and the root's link
  // carry a complement.
  Print_bdd_structure_loc(os, indent + 2, node->then_node);
  Chars(' ', indent, os);
  os << "else (not " << name << ")" << '\n';
  if (node->else_link_type == 1) {
    Print_bdd_structure_loc(os, indent + 2, node->else_node);
  } else {
    Chars(' ', indent + 2, os);
    os << "not(" << '\n';
    Print_bdd_structure_loc(os, indent + 6, node->else_node);
    Chars(' ', indent + 2, os);
    os << "   )" << '\n';
  }
}

// Uses no marks and prints the lasting global_id, so Bdd_stats can call it on node after node
// without preparation. The price is that a shared node is expanded again on each path that reaches
// it.
void quenda_manager::impl::Print_bdd_global_structure_loc(std::ostream& os, int indent, bdd_node* node) {
  if (!node) return;
  Chars(' ', indent, os);
  if (node->var_id == -1) {
    os << "1 (node: " << node->global_id << ",index: -1)" << '\n';
    return;
  }
  long i = index_of_id[node->var_id];
  const std::string& name = var_names[node->var_id];
  if (is_inner_var_node(node)) {
    os << name << " (node: " << node->global_id << ",index: " << i << ")" << '\n';
    return;
  }
  os << "if " << name << " (node: " << node->global_id << ",index: " << i << ")" << '\n';
  Print_bdd_global_structure_loc(os, indent + 2, node->then_node);
  Chars(' ', indent, os);
  os << "else (not " << name << ")" << '\n';
  if (node->else_link_type == 1) {
    Print_bdd_global_structure_loc(os, indent + 2, node->else_node);
  } else {
    Chars(' ', indent + 2, os);
    os << "not(" << '\n';
    Print_bdd_global_structure_loc(os, indent + 6, node->else_node);
    Chars(' ', indent + 2, os);
    os << "   )" << '\n';
  }
}

void quenda_manager::Bdd_stats(std::ostream& os) {
  impl& s = *impl_;
  os << "BDD MANAGER statistics:" << '\n';
  os << "memory adress: " << static_cast<const void*>(this) << " Version: " << Bdd_version()
     << '\n';
  os << "bdd constant number: 1" << '\n';
  os << "-: 1 --> " << s.one_node->signature() << '\n';
  os << "bdd variables number: " << s.var_count << '\n';
  if (s.var_count > 0) {
    os << "Index (Id): name --> signature" << '\n';
    for (long i = 0; i < s.var_count; ++i) {
      long id = s.id_of_index[i];
      os << i << "(" << id << "): " << s.var_names[id] << " --> " << s.var_nodes[id]->signature()
         << '\n';
    }
  }
  os << '\n';
  os << "Map:" << '\n';
  os << "global id: sign = var_index then_node else_node else_link_type (refs number)" << '\n';
  // Keys are computed once each, not once per comparison.
  struct entry {
    std::int64_t key;
    long global_id;
    bdd_node* node;
  };
  std::vector<entry> entries;
  for (bdd_node* n : s.unique_map.nodes()) entries.push_back({n->signature(), n->global_id, n});
  // Equal signatures are ordered by global_id, so the listing does not depend on the order in
  // which the store yields its nodes.
  std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.global_id < b.global_id;
  });
  long useless = 0;
  long total_refs = 0;
  for (const entry& en : entries) {
    bdd_node* n = en.node;
    std::int64_t key = en.key;
    // Unpacks the signature: the variable index from bit 41 up, 20 bits each for the then and else
    // nodes, and bit 0 set for a plain else edge. A key of 3 << 41 | 5 << 21 | 7 << 1 prints as 3
    // 5 7 inverse.
    os << n->global_id << ": " << key << " = " << (key >> 41) << " " << ((key >> 21) % 1048576)
       << " " << ((key >> 1) % 1048576) << " " << ((key & 1) ? "normal" : "inverse") << " ("
       << n->refs << ")" << '\n';
    s.Print_bdd_global_structure_loc(os, 0, n);
    os << "-------------------------------------------" << '\n';
    // The terminal is left out of both the useless count and the reference total.
    if (n != s.one_node) {
      if (n->refs <= 0) ++useless;
      total_refs += n->refs;
    }
  }
  os << "Finaly:" << '\n';
  os << "Map Nodes number: " << entries.size() << " --> useless: " << useless << '\n';
  os << "Global references number: " << total_refs << '\n';
  os << "number of garbage collector calls: " << s.gc_calls << '\n';
  os << "----------------------------------------------" << '\n';
}
