#pragma once
// The gateway lives exactly as long as the application that started it.

#include "framework/app.h"
#include "platform/process.h"

namespace trevani {

/// The run-event handler: at exit, ends the gateway of a start cut short, then
/// takes the gateway from Core, ends it and waits.
void handle_run_event(fw::AppHandle& app, const fw::RunEvent& event);

/// Terminates, then waits without a limit; both failures are ignored.
void kill_and_wait(platform::ChildProcess& child);

}  // namespace trevani
