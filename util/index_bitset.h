/*
 * Stores a set of non-negative indexes as bits, index i being bit i % 64 of word i / 64. insert
 * lengthens the word vector on demand and erase only clears bits, so the vector never shrinks.
 * Iteration rests on next_from, which skips empty words; begin and ++ both go through it. An
 * iterator holds just its set's address and a position, so the set must stay in place while it is
 * in use.
 */
#ifndef NORVEX_UTIL_INDEX_BITSET_H
#define NORVEX_UTIL_INDEX_BITSET_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

// A set of indexes from 0 on as one bit each, read in increasing order:
// constant-time entries in any order, where a sorted vector moves its tail
// and a tree allocates a node.
class index_bitset {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = long;
    using difference_type = std::ptrdiff_t;
    using pointer = const long*;
    using reference = long;

    const_iterator() = default;
    long operator*() const { return static_cast<long>(at_); }
    const_iterator& operator++() {
      // Searches the words afresh, so erasing the index the iterator stands on does not disturb
      // the step.
      at_ = owner_->next_from(at_ + 1);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    // Compares positions alone: both iterators must come from the same set.
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }
    bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

   private:
    friend class index_bitset;
    const_iterator(const index_bitset* owner, std::size_t at) : owner_(owner), at_(at) {}
    const index_bitset* owner_ = nullptr;
    std::size_t at_ = 0;  // an index in the set, or the end: words * 64
  };
  using iterator = const_iterator;
  using value_type = long;
  using size_type = std::size_t;

  const_iterator begin() const { return const_iterator(this, next_from(0)); }
  const_iterator end() const { return const_iterator(this, words_.size() * 64); }
  size_type size() const { return count_; }
  bool empty() const { return count_ == 0; }
  size_type count(long x) const {
    const std::size_t i = static_cast<std::size_t>(x);
    // The sign test comes first because a negative x turns into a huge i; an index past the last
    // word is simply absent.
    return x >= 0 && i / 64 < words_.size() && ((words_[i / 64] >> (i % 64)) & 1) != 0 ? 1 : 0;
  }
  // x must be 0 or more.
  void insert(long x) {
    const std::size_t i = static_cast<std::size_t>(x);
    // Inserting 130 needs word 2, hence 3 words, and moves end() to 192: an end() taken before
    // such growth no longer marks the end.
    if (i / 64 >= words_.size()) words_.resize(i / 64 + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (i % 64);
    if ((words_[i / 64] & bit) == 0) ++count_;
    words_[i / 64] |= bit;
  }
  size_type erase(long x) {
    if (count(x) == 0) return 0;
    const std::size_t i = static_cast<std::size_t>(x);
    words_[i / 64] &= ~(std::uint64_t(1) << (i % 64));
    --count_;
    return 1;
  }

  friend bool operator==(const index_bitset& a, const index_bitset& b) {
    if (a.count_ != b.count_) return false;
    auto i = a.begin();
    // Equal counts let b's end stop both walks. The words themselves are not compared, since erase
    // can leave zero words at the tail of one of two equal sets.
    for (auto j = b.begin(); j != b.end(); ++i, ++j)
      if (*i != *j) return false;
    return true;
  }
  friend bool operator!=(const index_bitset& a, const index_bitset& b) { return !(a == b); }
  friend bool operator==(const index_bitset& a, const std::set<long>& b) {
    if (a.count_ != b.size()) return false;
    auto i = a.begin();
    for (long x : b)
      if (*i++ != x) return false;
    return true;
  }
  friend bool operator==(const std::set<long>& b, const index_bitset& a) { return a == b; }

 private:
  // The first index of the set from i on, or the end.
  std::size_t next_from(std::size_t i) const {
    std::size_t w = i / 64;
    if (w >= words_.size()) return words_.size() * 64;
    // Masks off the bits below i. With {3, 70}, next_from(4) finds nothing left in word 0, then
    // bit 6 in word 1, and gives 64 + 6 = 70.
    std::uint64_t left = words_[w] & (~std::uint64_t(0) << (i % 64));
    while (left == 0) {
      if (++w == words_.size()) return words_.size() * 64;
      left = words_[w];
    }
    return w * 64 + static_cast<std::size_t>(__builtin_ctzll(left));
  }

  std::vector<std::uint64_t> words_;
  std::size_t count_ = 0;
};

#endif
