// Work whose pure part may run on other threads, while its effects keep the
// order in which it was given: each job is prepared on one of a few worker
// threads, and its result committed on the caller's thread, in the order of
// submission, over a bounded queue of futures. With no workers, or for a job
// given to be taken in turn, the job is prepared and committed at once on
// the caller's thread, after every job before it.
//
// An exception thrown while a job is prepared reaches the caller when that
// job's turn comes, as it would on one thread; one thrown by a commit is
// the caller's own.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace z4 {

// The classes a batch run holds at a time between their reading and their
// turn: enough that the workers never wait for room, few beside a run's
// memory.
inline constexpr std::size_t kClassesHeld = 16;

// The cores this process may run on (its affinity mask); 1 when it cannot
// be told.
std::size_t coresAllowed();

// The workers to give an OrderedWork on `cores` cores: none below
// `paysFrom`, the count from which the run's threads were measured to make
// it faster (bench/run.sh under taskset), else a few (at most `most`; each
// holds a class's working memory), leaving a core to the caller's thread.
std::size_t workersFor(std::size_t cores, std::size_t most, std::size_t paysFrom);

// workersFor the cores this process may use.
inline std::size_t workerThreads(std::size_t most, std::size_t paysFrom) {
  return workersFor(coresAllowed(), most, paysFrom);
}

template <typename Job, typename Result>
class OrderedWork {
 public:
  using Prepare = std::function<Result(Job&)>;
  using Commit = std::function<void(Result&)>;

  // At most `window` jobs are held at a time, prepared or not: a bound on
  // the memory they take.
  OrderedWork(std::size_t workers, std::size_t window, Prepare prepare, Commit commit)
      : window_(std::max<std::size_t>(window, 1)),
        prepare_(std::move(prepare)),
        commit_(std::move(commit)) {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;
  // Jobs not committed by then (after an exception) are dropped.
  ~OrderedWork() { stop(); }

  // Hands a job on; commits the oldest while the window is full. A job
  // `inTurn` is prepared only once every earlier one is committed.
  void submit(Job job, bool inTurn = false) {
    if (threads_.empty() || inTurn) {
      commitAll();
      Result result = prepare_(job);
      commit_(result);
      return;
    }
    while (held_.size() >= window_) commitOldest();
    std::packaged_task<Result()> task(
        [this, job = std::move(job)]() mutable { return prepare_(job); });
    held_.push_back(task.get_future());
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(std::move(task));
    }
    jobWaits_.notify_one();
  }

  // Commits every job given, and ends the threads.
  void finish() {
    commitAll();
    stop();
  }

 private:
  void commitOldest() {
    std::future<Result> oldest = std::move(held_.front());
    held_.pop_front();
    Result result = oldest.get();  // a worker's exception is thrown here
    commit_(result);
  }

  void commitAll() {
    while (!held_.empty()) commitOldest();
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      jobWaits_.wait(lock, [this] { return !waiting_.empty() || closing_; });
      if (closing_) return;
      std::packaged_task<Result()> task = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      waiting_.clear();
    }
    jobWaits_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    held_.clear();
  }

  const std::size_t window_;
  Prepare prepare_;
  Commit commit_;
  std::vector<std::thread> threads_;
  std::deque<std::future<Result>> held_;  // the caller's alone
  std::mutex mutex_;
  std::condition_variable jobWaits_;
  std::deque<std::packaged_task<Result()>> waiting_;  // not taken by a worker yet
  bool closing_ = false;
};

}  // namespace z4
