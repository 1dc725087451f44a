#pragma once
// The gateway's later output lines: a few are requests to the shell.

#include <string>

#include "framework/app.h"
#include "gateway/gateway_output.h"

namespace trevani {

/// Takes lines until the channel closes; "trevani-refresh", "trevani-navigate "
/// and "trevani-pick-dir " act, every other line is dropped.
void dispatch_gateway_lines(LineReceiver lines, fw::AppHandle app);

/// What one line asks for.
struct ControlLine {
  enum class Kind { none, refresh, navigate, pick_dir } kind = Kind::none;
  std::string argument;  // navigate: untrimmed rest; pick_dir: trimmed id
};
ControlLine match_control_line(const std::string& line);

/// Body of one picker thread.
void pick_work_dir_thread(fw::AppHandle app, std::string request_id);

}  // namespace trevani
