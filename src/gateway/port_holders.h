#pragma once
// Who holds the gateway's port: each holder's command line and the label the
// port dialog shows for it, asked of `ps` and never failing toward the caller.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/own_process.h"

namespace trevani {

/// One process listening on the gateway's port.
struct PortHolder {
  std::uint32_t pid = 0;
  /// process_args of pid: its command line, or unknown_process.
  std::string command_line;
};

/// What every `ps` query falls back to.
inline constexpr std::string_view unknown_process = "未知进程";

/// The full command line (`ps -p <pid> -o args=`), trimmed; unknown_process
/// when `ps` is missing, fails or prints nothing.
std::string process_args(std::uint32_t pid);

/// "澄屿" for one of this program's own processes (is_own_process; no tool
/// run); otherwise the command name (`ps -p <pid> -o ucomm=`) or
/// unknown_process.
std::string process_label(std::uint32_t pid, std::string_view command_line);

/// One "<pid> <label>" line per holder, in order; repeats stay.
std::vector<std::string> format_port_holders(const std::vector<PortHolder>& holders);

}  // namespace trevani
