#pragma once
// Percent-encoding as the URL Standard uses it: the encode sets as byte
// tables, encoding of UTF-8 text byte by byte, and decoding.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevani::net {

/// One percent-encode set: true for the bytes that are written as "%XX".
/// Every byte of a non-ASCII code point's UTF-8 form is in every set.
using EncodeSet = std::array<bool, 256>;

const EncodeSet& c0_control_set();
const EncodeSet& fragment_set();
const EncodeSet& query_set();
const EncodeSet& special_query_set();
const EncodeSet& path_set();
const EncodeSet& userinfo_set();
const EncodeSet& component_set();
const EncodeSet& form_urlencoded_set();

/// Appends "%" and two upper-case hex digits for byte.
void append_percent_encoded(std::string& out, unsigned char byte);

/// Appends text (valid UTF-8) with the bytes of set percent-encoded.
void append_encoded(std::string& out, std::string_view text, const EncodeSet& set);

/// Bytes with every "%" and two hex digits replaced by the byte they name.
std::string percent_decode(std::string_view text);

inline bool is_ascii_alpha(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alphanumeric(unsigned char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline bool is_ascii_hex_digit(unsigned char c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline int hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

}  // namespace trevani::net
