#include "gateway/port_holders.h"

#include "base/text.h"
#include "platform/process.h"

namespace trevani {
namespace {

constexpr std::string_view display_name = "澄屿";

// `ps -p <pid> -o <field>` with an empty header: the trimmed answer, or the
// fallback when there is none.
std::string ps_field(std::uint32_t pid, const char* field) {
  auto done = platform::run_captured(platform::tool_command("ps", {"-p", std::to_string(pid), "-o", field}));
  if (!done || !done->succeeded()) return std::string(unknown_process);
  std::string text = utf8_lossy(done->out);
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::string(unknown_process);
  return std::string(trimmed);
}

}  // namespace

std::string process_args(std::uint32_t pid) { return ps_field(pid, "args="); }

std::string process_label(std::uint32_t pid, std::string_view command_line) {
  if (is_own_process(pid, command_line)) return std::string(display_name);
  return ps_field(pid, "ucomm=");
}

std::vector<std::string> format_port_holders(const std::vector<PortHolder>& holders) {
  std::vector<std::string> lines;
  lines.reserve(holders.size());
  for (const auto& holder : holders) {
    lines.push_back(std::to_string(holder.pid) + " " +
                    process_label(holder.pid, holder.command_line));
  }
  return lines;
}

}  // namespace trevani
