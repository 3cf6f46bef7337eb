/*
 * Counts the calling thread's affinity mask on Linux; when that yields nothing, takes the hardware
 * count, or 1 where that is unknown.
 */
#include "util/cores.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

unsigned usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}
