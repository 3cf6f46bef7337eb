#ifndef NORVEX_UTIL_INDEX_SET_H
#define NORVEX_UTIL_INDEX_SET_H

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

// A set of variable indexes as a sorted vector: what std::set<long> gave
// the equations (their dependances, the readers of a variable), at 8 bytes
// an element instead of a tree node of 48. Entries come mostly in
// increasing order, so that an insertion is mostly an append. Changing the
// set invalidates its iterators.
class index_set {
 public:
  using value_type = long;
  using size_type = std::size_t;
  using const_iterator = std::vector<long>::const_iterator;
  using iterator = const_iterator;

  index_set() = default;
  index_set(std::initializer_list<long> values) : values_(values) { normalise(); }
  template <class It>
  index_set(It first, It last) : values_(first, last) {
    normalise();
  }

  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }
  size_type size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  size_type count(long x) const { return std::binary_search(values_.begin(), values_.end(), x) ? 1 : 0; }
  const_iterator find(long x) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), x);
    return it != values_.end() && *it == x ? it : values_.end();
  }
  std::pair<const_iterator, bool> insert(long x) {
    // The allocator's smallest block holds three: most sets stay that small.
    if (values_.capacity() == 0) values_.reserve(3);
    if (values_.empty() || values_.back() < x) {
      values_.push_back(x);
      return {values_.end() - 1, true};
    }
    auto it = std::lower_bound(values_.begin(), values_.end(), x);
    if (it != values_.end() && *it == x) return {it, false};
    return {values_.insert(it, x), true};
  }
  size_type erase(long x) {
    auto it = std::lower_bound(values_.begin(), values_.end(), x);
    if (it == values_.end() || *it != x) return 0;
    values_.erase(it);
    return 1;
  }
  void clear() { values_.clear(); }
  // The storage, for whoever refills the set whole: it must leave it
  // sorted and without repeats.
  std::vector<long>& storage() { return values_; }

  friend bool operator==(const index_set& a, const index_set& b) { return a.values_ == b.values_; }
  friend bool operator!=(const index_set& a, const index_set& b) { return !(a == b); }
  friend bool operator==(const index_set& a, const std::set<long>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const std::set<long>& b, const index_set& a) { return a == b; }

 private:
  void normalise() {
    std::sort(values_.begin(), values_.end());
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
  }
  std::vector<long> values_;
};

#endif
