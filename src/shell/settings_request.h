#pragma once
// GET /local/settings: the gateway's default origin and enterprise origins.

#include <string>
#include <string_view>

#include "base/json_text.h"
#include "base/result.h"

namespace trevani {

struct GatewaySettings {
  std::string default_origin;  // "" when missing or not a string
  Json origins;                // any JSON value; [] when missing
};

/// Blocking, on the calling thread, at most 60 seconds.
Result<GatewaySettings> fetch_settings(std::string_view base_url, std::string_view token);

/// The settings from an answer body already read as JSON.
GatewaySettings settings_from_answer(const Json& answer);

}  // namespace trevani
