/*
 * Turns window geometry into JSON objects, a Monitor by way of the position and size overloads,
 * and an absent Monitor into null, so callers need no check of their own.
 */
#include "framework/commands/geometry_json.h"

namespace trevani::fw {

Json to_json(const PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

Json to_json(const PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

Json to_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", to_json(monitor.position)},
          {"size", to_json(monitor.size)},
          {"scale_factor", monitor.scale_factor}};
}

Json to_json(const std::optional<Monitor>& monitor) {
  return monitor ? to_json(*monitor) : Json(nullptr);
}

}  // namespace trevani::fw
