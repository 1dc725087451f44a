/*
 * Polls a condition, with 5 ms sleeps between tries, until it holds or the time limit passes.
 */
#pragma once
// Bounded waiting for something another thread does.

#include <chrono>
#include <thread>

namespace trevani::testing {

template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last try after the deadline, so even a zero limit tests the condition once.
  return predicate();
}

}  // namespace trevani::testing
