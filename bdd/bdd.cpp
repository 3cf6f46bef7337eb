#include "bdd/bdd.h"

bdd::bdd(quenda_manager* manager, int link_type, bdd_node* node)
    : manager_(manager), link_type_(link_type), node_(node) {
  if (node_) ++node_->refs;
}

bdd::bdd(const bdd& other)
    : manager_(other.manager_), link_type_(other.link_type_), node_(other.node_) {
  if (node_) ++node_->refs;
}

// The moved-from handle gives its reference to this one: counts are as
// after a copy followed by the destruction of the source.
bdd::bdd(bdd&& other) noexcept
    : manager_(other.manager_), link_type_(other.link_type_), node_(other.node_) {
  other.manager_ = nullptr;
  other.link_type_ = 0;
  other.node_ = nullptr;
}

bdd& bdd::operator=(const bdd& other) {
  manager_ = other.manager_;
  link_type_ = other.link_type_;
  if (node_ != other.node_) {
    if (node_) --node_->refs;
    node_ = other.node_;
    if (node_) ++node_->refs;
  }
  return *this;
}

bdd& bdd::operator=(bdd&& other) noexcept {
  if (this == &other) return *this;
  manager_ = other.manager_;
  link_type_ = other.link_type_;
  if (node_ == other.node_) {
    // Same node: this handle keeps its own reference, the source's goes.
    if (other.node_) --other.node_->refs;
  } else {
    if (node_) --node_->refs;
    node_ = other.node_;
  }
  other.manager_ = nullptr;
  other.link_type_ = 0;
  other.node_ = nullptr;
  return *this;
}

bdd::~bdd() {
  if (node_) --node_->refs;
}

std::ostream& operator<<(std::ostream& os, const bdd& f) {
  os << "adr manager= " << static_cast<const void*>(f.manager_ref())
     << ", link type =" << f.link_type()
     << ", adr node= " << static_cast<const void*>(f.node()) << ", ";
  if (f.node()) os << "node signature: " << f.node()->signature();
  return os;
}
