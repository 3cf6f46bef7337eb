#ifndef NORVEX_VERIFY_STEP_TEXT_MEMO_H
#define NORVEX_VERIFY_STEP_TEXT_MEMO_H

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "bdd/quenda_manager.h"

// The text of path steps, each function of one manager written as a sum of
// products of names ("a and not b or c") once while it is kept. Writing a
// function may create nodes; writing it again would only find them, so the
// memo saves time and nothing else as long as it is emptied whenever the
// manager frees nodes (its keys are node addresses, and it holds none): it
// empties itself when it sees that the manager did.
class step_text_memo {
 public:
  explicit step_text_memo(quenda_manager* m) : m_(m), freeing_count_(m->gc_calls()) {}

  // Appends "- " input "  ---> " outputs " ::" and a newline, the outputs
  // left out when constant 0.
  void append_step_line(const bdd& input, const bdd& output, std::string& text);
  // Forgets every text.
  void clear() { texts_.clear(); }

 private:
  struct key {
    const bdd_node* node;
    int link;
    bool operator==(const key& o) const { return node == o.node && link == o.link; }
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.node) * 2 + (k.link < 0 ? 1 : 0);
    }
  };

  const std::string& sum_of_products(const bdd& f);

  quenda_manager* m_;
  std::unordered_map<key, std::string, key_hash> texts_;
  int freeing_count_ = 0;  // the manager's count of freeing passes the texts are from
};

#endif
