#pragma once
// The default window icon, from the icons embedded in the executable.

#include <optional>

#include "framework/context.h"

namespace trevani::config {

/// The 32 px bundle icon as RGBA; nothing when it cannot be decoded.
std::optional<fw::Image> load_window_icon();

}  // namespace trevani::config
