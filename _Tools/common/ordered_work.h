// Work whose pure part runs on other threads, while its effects keep the
// order in which it was given: each job is prepared on one of a few worker
// threads, and its result committed on one thread of its own, in the order
// of submission. With no workers, each job is prepared and committed at
// once, on the caller's thread.
//
// The batch runs use it so that the reading and the computing of one class
// overlap the writing of the ones before: their files are still written one
// after the other, in the order of the run.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace z4 {

// The classes a batch run holds at a time between their reading and their
// turn: enough that the workers never wait for room, few beside a run's
// memory.
inline constexpr std::size_t kClassesHeld = 16;

// The workers to give an OrderedWork on this machine: a few (at most
// `most`; each holds a class's working memory), leaving a core to the
// caller's thread; none on a machine of one core.
inline std::size_t workerThreads(std::size_t most = 4) {
  const std::size_t cores = std::thread::hardware_concurrency();
  return cores < 2 ? 0 : std::min(cores - 1, most);
}

template <typename Job, typename Result>
class OrderedWork {
 public:
  using Prepare = std::function<Result(Job&)>;
  using Commit = std::function<void(Result&)>;

  // At most `window` jobs are held at a time, prepared or not: a bound on
  // the memory they take.
  OrderedWork(std::size_t workers, std::size_t window, Prepare prepare, Commit commit)
      : window_(window < 1 ? 1 : window), prepare_(std::move(prepare)), commit_(std::move(commit)) {
    if (workers == 0) return;
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    threads_.emplace_back([this] { commitInOrder(); });
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;
  ~OrderedWork() { finish(); }

  // Hands a job on; waits while the window is full.
  void submit(Job job) {
    if (threads_.empty()) {
      Result result = prepare_(job);
      commit_(result);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    roomLeft_.wait(lock, [this] { return slots_.size() < window_; });
    slots_.push_back(std::make_unique<Slot>(std::move(job)));
    ++unprepared_;
    jobWaits_.notify_one();
  }

  // Waits until every job given is committed, and ends the threads.
  void finish() {
    if (threads_.empty()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    jobWaits_.notify_all();
    resultWaits_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  struct Slot {
    explicit Slot(Job&& j) : job(std::move(j)) {}
    Job job;
    bool taken = false;  // by a worker
    std::optional<Result> result;
  };

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      jobWaits_.wait(lock, [this] { return unprepared_ > 0 || closing_; });
      if (unprepared_ == 0) return;  // closing, with nothing left to prepare
      Slot* slot = nullptr;
      for (const std::unique_ptr<Slot>& s : slots_) {
        if (!s->taken) {
          slot = s.get();
          break;
        }
      }
      slot->taken = true;
      --unprepared_;
      lock.unlock();
      Result result = prepare_(slot->job);
      lock.lock();
      slot->result = std::move(result);
      // The committer waits for the oldest job alone.
      if (slot == slots_.front().get()) resultWaits_.notify_one();
    }
  }

  void commitInOrder() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      resultWaits_.wait(lock, [this] {
        return (!slots_.empty() && slots_.front()->result) || (closing_ && slots_.empty());
      });
      if (slots_.empty()) return;
      // The slot stays in place while it is committed: a worker may be
      // looking through the others.
      Slot& slot = *slots_.front();
      lock.unlock();
      commit_(*slot.result);
      lock.lock();
      slots_.pop_front();
      // The submitter is woken once half the window is free, so that it
      // hands on jobs in runs rather than one at each commit.
      if (slots_.size() <= window_ / 2) roomLeft_.notify_one();
    }
  }

  const std::size_t window_;
  Prepare prepare_;
  Commit commit_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable jobWaits_;
  std::condition_variable resultWaits_;
  std::condition_variable roomLeft_;
  std::deque<std::unique_ptr<Slot>> slots_;
  std::size_t unprepared_ = 0;
  bool closing_ = false;
};

}  // namespace z4
