#pragma once
// Start-up's check that the gateway's loopback port is free. While it is
// taken the user sees who holds it and may have them ended, or leave.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/dialog.h"
#include "gateway/port_holders.h"
#include "platform/port_probe.h"

namespace trevani {

inline constexpr std::uint16_t default_gateway_port = 8787;

/// TREVANI_GATEWAY_PORT as a whole decimal (one leading "+", digits only, no
/// blanks, 0 to 65535); default_gateway_port when unset, not UTF-8 or invalid.
std::uint16_t read_gateway_port();

/// The processes `lsof` says listen on the port, in its order, repeats kept;
/// 0, the own pid and anything not a number are skipped. Empty when `lsof`
/// is missing or fails.
std::vector<PortHolder> list_port_holders(std::uint16_t port);

/// `kill -9` for every holder and every direct parent that is one of this
/// program's own processes (is_own_process), each id once, ascending; never
/// ids below 2 or the own pid. Failures are ignored: the next bind attempt
/// decides. Returns the ids that `kill` says it signalled.
std::vector<std::uint32_t> force_close_port_holders(const std::vector<PortHolder>& holders);

/// Returns once every process has ended (process_has_ended), or at the limit.
void wait_until_ended(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds limit);

/// What the guard reaches outside itself besides the process tools; the
/// defaults are the real ones (tests substitute them).
struct PortGuardServices {
  std::function<platform::PortProbe(std::uint16_t)> probe;
  /// Blocks until answered; runs before the application exists.
  std::function<fw::DialogAnswer(const fw::MessageDialog&)> show_dialog;
  std::function<void(std::string_view)> report_error;
  /// Ends the process with the code.
  std::function<void(int)> exit;
  std::function<void(std::chrono::milliseconds)> sleep;
  /// Waits, bounded, until the force-closed processes have ended.
  std::function<void(const std::vector<std::uint32_t>&)> wait_ended;

  PortGuardServices();
};

/// Returns once the port can be bound on 127.0.0.1. Otherwise ends the
/// process through services.exit: 0 when the user leaves at the port dialog,
/// 1 after report_error for any bind error other than "in use".
void guard_gateway_port(const PortGuardServices& services = {});

}  // namespace trevani
