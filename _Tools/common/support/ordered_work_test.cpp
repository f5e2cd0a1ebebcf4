#include "support/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace z4 {
namespace {

// Jobs that take their time in no order still commit in the order given,
// with no more held at a time than the window, and with no workers at all.
TEST(OrderedWork, CommitsInTheOrderGivenWithinTheWindow) {
  for (const auto& [workers, window] :
       {std::pair<std::size_t, std::size_t>{0, 3}, {1, 3}, {2, 5}, {4, 3}, {4, 1}, {3, 16}}) {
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

// A job whose preparing throws, on a worker or not, throws to the caller in
// its turn: every job before it is committed, none after it.
TEST(OrderedWork, AnExceptionInAJobReachesTheCaller) {
  for (std::size_t workers = 0; workers <= 4; ++workers) {
    std::vector<int> committed;
    bool caught = false;
    try {
      OrderedWork<int, int> work(
          workers, 4,
          [](int& job) {
            if (job == 9) throw std::runtime_error("job 9");
            return job;
          },
          [&](int& result) { committed.push_back(result); });
      for (int job = 0; job < 40; ++job) work.submit(job);
      work.finish();
    } catch (const std::runtime_error& error) {
      caught = std::string(error.what()) == "job 9";
    }
    EXPECT_TRUE(caught) << workers;
    EXPECT_EQ(committed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << workers;
  }
}

// A job given to be taken in turn is prepared only once every job before
// it is committed, and the order holds around it.
TEST(OrderedWork, AJobInTurnWaitsForTheOnesBefore) {
  for (std::size_t workers = 0; workers <= 4; ++workers) {
    std::vector<int> committed;
    std::vector<int> preparedTooEarly;
    {
      OrderedWork<int, int> work(
          workers, 5,
          [&](int& job) {
            if (job % 7 == 3 && committed.size() != static_cast<std::size_t>(job)) {
              preparedTooEarly.push_back(job);
            }
            std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 200));
            return job;
          },
          [&](int& result) { committed.push_back(result); });
      for (int job = 0; job < 60; ++job) work.submit(job, job % 7 == 3);
      work.finish();
    }
    EXPECT_TRUE(preparedTooEarly.empty()) << workers;
    ASSERT_EQ(committed.size(), 60u) << workers;
    for (int i = 0; i < 60; ++i) EXPECT_EQ(committed[static_cast<std::size_t>(i)], i) << workers;
  }
}

#ifdef __linux__
// The worker count follows the cores the process may run on: one thread
// below the count where the run's threads pay, one worker on two cores,
// then a core left to the caller.
TEST(OrderedWork, WorkersFollowTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<int> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 4; ++cpu) {
    if (CPU_ISSET(cpu, &before)) cores.push_back(cpu);
  }
  if (cores.size() < 4) GTEST_SKIP() << "fewer than 4 cores to run on";
  for (const auto& [allowed, most, paysFrom, workers] :
       {std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>{1, 4, 2, 0},
        {1, 4, 1, 0},
        {2, 4, 2, 1},
        {2, 4, 3, 0},
        {4, 4, 3, 3},
        {4, 2, 2, 2}}) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (std::size_t i = 0; i < allowed; ++i) CPU_SET(cores[i], &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
    EXPECT_EQ(coresAllowed(), allowed);
    EXPECT_EQ(workerThreads(most, paysFrom), workers) << allowed << " cores, " << paysFrom;
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  }
}
#endif

}  // namespace
}  // namespace z4
