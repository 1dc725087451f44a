/*
 * Checks how the task pools share work among threads, directly through TaskPool and through the
 * worker and blocking sides of AsyncRuntime. Tasks note when they start and end, and comparing
 * those times shows whether two of them ran together or in turn.
 */
#include "framework/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/wait.h"

namespace trevani::fw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::eventually;

// When each of two tasks started and ended.
struct Span {
  // Zero means not yet reached, so a nonzero end also serves as the sign that the task is done.
  std::atomic<Clock::rep> start{0};
  std::atomic<Clock::rep> end{0};
};

// The task keeps a reference to the span, which must live until the task has ended.
std::function<void()> half_second_task(Span& span) {
  return [&span] {
    span.start = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_for(500ms);
    span.end = Clock::now().time_since_epoch().count();
  };
}

// A pool whose one thread has run a task and gone back to waiting: the next
// push finds it idle but not yet awake.
template <class Spawn>
void expect_back_to_back_tasks_overlap(Spawn spawn) {
  std::atomic<bool> warmed{false};
  spawn([&] { warmed = true; });
  ASSERT_TRUE(eventually([&] { return warmed.load(); }));
  // The flag is set inside the task, so the thread needs a moment more to go back to waiting.
  std::this_thread::sleep_for(100ms);

  Span first, second;
  spawn(half_second_task(first));
  spawn(half_second_task(second));
  ASSERT_TRUE(eventually([&] { return first.end && second.end; }));
  // Two spans overlap when each starts before the other ends, hence both comparisons.
  EXPECT_LT(second.start, first.end) << "the second task waited for the first";
  EXPECT_LT(first.start, second.end);
}

TEST(AsyncRuntime, TwoWorkerTasksPushedBackToBackRunTogether) {
  AsyncRuntime runtime;
  expect_back_to_back_tasks_overlap([&](std::function<void()> task) { runtime.spawn(std::move(task)); });
}

TEST(AsyncRuntime, TwoBlockingTasksPushedBackToBackRunTogether) {
  AsyncRuntime runtime;
  expect_back_to_back_tasks_overlap(
      [&](std::function<void()> task) { runtime.spawn_blocking(std::move(task)); });
}

TEST(TaskPool, TasksPastTheThreadLimitWaitForAFreeThread) {
  TaskPool pool(1);
  Span first, second;
  pool.push(half_second_task(first));
  pool.push(half_second_task(second));
  ASSERT_TRUE(eventually([&] { return first.end && second.end; }));
  // Equality is allowed because the clock may read the same value twice.
  EXPECT_GE(second.start, first.end);
}

TEST(TaskPool, ManyTasksFromManyThreadsAllRun) {
  TaskPool pool(4);
  std::atomic<int> done{0};
  std::vector<std::thread> pushers;
  for (int i = 0; i < 8; ++i)
    pushers.emplace_back([&] {
      // Eight threads push 100 tasks each, so a lost task leaves the count below 800.
      for (int j = 0; j < 100; ++j) pool.push([&] { ++done; });
    });
  for (auto& pusher : pushers) pusher.join();
  EXPECT_TRUE(eventually([&] { return done.load() == 800; })) << done.load();
}

}  // namespace
}  // namespace trevani::fw
