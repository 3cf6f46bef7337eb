/*
 * Gets zeroed, aligned memory by one of two routes and releases it by the same one: len_ stays 0
 * for calloc and holds the mapped length for mmap.
 */
#include "util/big_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

big_block::big_block(std::size_t bytes) {
  if (bytes < kHuge) {
    base_ = std::calloc(bytes + kLine, 1);
    if (!base_) throw std::bad_alloc();
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(base_);
    data_ = reinterpret_cast<void*>((p + kLine - 1) / kLine * kLine);
    return;
  }
  // 3 MiB rounds up to 4 and gets 2 more, 6 in all: moving data_ up to a 2 MiB boundary skips less
  // than 2 MiB, so the rounded size still fits.
  len_ = (bytes + kHuge - 1) / kHuge * kHuge + kHuge;
  base_ = mmap(nullptr, len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base_ == MAP_FAILED) {
    base_ = nullptr;
    throw std::bad_alloc();
  }
  std::uintptr_t p = reinterpret_cast<std::uintptr_t>(base_);
  p = (p + kHuge - 1) / kHuge * kHuge;
  data_ = reinterpret_cast<void*>(p);
#ifdef MADV_HUGEPAGE
  madvise(data_, len_ - kHuge, MADV_HUGEPAGE);
#endif
}

big_block::~big_block() {
  if (!base_) return;
  if (len_)
    munmap(base_, len_);
  else
    std::free(base_);
}
