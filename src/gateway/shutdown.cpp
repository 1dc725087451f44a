#include "gateway/shutdown.h"

#include "gateway/spawned_gateway.h"
#include "shell/core.h"

namespace trevani {

void kill_and_wait(platform::ChildProcess& child) {
  (void)child.terminate();
  (void)child.wait();
}

void handle_run_event(fw::AppHandle& app, const fw::RunEvent& event) {
  if (event.kind != fw::RunEventKind::exit) return;
  // A gateway not yet in Core (the start cut short) ends here.
  spawned_gateway(app)->end();
  auto core = app.try_state<Core>();
  if (!core) return;
  // The lock stays held through the wait, so nobody sees a half-ended gateway.
  core->child.with([](std::optional<platform::ChildProcess>& child) {
    if (auto taken = std::exchange(child, std::nullopt)) kill_and_wait(*taken);
  });
}

}  // namespace trevani
