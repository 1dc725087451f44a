#pragma once
// The Qt 6 Widgets + Qt WebEngine backend of the framework.

#include <functional>
#include <memory>
#include <string>

#include "framework/backend.h"

namespace trevani::fw::qt {

/// Registers the framework's schemes and makes the Qt application object.
/// Once, on the main thread, before the first dialog. When Qt cannot start
/// (no display), failed gets its messages; failed must not return.
void prepare_toolkit(const std::function<void(const std::string&)>& failed);

std::unique_ptr<Backend> make_backend();

}  // namespace trevani::fw::qt
