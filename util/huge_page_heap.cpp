#include "util/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

void use_huge_pages_for_heap(std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  // Blocks up to the allocator's largest threshold come from the heap
  // rather than from mappings of their own, and its free top is kept
  // rather than trimmed.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TRIM_THRESHOLD, INT_MAX) == 0) return;
  // The next growth of the heap takes bytes more than it needs, at once.
  if (mallopt(M_TOP_PAD, static_cast<int>(bytes < INT_MAX ? bytes : INT_MAX)) == 0) return;
  const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Larger than the free room at the top of the heap, so that the heap
  // grows; volatile, so that the compiler keeps this block nothing reads.
  void* volatile block = std::malloc(mallinfo2().keepcost + (std::size_t(1) << 20));
  const std::uintptr_t high = reinterpret_cast<std::uintptr_t>(sbrk(0));
  mallopt(M_TOP_PAD, 128 * 1024);
  std::free(block);
  const std::uintptr_t start = (low + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = high & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}
