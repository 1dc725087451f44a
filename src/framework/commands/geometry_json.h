#pragma once
// Positions, sizes and monitors as the commands answer them.

#include <optional>

#include "framework/commands/command_host.h"
#include "framework/json.h"

namespace trevani::fw {

Json to_json(const PhysicalPosition& position);  // {"x", "y"}
Json to_json(const PhysicalSize& size);          // {"width", "height"}
Json to_json(const Monitor& monitor);            // {"name", "position", "scale_factor", "size"}
Json to_json(const std::optional<Monitor>& monitor);  // null when there is none

}  // namespace trevani::fw
