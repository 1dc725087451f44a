#include "framework/async_runtime.h"

#include <thread>

#include "base/panic.h"

namespace trevani::fw {

TaskPool::TaskPool(std::size_t max_threads) : shared_(std::make_shared<Shared>()) {
  shared_->max_threads = max_threads;
}

void TaskPool::push(std::function<void()> task) {
  std::unique_lock guard(shared_->lock);
  shared_->queue.push_back(std::move(task));
  // A woken thread stays counted as waiting until it runs again, so count
  // only the waiting threads that no earlier push has claimed yet.
  if (shared_->waiting > shared_->claimed) {
    ++shared_->claimed;
    shared_->ready.notify_one();
  } else if (shared_->threads < shared_->max_threads) {
    ++shared_->threads;
    std::thread(work, shared_).detach();
  }
}

void TaskPool::work(std::shared_ptr<Shared> shared) {
  std::unique_lock guard(shared->lock);
  while (true) {
    if (shared->queue.empty()) {
      ++shared->waiting;
      shared->ready.wait(guard, [&] { return shared->claimed > 0; });
      --shared->claimed;
      --shared->waiting;
      // A thread that came back from its task may have taken this one.
      if (shared->queue.empty()) continue;
    }
    auto task = std::move(shared->queue.front());
    shared->queue.pop_front();
    guard.unlock();
    run_catching_panic(task);
    guard.lock();
  }
}

}  // namespace trevani::fw
