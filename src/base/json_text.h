#pragma once
// JSON the program writes: compact, members in ascending byte order of their
// names (nlohmann's default object is a sorted map), every character but the
// quotation mark, backslash and control characters written unchanged. Text
// that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.

#include <nlohmann/json.hpp>

#include "base/result.h"
#include <string>
#include <string_view>

namespace trevani {

using Json = nlohmann::json;

inline std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

inline std::string json_string_literal(std::string_view text) {
  return compact_json(Json(std::string(text)));
}

}  // namespace trevani

namespace trevani {

/// Parses JSON text; the error is the reader's description. Nesting deeper
/// than max_depth is refused, so that no later walk over the value can
/// exhaust a thread's stack.
Result<Json> parse_json(std::string_view text, std::size_t max_depth = 512);

}  // namespace trevani
