/*
 * Writes a path step as one line of text, taking each function's text from a cache that is checked
 * for staleness before every lookup.
 */
#include "verify/step_text_memo.h"

namespace {

// Separators of the path text: "a and not b or c".
const char kOr[] = " or ";
const char kAnd[] = " and ";
const char kNot[] = "not ";
const char kNegClose[] = "";
const char kEmpty[] = "";
// Prime irredundant products.
const int kStrategy = 1;

}  // namespace

const std::string& step_text_memo::sum_of_products(const bdd& f) {
  // Runs before the lookup, since a freed node's address may be reused by another function, which
  // would then get the old text. The count is stored before printing, so nodes freed while
  // printing empty the cache at the next call.
  if (freeing_count_ != m_->gc_calls()) {
    texts_.clear();
    freeing_count_ = m_->gc_calls();
  }
  const key k{f.node(), f.link_type()};
  auto found = texts_.find(k);
  if (found != texts_.end()) return found->second;
  return texts_
      .emplace(k, m_->Print_sop_to_String_pref_suff(kOr, kAnd, kNot, kNegClose, f, kEmpty, kEmpty,
                                                    kStrategy))
      .first->second;
}

void step_text_memo::append_step_line(const bdd& input, const bdd& output, std::string& text) {
  text += "- ";
  text += sum_of_products(input);
  text += "  ---> ";
  if (output != m_->Bdd_zero()) text += sum_of_products(output);
  text += " ::\n";
}
