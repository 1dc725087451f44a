#pragma once
// The boot window "setup": the first window, on the embedded boot page.

#include "base/result.h"
#include "framework/app.h"

namespace trevani {

/// The boot window's settings: those both windows share, and a page-load
/// handler that puts the latest status back into each newly loaded page.
fw::WindowConfig boot_window_config(const fw::AppHandle& app);

/// The set-up hook: opens the boot window and starts the boot worker.
Status on_setup(fw::AppHandle& app);

/// Asks the boot window to close; nothing when it is gone.
void close_boot_window(const fw::AppHandle& app);

}  // namespace trevani
