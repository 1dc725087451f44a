#pragma once
// Small text rules shared across the program: Unicode white space, lossy
// UTF-8, and the strict decimal numbers the environment and tools give us.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevani {

/// Whether the code point has the Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);

/// Removes Unicode White_Space from both ends (the text is UTF-8).
std::string_view trim_unicode_whitespace(std::string_view text);

/// Splits at runs of Unicode White_Space; empty pieces are skipped.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

/// Decodes UTF-8, replacing each invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// A whole text as an unsigned decimal: one leading "+" allowed, then digits
/// only, no blanks; nothing on overflow or any other character.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max);
inline std::optional<std::uint16_t> parse_u16(std::string_view text) {
  auto v = parse_decimal(text, 0xFFFF);
  return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
}
inline std::optional<std::uint32_t> parse_u32(std::string_view text) {
  auto v = parse_decimal(text, 0xFFFFFFFF);
  return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}

/// Replaces every "{}" in order with the arguments ("{}" beyond them stays).
std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace trevani
