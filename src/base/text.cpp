/*
 * Trimming, splitting, validation and lossy copying all walk UTF-8 through decode_one and advance
 * by the length it returns. On 0, trimming and splitting step one byte and count it as text,
 * validation fails, and the lossy copy asks invalid_length how far to skip. The trimmed and split
 * results are views into the caller's text, which must outlive them.
 */
#include "base/text.h"

namespace trevani {
namespace {

// Decodes one code point at text[i]; returns its length, or 0 when invalid.
std::size_t decode_one(std::string_view text, std::size_t i, char32_t& out) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
  // is invalid.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  // The minimum refuses overlong forms, such as C0 80 for 0; surrogates and values past 0x10FFFF
  // are refused too.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

// Length of the maximal invalid prefix at i, as the WHATWG/Unicode
// "substitution of maximal subparts" practice counts it.
std::size_t invalid_length(std::string_view text, std::size_t i) {
  unsigned char b0 = static_cast<unsigned char>(text[i]);
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 == 0xE0) need = 2, lo = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
  else if (b0 == 0xED) need = 2, hi = 0x9F;
  else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
  else if (b0 == 0xF0) need = 3, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
  else if (b0 == 0xF4) need = 3, hi = 0x8F;
  else return 1;
  // Starts at 1, so the caller always moves on. The narrowed range holds for the second byte only:
  // E0 80 gives 1, while E2 82 before an "A" gives 2 and so becomes a single U+FFFD.
  std::size_t k = 1;
  for (; k <= need && i + k < text.size(); ++k) {
    unsigned char b = static_cast<unsigned char>(text[i + k]);
    if (b < lo || b > hi) break;
    lo = 0x80, hi = 0xBF;
  }
  return k;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0, end = 0, i = 0;
  bool seen = false;
  while (i < text.size()) {
    char32_t c = 0;
    std::size_t n = decode_one(text, i, c);
    bool space = n != 0 && is_unicode_whitespace(c);
    if (n == 0) n = 1;
    if (!space) {
      // begin stays at the first non-space and end follows the last, so inner blanks survive: " a
      // b " gives 1 and 4.
      if (!seen) begin = i, seen = true;
      end = i + n;
    }
    i += n;
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, i = 0;
  bool inside = false;
  while (i < text.size()) {
    char32_t c = 0;
    std::size_t n = decode_one(text, i, c);
    bool space = n != 0 && is_unicode_whitespace(c);
    if (n == 0) n = 1;
    if (space && inside) pieces.push_back(text.substr(start, i - start)), inside = false;
    if (!space && !inside) start = i, inside = true;
    i += n;
  }
  // A piece that runs to the end of the text has no blank after it to close it.
  if (inside) pieces.push_back(text.substr(start));
  return pieces;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    std::size_t n = decode_one(bytes, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    std::size_t n = decode_one(bytes, i, c);
    if (n != 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += invalid_length(bytes, i);
    }
  }
  return out;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
  // A lone "+" becomes empty and is refused, and a second "+" fails the digit test.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, so value cannot overflow. With max 65535, 6553 followed by 5
    // passes (limit 6553), followed by 6 fails (limit 6552). max must be at least 9, or max -
    // digit could wrap.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Arguments are copied without being scanned, so a "{}" inside one stays. "{}-{}" with only
    // "a" gives "a-{}"; surplus arguments are ignored.
    if (arg != args.end() && pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out.append(*arg++);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace trevani
