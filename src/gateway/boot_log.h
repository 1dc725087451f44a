#pragma once
// The boot log: one time-stamped line per start-up event, appended to
// <profile>/.trevani/logs/boot.log and echoed to standard error.

#include <string>
#include <string_view>

namespace trevani {

/// Never fails toward the caller; any thread, any time.
void write_boot_log(std::string_view text);

/// The log file's path, from USERPROFILE, else HOME, else "." (read on every call).
std::string boot_log_path();

/// "%Y-%m-%d %H:%M:%S" in local time, one space, the text.
std::string boot_log_line(std::string_view text);

}  // namespace trevani
