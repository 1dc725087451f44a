#pragma once
// The main window "main" and the shared state it registers.

#include "base/result.h"
#include "framework/app.h"
#include "gateway/gateway_process.h"

namespace trevani {

/// Registers Core, installs the menu, reads the gateway's settings, builds
/// the main window and closes the boot window. On the event-loop thread.
Status open_main_window(const fw::AppHandle& app, GatewayReady ready);

}  // namespace trevani
