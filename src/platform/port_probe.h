#pragma once
// Whether a loopback TCP port could be listened on right now. The test
// socket is closed at once; nobody is handed the port.

#include <cstdint>
#include <string>

namespace trevani::platform {

enum class PortState {
  free,
  in_use,  // EADDRINUSE: someone listens there
  failed,  // any other error; see PortProbe::error
};

struct PortProbe {
  PortState state = PortState::failed;
  /// The system's text for a failure; empty otherwise.
  std::string error;
};

/// Opens and closes a listener on 127.0.0.1:port. SO_REUSEADDR is set, as
/// servers set it, so connections left in TIME_WAIT do not count as taken;
/// a listening socket still does. Never SO_REUSEPORT. A port found taken is
/// looked at again a few times over about 40 ms: a listener that goes at
/// once (another copy's probe) does not count.
PortProbe probe_loopback_port(std::uint16_t port);

}  // namespace trevani::platform
