#include "caller_refusal.h"

#include <gtest/gtest.h>

namespace z4calc {
namespace {

using Refusals = std::vector<std::pair<std::int32_t, std::int32_t>>;

Refusals pairs(const std::vector<CallerRefusals::Refusal>& refusals) {
  Refusals out;
  for (const auto& r : refusals) out.emplace_back(r.caller, r.callee);
  return out;
}

// 3 and 4 call 2; 5 calls 3 and 4; 6 calls 5 and itself; 7 calls nobody
// refused; 8 calls 7.
CallerRefusals chain() {
  CallerRefusals refusals;
  refusals.resolvedWith(3, {2});
  refusals.resolvedWith(4, {2});
  refusals.resolvedWith(5, {3, 4});
  refusals.resolvedWith(6, {5, 6});
  refusals.resolvedWith(8, {7});
  return refusals;
}

TEST(CallerRefusals, RefusesEveryCallerToTheFixpointEachOnceLatestFirst) {
  CallerRefusals refusals = chain();
  // 4 is taken before 3: the callers of the class refused last go first.
  EXPECT_EQ(pairs(refusals.refuse(2)), (Refusals{{3, 2}, {4, 2}, {5, 4}, {6, 5}}));
  // Refused already: nobody new, and 8 only through 7.
  EXPECT_EQ(pairs(refusals.refuse(5)), Refusals{});
  EXPECT_EQ(pairs(refusals.refuse(7)), (Refusals{{8, 7}}));
}

TEST(CallerRefusals, AClassRefusedOnItsOwnIsNotRefusedAgainAsACaller) {
  CallerRefusals refusals = chain();
  EXPECT_EQ(pairs(refusals.refuse(4)), (Refusals{{5, 4}, {6, 5}}));
  EXPECT_EQ(pairs(refusals.refuse(2)), (Refusals{{3, 2}}));
}

TEST(CallerRefusals, ACycleOfCallersEnds) {
  CallerRefusals refusals;
  refusals.resolvedWith(3, {4});
  refusals.resolvedWith(4, {3});
  EXPECT_EQ(pairs(refusals.refuse(3)), (Refusals{{4, 3}}));
}

}  // namespace
}  // namespace z4calc
