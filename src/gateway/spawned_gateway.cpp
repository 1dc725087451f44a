#include "gateway/spawned_gateway.h"

#include <signal.h>
#include <sys/wait.h>

namespace trevani {
namespace {

// Nobody else reaps the gateway before Core holds it, so the pid is still its own.
void end_process(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

bool SpawnedGateway::begin_spawn() {
  std::lock_guard guard(lock_);
  if (std::holds_alternative<Ended>(phase_)) return false;
  phase_ = Spawning{};
  return true;
}

void SpawnedGateway::spawned(std::optional<pid_t> pid) {
  bool too_late = false;
  {
    std::lock_guard guard(lock_);
    too_late = std::holds_alternative<Ended>(phase_);
    if (!too_late) phase_ = pid ? Phase(*pid) : Phase(Idle{});
  }
  changed_.notify_all();
  // The exit step stopped waiting for this spawn: end its gateway here.
  if (too_late && pid) end_process(*pid);
}

void SpawnedGateway::let_go() {
  {
    std::lock_guard guard(lock_);
    if (!std::holds_alternative<Ended>(phase_)) phase_ = Idle{};
  }
  changed_.notify_all();
}

void SpawnedGateway::end() {
  std::optional<pid_t> pid;
  {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, spawn_wait_limit,
                      [this] { return !std::holds_alternative<Spawning>(phase_); });
    if (auto* held = std::get_if<pid_t>(&phase_)) pid = *held;
    phase_ = Ended{};
  }
  if (pid) end_process(*pid);
}

std::shared_ptr<SpawnedGateway> spawned_gateway(const fw::AppHandle& app) {
  return app.state_on_first_use<SpawnedGateway>();
}

}  // namespace trevani
