/*
 * Builds byte tables that mark what must be escaped and applies them in a single pass over text.
 * Apart from the base table, each set extends a smaller one; it is built on first use and then
 * shared by reference. Encoding looks each byte up in the caller's table, while decoding needs no
 * table.
 */
#include "net/url_percent.h"

namespace trevani::net {
namespace {

EncodeSet with(EncodeSet base, std::string_view extra) {
  // The loop variable is unsigned because a plain char above 0x7F could be negative and index
  // outside the table.
  for (unsigned char c : extra) base[c] = true;
  return base;
}

EncodeSet make_c0_control() {
  EncodeSet set{};
  for (int b = 0; b < 256; ++b) set[b] = b < 0x20 || b > 0x7E;
  return set;
}

}  // namespace

const EncodeSet& c0_control_set() {
  static const EncodeSet set = make_c0_control();
  return set;
}
const EncodeSet& fragment_set() {
  static const EncodeSet set = with(c0_control_set(), " \"<>`");
  return set;
}
const EncodeSet& query_set() {
  static const EncodeSet set = with(c0_control_set(), " \"#<>");
  return set;
}
const EncodeSet& special_query_set() {
  static const EncodeSet set = with(query_set(), "'");
  return set;
}
const EncodeSet& path_set() {
  static const EncodeSet set = with(query_set(), "?^`{}");
  return set;
}
const EncodeSet& userinfo_set() {
  static const EncodeSet set = with(path_set(), "/:;=@[\\]|");
  return set;
}
const EncodeSet& component_set() {
  static const EncodeSet set = with(userinfo_set(), "$%&+,");
  return set;
}
const EncodeSet& form_urlencoded_set() {
  static const EncodeSet set = with(component_set(), "!'()~");
  return set;
}

void append_percent_encoded(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // The high nibble comes first: 0x2F gives digits[2] and digits[15], so "%2F".
  char chunk[3] = {'%', digits[byte >> 4], digits[byte & 0xF]};
  out.append(chunk, 3);
}

void append_encoded(std::string& out, std::string_view text, const EncodeSet& set) {
  out.reserve(out.size() + text.size());  // one allocation when nothing needs encoding
  std::size_t run = 0;                    // start of the bytes that stay as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (!set[byte]) continue;
    // Flushes the untouched bytes before the escaped one: for "a b" with the space in the set, "a"
    // goes out here, then "%20", and the append after the loop adds "b".
    out.append(text.data() + run, i - run);
    append_percent_encoded(out, byte);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // A "%" without two hex digits after it stays, so "100%" comes back unchanged. Decoded output
    // is not scanned again: "%2541" gives "%41".
    if (byte == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
        is_ascii_hex_digit(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace trevani::net
