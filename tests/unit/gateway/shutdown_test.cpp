/*
 * Sends run events to the shutdown handler and checks what becomes of a real sleep process that
 * plays the gateway. The process is known either through the managed Core, which holds its handle,
 * or just by pid through spawned_gateway while it is still starting. The exit event must end and
 * reap it in both states, unless it was let go before.
 */
#include "gateway/shutdown.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "gateway/spawned_gateway.h"
#include "shell/core.h"
#include "support/fake_backend.h"

namespace trevani {
namespace {

using testing::FakeBackend;
using testing::make_fake_app;

// Sleeps for 30 seconds, so a child that is gone earlier was ended and did not run out.
platform::ChildProcess sleeper() {
  auto child = platform::spawn_with_pipes(platform::Command{.program = "/bin/sleep", .args = {"30"}});
  EXPECT_TRUE(child) << child.error();
  return std::move(*child);
}

// True while pid is a child of this process that has not been waited for.
bool unreaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

class Shutdown : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeBackend::install();
    app_.emplace(make_fake_app());
  }
  std::shared_ptr<Core> register_core(platform::ChildProcess child) {
    auto core = std::make_shared<Core>("http://127.0.0.1:1", std::string(64, 'd'), std::move(child));
    app_->manage(core);
    return core;
  }
  void send(fw::RunEventKind kind) { handle_run_event(*app_, fw::RunEvent{kind, std::nullopt, 0}); }

  std::optional<fw::AppHandle> app_;
};

TEST_F(Shutdown, ExitEndsTheGatewayAndWaitsForIt) {
  auto core = register_core(sleeper());
  // The pid is taken now because the exit handler empties this slot.
  pid_t pid = core->child.with([](auto& child) { return child->pid(); });
  send(fw::RunEventKind::exit_requested);
  send(fw::RunEventKind::ready);
  EXPECT_TRUE(unreaped(pid)) << "only the exit event ends the gateway";
  send(fw::RunEventKind::exit);
  EXPECT_FALSE(core->child.with([](auto& child) { return child.has_value(); }));
  // Signal 0 just asks whether the pid exists. A zombie still does, so -1 shows that the child was
  // also waited for.
  EXPECT_EQ(kill(pid, 0), -1) << "the gateway is ended and reaped before the handler returns";
  send(fw::RunEventKind::exit);  // a second exit finds nothing to end
}

TEST_F(Shutdown, AGatewayThatEndedByItselfPassesQuietly) {
  auto child = sleeper();
  pid_t pid = child.pid();
  // The child is not waited for here, so the handler may meet a process that is dead but not yet
  // reaped.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  auto core = register_core(std::move(child));
  send(fw::RunEventKind::exit);
  EXPECT_FALSE(core->child.with([](auto& child) { return child.has_value(); }));
  EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(Shutdown, ExitEndsAGatewayNotYetInCore) {
  auto child = sleeper();
  pid_t pid = child.pid();
  auto spawned = spawned_gateway(*app_);
  ASSERT_TRUE(spawned->begin_spawn());
  // No Core is registered in this test; the handler has just this pid to go by.
  spawned->spawned(pid);
  send(fw::RunEventKind::exit);
  EXPECT_EQ(kill(pid, 0), -1) << "ended and reaped at the exit event";
  EXPECT_FALSE(spawned_gateway(*app_)->begin_spawn()) << "nothing is started after the exit";
}

TEST_F(Shutdown, AGatewayLetGoIsNotEnded) {
  auto child = sleeper();
  auto spawned = spawned_gateway(*app_);
  ASSERT_TRUE(spawned->begin_spawn());
  spawned->spawned(child.pid());
  spawned->let_go();
  send(fw::RunEventKind::exit);
  // Still a running child, so the test has to end and reap it itself.
  EXPECT_TRUE(unreaped(child.pid()));
  (void)child.terminate();
  (void)child.wait();
}

TEST_F(Shutdown, WithoutCoreNothingHappens) {
  send(fw::RunEventKind::exit);
  EXPECT_FALSE(app_->try_state<Core>());
}

}  // namespace
}  // namespace trevani
