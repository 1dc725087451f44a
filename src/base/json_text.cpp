/*
 * Scans the brackets before nlohmann sees the text, then turns the library's exceptions into error
 * Results.
 */
#include "base/json_text.h"

namespace trevani {
namespace {

// Depth of [ and { outside strings; stops counting once past the limit.
bool nesting_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With max_depth 2, "[[[" is refused at its third bracket.
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closer at depth 0 is passed over, so the unsigned count cannot wrap; the parser
      // reports it.
      --depth;
    }
  }
  return true;
}

}  // namespace

Result<Json> parse_json(std::string_view text, std::size_t max_depth) {
  if (!nesting_within(text, max_depth)) return fail("nesting deeper than " + std::to_string(max_depth));
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace trevani
