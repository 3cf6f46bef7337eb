#ifndef NORVEX_BDD_BDD_IMPLICATION_H
#define NORVEX_BDD_BDD_IMPLICATION_H

#include <cstddef>
#include <functional>
#include <unordered_set>

#include "bdd/quenda_manager.h"

// Decides f => g for functions of one manager without creating any node,
// as the exploration asks this for every successor.
// When f is a product of literals the walk follows the one path of f and
// branches only on the variables of g that f leaves free; for other f it
// is still exact. Same answer as the manager's Bdd_imply.
class bdd_implication {
 public:
  explicit bdd_implication(quenda_manager* m) : m_(m) {}

  bool holds(const bdd& f, const bdd& g);

 private:
  struct key {
    const bdd_node* f;
    const bdd_node* g;
    int links;  // bit 0: f complemented, bit 1: g complemented
    bool operator==(const key& o) const { return f == o.f && g == o.g && links == o.links; }
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.f) * 31 + std::hash<const void*>()(k.g) * 7 +
             static_cast<std::size_t>(k.links);
    }
  };

  bool walk(int fl, const bdd_node* f, int gl, const bdd_node* g);

  quenda_manager* m_;
  // Pairs already proven during the current question.
  std::unordered_set<key, key_hash> proven_;
};

#endif
