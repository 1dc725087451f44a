#pragma once
// The asynchronous runtime: a few worker threads for short tasks and a
// growing pool for tasks that block. Tasks are started and never waited for.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace trevani::fw {

class TaskPool {
 public:
  TaskPool(std::size_t max_threads) : max_threads_(max_threads) {}
  void push(std::function<void()> task);

 private:
  void work();
  std::mutex lock_;  // guards the queue and the counts
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
};

class AsyncRuntime {
 public:
  /// A task on the worker threads.
  void spawn(std::function<void()> task) { workers_.push(std::move(task)); }
  /// A task that may block for long, on the blocking pool.
  void spawn_blocking(std::function<void()> task) { blocking_.push(std::move(task)); }

 private:
  TaskPool workers_{4};
  TaskPool blocking_{512};
};

}  // namespace trevani::fw
