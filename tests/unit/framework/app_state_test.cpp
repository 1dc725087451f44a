/*
 * Checks that an application keeps one shared value per type, whether state_on_first_use creates
 * it under competing threads or manage registered it earlier.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/app.h"
#include "support/fake_backend.h"

namespace trevani {
namespace {

struct Counter {
  int value = 0;
};

TEST(AppState, OnFirstUseEveryCallerGetsTheOneValueKept) {
  testing::FakeBackend::install();
  auto app = testing::make_fake_app();
  // Sized beforehand so that the slots never move; each thread writes its own slot and needs no
  // lock.
  std::vector<std::shared_ptr<Counter>> seen(8);
  std::vector<std::thread> callers;
  for (auto &slot : seen)
    callers.emplace_back(
        [&app, &slot] { slot = app.state_on_first_use<Counter>(); });
  for (auto &caller : callers)
    caller.join();
  // These are pointers: equality means the same object, not equal counts. Joining first makes the
  // writes visible here.
  for (const auto &value : seen)
    EXPECT_EQ(value, seen.front());
  EXPECT_EQ(app.try_state<Counter>(), seen.front());
}

TEST(AppState, OnFirstUseKeepsAValueRegisteredBefore) {
  testing::FakeBackend::install();
  auto app = testing::make_fake_app();
  auto registered = std::make_shared<Counter>(Counter{7});
  ASSERT_TRUE(app.manage(registered));
  EXPECT_EQ(app.state_on_first_use<Counter>(), registered);
}

} // namespace
} // namespace trevani
