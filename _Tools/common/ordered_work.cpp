#include "ordered_work.h"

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

std::size_t workersFor(std::size_t cores, std::size_t most) {
  // Measured on the benchmark's game under taskset: on 2 cores one worker
  // made z4po export slower than one thread (0.16 s against 0.14 s) and
  // z4calc -a no faster (0.35 s against 0.34 s); on 3 cores every batch
  // run was faster (z4calc -a 0.26 s, z4po export 0.07 s).
  constexpr std::size_t kCoresWhereThreadsPay = 3;
  if (cores < kCoresWhereThreadsPay) return 0;
  return std::min(cores - 1, most);
}

}  // namespace z4
