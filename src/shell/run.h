#pragma once
// The start-up sequence: from process start to the event loop.

#include <functional>
#include <string>

namespace trevani {

/// Starts the toolkit; when it cannot start, calls failed (which never returns)
/// with the toolkit's own error text.
using ToolkitStart = std::function<void(const std::function<void(const std::string&)>& failed)>;

/// Never returns: the process ends in the run loop, the port guard or a panic.
/// The toolkit is started once the start lines are written.
[[noreturn]] void run(const ToolkitStart& start_toolkit);

}  // namespace trevani
