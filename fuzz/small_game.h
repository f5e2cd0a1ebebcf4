// The game that fuzz_game and fuzz_batch run the tools over: three
// generated classes from 0100 on, in the scratch folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile_rules.h"

namespace z4fuzz {

inline constexpr int kClasses = 3;
inline constexpr int kFirstClass = 0x0100;
inline const std::vector<std::int32_t> kEveryClass{kFirstClass, kFirstClass + 1, kFirstClass + 2};

// The file of the k-th class with `suffix`: 0101.txt for 1 and ".txt".
inline std::string nameOf(int k, const char* suffix) { return classFile(kFirstClass + k, suffix); }

// A finding: what the oracle expected and did not get, and the end of the run.
inline void require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace z4fuzz
