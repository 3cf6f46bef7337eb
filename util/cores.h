#ifndef NORVEX_UTIL_CORES_H
#define NORVEX_UTIL_CORES_H

// The cores this process may run on: its affinity mask where the system
// has one (taskset, a cpuset), else every core the system has. Never 0.
unsigned usable_cores();

#endif
