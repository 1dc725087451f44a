#pragma once
// The gateway process: started under the private runtime with the per-run
// token, followed on two reader threads, and waited for until its ready line.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"
#include "gateway/gateway_output.h"
#include "gateway/spawned_gateway.h"
#include "platform/process.h"

namespace trevani {

/// A started gateway, handed to the main window.
struct GatewayReady {
  /// The running gateway; its pipes belong to the reader threads.
  platform::ChildProcess child;
  /// Standard-output lines after the ready line, in order.
  LineReceiver lines;
  /// 64 lowercase hexadecimal characters; never logged.
  std::string token;
  /// The rest of the ready line, exactly as written (may be empty).
  std::string base_url;
};

/// How long the gateway has, from "等待网关就绪", to print its ready line.
inline constexpr std::chrono::seconds gateway_ready_limit{30};
/// The gateway script, relative to the resource folder.
inline constexpr std::string_view gateway_script_in_resources = "gateway/main/cli.js";

/// Runtime check, token, gateway start and the readiness wait. The error
/// texts are the user's; a failed start leaves the gateway running.
Result<GatewayReady> boot_gateway(const fw::AppHandle& app);

/// What is started once the runtime, the token and the script are found.
struct GatewayLaunch {
  std::filesystem::path node_exe;
  std::filesystem::path script;
  std::string token;
};

/// "<node> --preserve-symlinks-main <script>" in the script's folder (when it
/// exists), with TREVANI_PACKAGED (unless set) and TREVANI_GATEWAY_TOKEN.
platform::Command gateway_command(const GatewayLaunch& launch);

/// Starts the gateway and waits at most ready_limit for its ready line. From
/// the spawn on, spawned holds it; a failed start lets it go running.
Result<GatewayReady> start_gateway(const GatewayLaunch& launch,
                                   std::chrono::steady_clock::duration ready_limit,
                                   SpawnedGateway& spawned);

/// Reads lines until the ready line (its rest comes back), a "trevani-error "
/// line (its rest is the error), the end of the stream or the deadline.
Result<std::string> wait_for_ready_line(LineReceiver& lines,
                                        std::chrono::steady_clock::time_point deadline);

/// The path without a Windows extended-length prefix ("\\?\UNC\x" becomes
/// "\\x", "\\?\x" becomes "x"); anything else unchanged.
std::string strip_verbatim_prefix(std::string_view path);

}  // namespace trevani
