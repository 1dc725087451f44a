#pragma once
// SIGTERM, SIGHUP and SIGINT (a session ending, a terminal closing) end the
// application the normal way, so that its exit step still ends the gateway.

#include <functional>

namespace trevani::fw::qt {

/// On the event-loop thread, before the loop runs; on_request runs there too.
void watch_termination_signals(std::function<void()> on_request);

}  // namespace trevani::fw::qt
