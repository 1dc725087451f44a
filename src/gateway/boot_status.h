#pragma once
// The boot window's status line: installation progress shown in the boot
// page's `status` element.

#include <string>
#include <string_view>

#include "framework/app.h"

namespace trevani {

/// Posts show_boot_status with the text to the event-loop thread and returns
/// at once; a post that fails (the loop has ended) is dropped. Any thread.
void set_boot_status(const fw::AppHandle& app, std::string text);

/// Writes the text into the boot window "setup"; nothing when it is gone.
/// On the event-loop thread.
void show_boot_status(const fw::AppHandle& app, const std::string& text);

/// The script that sets the boot page's `status` element to the text.
std::string boot_status_script(std::string_view text);

}  // namespace trevani
