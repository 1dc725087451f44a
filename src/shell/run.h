#pragma once
// The start-up sequence: from process start to the event loop.

namespace trevani {

/// Never returns: the process ends in the run loop, the port guard or a panic.
[[noreturn]] void run();

}  // namespace trevani
