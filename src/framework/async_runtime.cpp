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
  if (shared_->idle == 0 && shared_->threads < shared_->max_threads) {
    ++shared_->threads;
    std::thread(work, shared_).detach();
  } else {
    shared_->ready.notify_one();
  }
}

void TaskPool::work(std::shared_ptr<Shared> shared) {
  std::unique_lock guard(shared->lock);
  while (true) {
    ++shared->idle;
    shared->ready.wait(guard, [&] { return !shared->queue.empty(); });
    --shared->idle;
    auto task = std::move(shared->queue.front());
    shared->queue.pop_front();
    guard.unlock();
    run_catching_panic(task);
    guard.lock();
  }
}

}  // namespace trevani::fw
