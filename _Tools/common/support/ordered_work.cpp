/*
 * Counts the cores open to this process and derives from that how many worker threads to start.
 */
#include "support/ordered_work.h"

#include <algorithm>
#include <bitset>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace z4 {

std::size_t coresAllowed() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  const std::size_t cores = std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const std::size_t cores = static_cast<std::size_t>(CPU_COUNT(&set));
#else
  const std::size_t cores = std::thread::hardware_concurrency();
#endif
  return cores < 1 ? 1 : cores;
}

std::size_t workersFor(std::size_t cores, std::size_t most, std::size_t paysFrom) {
  // The floor of 2 holds even for a smaller paysFrom, as a single core leaves none beside the
  // caller's. With 4 cores, most 2 and paysFrom 2, min(3, 2) gives 2 workers.
  if (cores < std::max<std::size_t>(paysFrom, 2)) return 0;
  return std::min(cores - 1, most);
}

}  // namespace z4
