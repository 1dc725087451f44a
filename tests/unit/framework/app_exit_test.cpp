/*
 * Queues main-thread tasks on a fake backend and checks whether they run once the application has
 * been asked to exit. Tasks wait until fake.drain(), which lets a test place the exit request
 * between queuing and running.
 */
#include <gtest/gtest.h>

#include "framework/app.h"
#include "support/fake_backend.h"

namespace trevani {
namespace {

using testing::FakeBackend;

// Once the exit is asked for, a task still queued (the main window's, say)
// must not run: the application is ending.
TEST(AppExit, TasksQueuedBeforeTheExitAreDroppedUnrun) {
  // Pairs a way of ending the application with the exit code it must leave: exit() passes its own
  // code on, while destroying the last window gives 0.
  struct Case {
    const char* how;
    std::function<void(fw::AppHandle&, FakeBackend&)> ask_exit;
    int code;
  } cases[] = {
      {"exit()", [](fw::AppHandle& app, FakeBackend&) { app.exit(3); }, 3},
      {"last window destroyed",
       [](fw::AppHandle&, FakeBackend& fake) { fake.window("setup")->emit(fw::WindowEventKind::destroyed); },
       0},
  };
  for (const auto& c : cases) {
    auto& fake = FakeBackend::install();
    auto app = testing::make_fake_app();
    fw::WindowConfig setup;
    setup.label = "setup";
    ASSERT_TRUE(app.build_window(setup));
    int ran = 0;
    ASSERT_TRUE(app.run_on_main_thread([&] { ++ran; }));
    c.ask_exit(app, fake);
    // A task handed over after the exit request is still accepted without an error, but it is
    // dropped like the earlier one.
    ASSERT_TRUE(app.run_on_main_thread([&] { ++ran; }));
    fake.drain();
    EXPECT_EQ(ran, 0) << c.how;
    EXPECT_EQ(fake.exit_code(), c.code) << c.how;
  }
}

// The counterpart: it proves that drain() does run tasks, without which a count of 0 above would
// mean nothing.
TEST(AppExit, TasksRunWhileNoExitIsAsked) {
  auto& fake = FakeBackend::install();
  auto app = testing::make_fake_app();
  int ran = 0;
  ASSERT_TRUE(app.run_on_main_thread([&] { ++ran; }));
  fake.drain();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(fake.exit_code());
}

}  // namespace
}  // namespace trevani
