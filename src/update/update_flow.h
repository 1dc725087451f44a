#pragma once
// The self-update flow, once per run after the main window has opened: ask
// the update service, ask the user, show the update page, download, verify
// and install through the framework's updater, then restart.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "framework/app.h"
#include "framework/updater/updater.h"

namespace trevani {

/// The task open_main_window hands to the asynchronous runtime.
void update_task(fw::AppHandle app);

/// The flow. Errors leave it only from making the updater and checking.
Status run_update_check(const fw::AppHandle& app);
/// The same with the updater made from the given builder (the request
/// timeout is set here).
Status run_update_check(const fw::AppHandle& app, fw::UpdaterBuilder builder);

/// Asks the framework to restart the application; never returns.
[[noreturn]] void restart_after_update(const fw::AppHandle& app);

/// downloaded × 100 / size, the product saturating at the largest 64-bit value.
std::uint64_t download_percentage(std::uint64_t downloaded, std::uint64_t size);

/// "正在下载 {}%" when the size is given and not 0, else "正在下载".
std::string download_progress_text(std::uint64_t downloaded, std::optional<std::uint64_t> size);

}  // namespace trevani
