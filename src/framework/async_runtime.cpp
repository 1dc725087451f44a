#include "framework/async_runtime.h"

#include <thread>

#include "base/panic.h"

namespace trevani::fw {

void TaskPool::push(std::function<void()> task) {
  std::unique_lock guard(lock_);
  queue_.push_back(std::move(task));
  if (idle_ == 0 && threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { work(); }).detach();
  } else {
    ready_.notify_one();
  }
}

void TaskPool::work() {
  std::unique_lock guard(lock_);
  while (true) {
    ++idle_;
    ready_.wait(guard, [this] { return !queue_.empty(); });
    --idle_;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    run_catching_panic(task);
    guard.lock();
  }
}

}  // namespace trevani::fw
