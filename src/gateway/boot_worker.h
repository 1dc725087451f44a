#pragma once
// The boot worker: carries the application from the boot window to the main
// window, and the main-thread tasks it posts.

#include <string>

#include "base/result.h"
#include "framework/app.h"
#include "gateway/gateway_process.h"
#include "gateway/one_value_channel.h"

namespace trevani {

using OpenResultChannel = OneValueChannel<Status>;

/// Body of the boot worker thread (started once, detached, by on_setup).
void boot_worker(fw::AppHandle app);

/// Posts fail_boot_task with the message and returns at once; a post that
/// fails is dropped.
void post_fatal_error(const fw::AppHandle& app, std::string message);

/// Main-thread task: closes the boot window, reports the message and exits
/// the application with code 1.
void fail_boot_task(const fw::AppHandle& app, const std::string& message);

/// Main-thread task: opens the main window and sends its result back.
void open_main_window_task(const fw::AppHandle& app, GatewayReady ready,
                           OpenResultChannel::Sender sender);

}  // namespace trevani
