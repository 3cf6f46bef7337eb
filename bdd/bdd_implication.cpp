#include "bdd/bdd_implication.h"

#include "bdd/quenda_manager_internal.h"

namespace {

bool is_terminal(const bdd_node* n) { return n->var_id < 0; }

}  // namespace

bool bdd_implication::holds(const bdd& f, const bdd& g) {
  if (f.node() == nullptr || g.node() == nullptr) return m_->Bdd_imply(f, g) != 0;
  proven_.clear();
  return walk(f.link_type(), f.node(), g.link_type(), g.node());
}

bool bdd_implication::walk(int fl, const bdd_node* f, int gl, const bdd_node* g) {
  if (is_terminal(f) && fl < 0) return true;  // f = 0
  if (is_terminal(g) && gl > 0) return true;  // g = 1
  // Same node: f = g, or f = not g with f not 0.
  if (f == g) return fl == gl;
  if (is_terminal(f) || is_terminal(g)) return false;  // f = 1 or g = 0
  const key k{f, g, (fl < 0 ? 1 : 0) | (gl < 0 ? 2 : 0)};
  if (proven_.count(k) != 0) return true;

  const long fi = m_->internals().index_of_id[f->var_id];
  const long gi = m_->internals().index_of_id[g->var_id];
  const long top = fi < gi ? fi : gi;
  // Cofactors at the top variable. Then edges are never complemented; the
  // else edge's polarity multiplies the link.
  int f1l = fl, f0l = fl, g1l = gl, g0l = gl;
  const bdd_node *f1 = f, *f0 = f, *g1 = g, *g0 = g;
  if (fi == top) {
    f1 = f->then_node;
    f0 = f->else_node;
    f0l = fl * f->else_link_type;
  }
  if (gi == top) {
    g1 = g->then_node;
    g0 = g->else_node;
    g0l = gl * g->else_link_type;
  }
  if (!walk(f1l, f1, g1l, g1) || !walk(f0l, f0, g0l, g0)) return false;
  proven_.insert(k);
  return true;
}
