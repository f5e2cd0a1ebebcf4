// The chain of refusals in the external pass of z4calc -a: a class refused
// there ships as it was, so no class may call into it at its new addresses.
// Each class whose calls or spawns took a value from a refused class's
// listing is refused in turn, and so on, until no class is left that calls
// into a refused one.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace z4calc {

class CallerRefusals {
 public:
  // `caller` was resolved with values from the listings of `callees`.
  void resolvedWith(std::int32_t caller, const std::vector<std::int32_t>& callees);

  // A class refused, and the class it calls into that made it so.
  struct Refusal {
    std::int32_t caller = 0;
    std::int32_t callee = 0;
  };

  // Refuses `refusedClass`; returns the classes that are refused because
  // of it, each once, in the order the run reports them: the callers of the
  // most recently refused class first.
  std::vector<Refusal> refuse(std::int32_t refusedClass);

 private:
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> callersOf_;
  std::set<std::int32_t> refused_;
};

}  // namespace z4calc
