#include "ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <utility>

namespace z4 {
namespace {

// Jobs that take their time in no order still commit in the order given,
// with no more held at a time than the window, and with no workers at all.
TEST(OrderedWork, CommitsInTheOrderGivenWithinTheWindow) {
  for (const auto& [workers, window] :
       {std::pair<std::size_t, std::size_t>{0, 3}, {1, 3}, {4, 3}, {4, 1}, {3, 16}}) {
    std::atomic<int> held{0};
    std::atomic<int> mostHeld{0};
    std::vector<int> committed;
    {
      OrderedWork<int, std::string> work(
          workers, window,
          [&](int& job) {
            const int now = ++held;
            for (int seen = mostHeld; now > seen && !mostHeld.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 300));
            return std::to_string(job);
          },
          [&](std::string& result) {
            committed.push_back(std::stoi(result));
            --held;
          });
      for (int job = 0; job < 200; ++job) work.submit(job);
      work.finish();
    }
    ASSERT_EQ(committed.size(), 200u) << workers << " " << window;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(committed[static_cast<std::size_t>(i)], i) << workers;
    EXPECT_LE(static_cast<std::size_t>(mostHeld.load()), workers == 0 ? 1 : window) << workers;
  }
}

}  // namespace
}  // namespace z4
