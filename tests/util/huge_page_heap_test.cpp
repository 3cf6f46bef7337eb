// The heap's growth at start: taken at once, advised for huge pages, and
// used by the blocks allocated afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/huge_page_heap.h"

// GCC names the sanitizers with macros, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVEX_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVEX_UNDER_SANITIZER 1
#endif
#endif

namespace {

// The VmFlags of the mapping that holds address, empty when none does.
std::string vm_flags_at(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= address && address < to;
      continue;
    }
    if (inside && line.compare(0, 8, "VmFlags:") == 0) return line;
  }
  return "";
}

TEST(HugePageHeap, GrowsOnceAdvisedAndServesTheNextBlocks) {
#ifdef NORVEX_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizers' allocator keeps no such heap";
#endif
  const std::size_t bytes = std::size_t(64) << 20;
  const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(sbrk(0));
  use_huge_pages_for_heap(bytes);
  const std::uintptr_t high = reinterpret_cast<std::uintptr_t>(sbrk(0));
  ASSERT_GE(high - low, bytes);
  const std::uintptr_t huge = std::uintptr_t(2) << 20;
  const std::uintptr_t inner = ((low + huge - 1) & ~(huge - 1)) + huge;
  EXPECT_NE(vm_flags_at(inner).find(" hg"), std::string::npos) << vm_flags_at(inner);
  // Small blocks, once the free room below is used up, and blocks of a few
  // MiB (which had mappings of their own) come from the grown heap.
  std::vector<void*> blocks;
  for (int k = 0; k < 100000; ++k) blocks.push_back(std::malloc(40));
  blocks.push_back(std::malloc(std::size_t(4) << 20));
  int in_grown_heap = 0;
  for (void* b : blocks) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(b);
    EXPECT_LT(at, high) << std::hex << at;
    in_grown_heap += low <= at;
  }
  EXPECT_GT(in_grown_heap, 90000);
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(blocks.back()), low);
  for (void* b : blocks) std::free(b);
  // Freed memory stays with the heap.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), high);
}

}  // namespace
