#pragma once
// Standard base64 (RFC 4648, "+/" alphabet), as keys and signatures travel.

#include <optional>
#include <string>
#include <string_view>

namespace trevani::fw {

/// Decodes standard base64 with or without its "=" padding; nothing when the
/// text holds any other character or has a bad length.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace trevani::fw
