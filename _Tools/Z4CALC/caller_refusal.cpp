/*
 * Follows recorded calls backwards from a refused class, using a stack for the classes whose
 * callers are still to be visited.
 */
#include "caller_refusal.h"

namespace z4calc {

void CallerRefusals::resolvedWith(std::int32_t caller, const std::vector<std::int32_t>& callees) {
  for (const std::int32_t callee : callees) callersOf_[callee].push_back(caller);
}

std::vector<CallerRefusals::Refusal> CallerRefusals::refuse(std::int32_t refusedClass) {
  refused_.insert(refusedClass);
  std::vector<Refusal> refusals;
  std::vector<std::int32_t> pending{refusedClass};
  while (!pending.empty()) {
    const std::int32_t callee = pending.back();
    pending.pop_back();
    const auto callers = callersOf_.find(callee);
    if (callers == callersOf_.end()) continue;
    for (const std::int32_t caller : callers->second) {
      // A class already in refused_, even from an earlier call, is neither reported nor followed
      // again, which also ends cycles.
      if (!refused_.insert(caller).second) continue;
      refusals.push_back({caller, callee});
      pending.push_back(caller);
    }
  }
  return refusals;
}

}  // namespace z4calc
