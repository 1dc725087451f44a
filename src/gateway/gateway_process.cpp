#include "gateway/gateway_process.h"

#include <cstdlib>
#include <memory>
#include <thread>

#include "base/text.h"
#include "gateway/boot_log.h"
#include "gateway/node_runtime.h"
#include "gateway/spawned_gateway.h"
#include "gateway/token.h"

namespace trevani {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view ready_prefix = "trevani-ready ";
constexpr std::string_view error_prefix = "trevani-error ";
constexpr std::string_view exited_text = "网关进程已退出";
// After the standard output has ended, how long the standard-error reader
// may take to catch up with what the gateway wrote before it exited.
constexpr std::chrono::milliseconds stderr_catch_up{1000};
constexpr std::string_view ending_text = "the application is exiting";

std::string with_error_lines(std::string message, const ErrorLines& errors) {
  std::string lines = errors.joined();
  if (lines.empty()) return message;
  return message + "\n" + lines;
}

std::string_view rest_after(std::string_view line, std::string_view prefix) {
  return line.substr(prefix.size());
}

}  // namespace

std::string strip_verbatim_prefix(std::string_view path) {
  if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
  if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
  return std::string(path);
}

platform::Command gateway_command(const GatewayLaunch& launch) {
  platform::Command command;
  command.program = launch.node_exe.string();
  command.args = {"--preserve-symlinks-main", launch.script.string()};
  fs::path folder = launch.script.parent_path();
  std::error_code error;
  if (!folder.empty() && fs::is_directory(folder, error)) {
    write_boot_log("网关工作目录 " + folder.string());
    command.cwd = folder.string();
  }
  // A TREVANI_PACKAGED that is present, even empty, is passed on unchanged.
  if (!std::getenv("TREVANI_PACKAGED")) command.env.emplace_back("TREVANI_PACKAGED", "1");
  command.env.emplace_back("TREVANI_GATEWAY_TOKEN", launch.token);
  return command;
}

Result<std::string> wait_for_ready_line(LineReceiver& lines,
                                        std::chrono::steady_clock::time_point deadline) {
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) return fail("网关启动超时");
    auto received = lines.receive_until(deadline);
    if (received.outcome == LineReceiver::Outcome::timed_out) return fail("网关启动超时");
    if (received.outcome == LineReceiver::Outcome::closed) return fail(std::string(exited_text));
    const std::string& line = received.line;
    if (line.starts_with(ready_prefix)) {
      std::string base_url(rest_after(line, ready_prefix));
      write_boot_log("网关就绪 " + base_url);
      return base_url;
    }
    if (line.starts_with(error_prefix)) {
      std::string message(rest_after(line, error_prefix));
      write_boot_log("网关错误 " + message);
      return fail(message);
    }
    write_boot_log("网关 " + line);
  }
}

namespace {

// From the spawned child to its ready line.
Result<GatewayReady> follow_gateway(platform::ChildProcess child, const GatewayLaunch& launch,
                                    std::chrono::steady_clock::duration ready_limit) {
  platform::Fd out = child.take_stdout();
  if (!out.valid()) return fail("网关没有 stdout");
  platform::Fd err = child.take_stderr();
  if (!err.valid()) return fail("网关没有 stderr");

  auto errors = std::make_shared<ErrorLines>();
  std::thread(pump_gateway_stderr, std::move(err), errors).detach();
  auto channel = make_line_channel();
  std::thread(pump_gateway_stdout, std::move(out), std::move(channel.sender)).detach();

  write_boot_log("等待网关就绪");
  auto deadline = std::chrono::steady_clock::now() + ready_limit;
  auto base_url = wait_for_ready_line(channel.receiver, deadline);
  if (!base_url) {
    if (base_url.error() == exited_text) errors->wait_ended(stderr_catch_up);
    return fail(with_error_lines(base_url.error(), *errors));
  }
  return GatewayReady{std::move(child), std::move(channel.receiver), launch.token,
                      std::move(*base_url)};
}

}  // namespace

Result<GatewayReady> start_gateway(const GatewayLaunch& launch,
                                   std::chrono::steady_clock::duration ready_limit,
                                   SpawnedGateway& spawned) {
  write_boot_log(format_text("启动网关 {} {}", {launch.node_exe.string(), launch.script.string()}));
  if (!spawned.begin_spawn()) return fail("启动网关失败：" + std::string(ending_text));
  auto child = platform::spawn_with_pipes(gateway_command(launch));
  spawned.spawned(child ? std::optional(child->pid()) : std::nullopt);
  if (!child) return fail("启动网关失败：" + child.error());
  write_boot_log("网关进程 " + std::to_string(child->pid()));
  auto ready = follow_gateway(std::move(*child), launch, ready_limit);
  // A start that failed leaves its gateway running.
  if (!ready) spawned.let_go();
  return ready;
}

Result<GatewayReady> boot_gateway(const fw::AppHandle& app) {
  write_boot_log("开始初始化");
  if (auto runtime = ensure_node_runtime(app); !runtime) return fail(runtime.error());
  auto token = make_gateway_token();
  if (!token) return fail(token.error());

  auto dir = node_dir(app);
  if (!dir) return fail(dir.error());
  auto exe = installed_node_exe(*dir);
  if (!exe) return fail("找不到 Node：" + (*dir / "bin" / "node").string());

  auto resources = app.resource_dir();
  if (!resources) return fail(resources.error());
  fs::path script = fs::path(*resources) / gateway_script_in_resources;
  std::error_code error;
  if (!fs::is_regular_file(script, error)) return fail("找不到网关脚本：" + script.string());

  GatewayLaunch launch{strip_verbatim_prefix(exe->string()), strip_verbatim_prefix(script.string()),
                       std::move(*token)};
  return start_gateway(launch, gateway_ready_limit, *spawned_gateway(app));
}

}  // namespace trevani
