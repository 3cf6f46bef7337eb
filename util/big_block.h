#ifndef NORVEX_UTIL_BIG_BLOCK_H
#define NORVEX_UTIL_BIG_BLOCK_H

#include <cstddef>
#include <utility>

// Zeroed memory for the big tables and node chunks. Blocks of 2 MiB and
// more come from an anonymous mapping aligned on 2 MiB and advised for
// huge pages: the tables are read at random, and fewer pages mean fewer
// faults and TLB misses. Smaller blocks come from calloc, aligned on a
// cache line, so that the nodes, half a line each, never straddle two. Running
// out of memory throws std::bad_alloc.
class big_block {
 public:
  big_block() = default;
  explicit big_block(std::size_t bytes);
  big_block(const big_block&) = delete;
  big_block& operator=(const big_block&) = delete;
  big_block(big_block&& o) noexcept { swap(o); }
  big_block& operator=(big_block&& o) noexcept {
    big_block tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  ~big_block();
  void* data() const { return data_; }

 private:
  static constexpr std::size_t kHuge = std::size_t(2) << 20;
  static constexpr std::size_t kLine = 64;
  void swap(big_block& o) noexcept {
    std::swap(base_, o.base_);
    std::swap(data_, o.data_);
    std::swap(len_, o.len_);
  }
  void* base_ = nullptr;
  void* data_ = nullptr;
  std::size_t len_ = 0;
};

#endif
