#pragma once
// The Qt 6 Widgets + Qt WebEngine backend of the framework.

#include <memory>

#include "framework/backend.h"

namespace trevani::fw::qt {

/// Registers the framework's schemes and makes the Qt application object.
/// Once, on the main thread, before anything else (dialogs need it).
void prepare_toolkit();

std::unique_ptr<Backend> make_backend();

}  // namespace trevani::fw::qt
