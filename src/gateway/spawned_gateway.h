#pragma once
// The gateway this run has started, from its spawn until Core holds it. The
// exit step ends it from here, so a start cut short (a signal, the boot window
// closed) leaves no gateway behind; a start that failed lets it go running.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "framework/app.h"

namespace trevani {

class SpawnedGateway {
 public:
  /// Before the spawn. False once the exit step has run: start nothing then.
  bool begin_spawn();
  /// After the spawn, with its pid when it succeeded.
  void spawned(std::optional<pid_t> pid);
  /// Core holds the gateway now, or a failed start leaves it running.
  void let_go();
  /// The exit step: waits (a bounded time) for a spawn under way, ends and
  /// reaps the gateway held here, and refuses every later spawn.
  void end();

 private:
  struct Idle {};
  struct Spawning {};
  struct Ended {};
  using Phase = std::variant<Idle, Spawning, pid_t, Ended>;

  std::mutex lock_;  // guards phase_
  std::condition_variable changed_;
  Phase phase_;
};

/// How long the exit step waits for a spawn under way.
inline constexpr std::chrono::seconds spawn_wait_limit{5};

/// The application's one SpawnedGateway, registered on first use.
std::shared_ptr<SpawnedGateway> spawned_gateway(const fw::AppHandle& app);

}  // namespace trevani
