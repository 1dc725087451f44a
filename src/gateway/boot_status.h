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

/// Keeps the text as the latest status and writes it into the boot window
/// "setup"; nothing when it is gone. On the event-loop thread.
void show_boot_status(const fw::AppHandle& app, const std::string& text);

/// Writes the latest status again, if there is one: a status posted while the
/// boot page was still loading went to the document that the page replaced.
/// The boot window's page-load handler. On the event-loop thread.
void reshow_boot_status(const fw::AppHandle& app, fw::Window& window, fw::PageLoadEvent event);

/// The script that sets the boot page's `status` element to the text.
std::string boot_status_script(std::string_view text);

}  // namespace trevani
