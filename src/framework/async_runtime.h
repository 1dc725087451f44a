#pragma once
// The asynchronous runtime: a few worker threads for short tasks and a
// growing pool for tasks that block. Tasks are started and never waited for.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace trevani::fw {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads);
  void push(std::function<void()> task);

 private:
  // Owned jointly by the pool and its threads: a thread may still wait on it
  // after the pool itself is gone.
  struct Shared {
    std::mutex lock;  // guards the queue and the counts
    std::condition_variable ready;
    std::deque<std::function<void()>> queue;
    std::size_t threads = 0;
    std::size_t waiting = 0;  // threads waiting for a task
    std::size_t claimed = 0;  // wake-ups given to waiting threads, not yet taken
    std::size_t max_threads = 0;
  };
  static void work(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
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
