#include "shell/port_guard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "base/text.h"
#include "framework/backend.h"
#include "gateway/boot_log.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "shell/error_reporting.h"

namespace trevani {
namespace {

constexpr const char* port_variable = "TREVANI_GATEWAY_PORT";
constexpr std::string_view force_close_label = "强制关闭";
constexpr std::string_view leave_label = "退出";
constexpr std::string_view dialog_title = "澄屿";
constexpr auto pause_after_force_close = std::chrono::milliseconds(300);
constexpr std::uint32_t lowest_pid_ended = 2;
constexpr auto killed_processes_limit = std::chrono::seconds(5);

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

std::string port_text(std::uint16_t port) { return std::to_string(port); }

// The direct parent of pid when `ps` names one that could ever be ended.
std::optional<std::uint32_t> parent_of(std::uint32_t pid) {
  auto done = platform::run_captured(platform::tool_command("ps", {"-p", std::to_string(pid), "-o", "ppid="}));
  if (!done || !done->succeeded()) return std::nullopt;
  std::string text = utf8_lossy(done->out);
  auto parent = parse_u32(trim_unicode_whitespace(text));
  if (!parent || *parent < lowest_pid_ended) return std::nullopt;
  return parent;
}

std::string dialog_text(std::uint16_t port, const std::vector<PortHolder>& holders) {
  if (holders.empty()) return format_text("端口 {} 已被占用", {port_text(port)});
  std::string lines;
  for (const auto& line : format_port_holders(holders)) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  return format_text("端口 {} 已被占用：\n{}", {port_text(port), lines});
}

fw::MessageDialog port_dialog(std::uint16_t port, const std::vector<PortHolder>& holders) {
  return {.title = std::string(dialog_title),
          .text = dialog_text(port, holders),
          .level = fw::MessageLevel::warning,
          .ok_label = std::string(force_close_label),
          .cancel_label = std::string(leave_label),
          .owner = std::nullopt};
}

}  // namespace

std::uint16_t read_gateway_port() {
  const char* value = std::getenv(port_variable);
  if (!value || !is_valid_utf8(value)) return default_gateway_port;
  return parse_u16(value).value_or(default_gateway_port);
}

std::vector<PortHolder> list_port_holders(std::uint16_t port) {
  auto done = platform::run_captured(
      platform::tool_command("lsof", {"-nP", "-iTCP:" + port_text(port), "-sTCP:LISTEN", "-t"}));
  if (!done || !done->succeeded()) return {};
  std::string text = utf8_lossy(done->out);
  std::vector<PortHolder> holders;
  for (std::string_view piece : split_unicode_whitespace(text)) {
    auto pid = parse_u32(piece);
    if (!pid || *pid == 0 || *pid == own_pid()) continue;
    holders.push_back({*pid, process_args(*pid)});
  }
  return holders;
}

std::vector<std::uint32_t> force_close_port_holders(const std::vector<PortHolder>& holders) {
  std::vector<std::uint32_t> doomed;
  for (const auto& holder : holders) doomed.push_back(holder.pid);
  for (const auto& holder : holders) {
    auto parent = parent_of(holder.pid);
    if (parent && is_own_process(*parent, process_args(*parent))) doomed.push_back(*parent);
  }
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  std::vector<std::uint32_t> signalled;
  for (std::uint32_t pid : doomed) {
    if (pid < lowest_pid_ended || pid == own_pid()) continue;
    auto done = platform::run_captured(platform::tool_command("kill", {"-9", std::to_string(pid)}));
    if (done && done->succeeded()) signalled.push_back(pid);
  }
  return signalled;
}

void wait_until_ended(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::uint32_t pid : pids) {
    while (!platform::process_has_ended(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PortGuardServices::PortGuardServices()
    : probe(platform::probe_loopback_port),
      show_dialog([](const fw::MessageDialog& d) { return fw::backend().show_message(d); }),
      report_error([](std::string_view message) { trevani::report_error(message); }),
      exit([](int code) { std::exit(code); }),
      sleep([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }),
      wait_ended([](const std::vector<std::uint32_t>& pids) {
        wait_until_ended(pids, killed_processes_limit);
      }) {}

void guard_gateway_port(const PortGuardServices& services) {
  const std::uint16_t port = read_gateway_port();
  write_boot_log(format_text("检查端口 {}", {port_text(port)}));
  for (;;) {
    platform::PortProbe probe = services.probe(port);
    if (probe.state == platform::PortState::free) {
      write_boot_log(format_text("端口 {} 可用", {port_text(port)}));
      return;
    }
    if (probe.state == platform::PortState::failed) {
      services.report_error(
          format_text("端口 {} 无法监听：{}", {port_text(port), probe.error}));
      services.exit(1);
      return;
    }
    write_boot_log(format_text("端口 {} 已被占用", {port_text(port)}));
    std::vector<PortHolder> holders = list_port_holders(port);
    fw::DialogAnswer answer = services.show_dialog(port_dialog(port, holders));
    if (answer.button != force_close_label) {
      services.exit(0);
      return;
    }
    // Another copy of this program must be gone, not only signalled, before
    // the start goes on: else the single-instance hand-over could still
    // reach it.
    services.wait_ended(force_close_port_holders(holders));
    if (!holders.empty()) services.sleep(pause_after_force_close);
  }
}

}  // namespace trevani
