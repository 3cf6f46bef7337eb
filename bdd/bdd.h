#ifndef NORVEX_BDD_BDD_H
#define NORVEX_BDD_BDD_H

#include <ostream>

#include "bdd/bdd_node.h"

class quenda_manager;

// Value handle of one boolean function: owning manager, link type (+1
// normal, -1 complemented, 0 only when empty) and node. While it holds a
// node it holds one reference on it. Two handles of one manager denote the
// same function exactly when they are equal.
class bdd {
 public:
  bdd() = default;
  bdd(quenda_manager* manager, int link_type, bdd_node* node);
  bdd(const bdd& other);
  bdd(bdd&& other) noexcept;
  bdd& operator=(const bdd& other);
  bdd& operator=(bdd&& other) noexcept;
  ~bdd();

  quenda_manager* manager_ref() const { return manager_; }
  int link_type() const { return link_type_; }
  bdd_node* node() const { return node_; }

  bool operator==(const bdd& other) const {
    return manager_ == other.manager_ && link_type_ == other.link_type_ &&
           node_ == other.node_;
  }
  bool operator!=(const bdd& other) const { return !(*this == other); }

 private:
  quenda_manager* manager_ = nullptr;
  int link_type_ = 0;
  bdd_node* node_ = nullptr;
};

// Handle text of error messages: manager address, link type, node address
// and, when there is a node, its signature. No newline.
std::ostream& operator<<(std::ostream& os, const bdd& f);

#endif
