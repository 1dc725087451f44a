#include "net/host.h"

#include <array>
#include <cstdint>
#include <optional>

#include "base/text.h"
#include "net/idna.h"
#include "net/url_percent.h"

namespace trevani::net {
namespace {

Error host_error(std::string_view what) { return fail("invalid URL: " + std::string(what)); }

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Values past 32 bits are held at 2^32: every limit the parser compares
// with is at most that, and huge inputs cannot overflow.
constexpr std::uint64_t kCap = std::uint64_t{1} << 32;

// The IPv4 number parser: nothing on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2), radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1), radix = 8;
  }
  std::uint64_t value = 0;
  for (unsigned char c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex_digit(c))
      digit = hex_value(c);
    else if (is_ascii_digit(c) && unsigned(c - '0') < radix)
      digit = c - '0';
    else
      return std::nullopt;
    value = value * radix + digit;
    if (value > kCap) value = kCap;
  }
  return value;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return out;
}

Result<std::string> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  while (true) {
    std::size_t dot = input.find('.', start);
    std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == 4) return host_error("invalid IPv4 address");
    auto number = parse_ipv4_number(part);
    if (!number) return host_error("invalid IPv4 address");
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return host_error("invalid IPv4 address");
  std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return host_error("invalid IPv4 address");
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return serialize_ipv4(static_cast<std::uint32_t>(ipv4));
}

using Ipv6 = std::array<std::uint16_t, 8>;

// The IPv6 parser, on the text between the brackets.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto c = [&]() -> int { return p < n ? static_cast<unsigned char>(input[p]) : -1; };
  if (c() == ':') {
    if (p + 1 >= n || input[p + 1] != ':') return std::nullopt;
    p += 2;
    compress = ++piece_index;
  }
  while (c() != -1) {
    if (piece_index == 8) return std::nullopt;
    if (c() == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && c() != -1 && is_ascii_hex_digit(c())) {
      value = value * 0x10 + hex_value(c());
      ++p, ++length;
    }
    if (c() == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (c() == -1 || !is_ascii_digit(c())) return std::nullopt;
        while (c() != -1 && is_ascii_digit(c())) {
          int number = c() - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (c() == ':') {
      ++p;
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index, --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// The index of the first longest run of two or more zero pieces, or -1.
int compressed_piece_index(const Ipv6& address) {
  int longest_index = -1, longest_size = 1, found_index = -1, found_size = 0;
  for (int i = 0; i < 8; ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) longest_index = found_index, longest_size = found_size;
      found_index = -1, found_size = 0;
    } else {
      if (found_index == -1) found_index = i;
      ++found_size;
    }
  }
  return found_size > longest_size ? found_index : longest_index;
}

std::string serialize_ipv6(const Ipv6& address) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  int compress = compressed_piece_index(address);
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char hex[4];
    int length = 0;
    unsigned v = address[i];
    do hex[length++] = digits[v & 0xF], v >>= 4;
    while (v);
    while (length) out.push_back(hex[--length]);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  for (unsigned char c : input)
    if (is_forbidden_host_code_point(c)) return host_error("invalid host");
  std::string out;
  out.reserve(input.size());
  append_encoded(out, input, c0_control_set());
  return out;
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Lowercases an ASCII domain in place; false when it holds a forbidden
// domain code point (or is not ASCII, which the caller has ruled out).
bool lowercase_ascii_domain(std::string& domain) {
  for (char& ch : domain) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
      ch = static_cast<char>(c | 0x20);
    else if (c >= 0x80 || is_forbidden_domain_code_point(c))
      return false;
  }
  return true;
}

// The domain parser with beStrict false: ASCII domains are only lowercased.
Result<std::string> parse_domain(std::string_view input) {
  std::string ascii;
  if (input.find('%') != std::string_view::npos)
    ascii = percent_decode(input);
  else
    ascii.assign(input);
  if (!is_ascii(ascii)) {
    auto result = unicode_to_ascii(is_valid_utf8(ascii) ? ascii : utf8_lossy(ascii));
    if (!result) return host_error("invalid domain");
    ascii = std::move(*result);
  }
  if (ascii.empty() || !lowercase_ascii_domain(ascii)) return host_error("invalid domain");
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  std::size_t dot = domain.rfind('.');
  std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (unsigned char c : last) digits = digits && is_ascii_digit(c);
  if (digits) return true;
  if (last.size() < 2 || last[0] != '0' || (last[1] != 'x' && last[1] != 'X')) return false;
  for (unsigned char c : last.substr(2))
    if (!is_ascii_hex_digit(c)) return false;
  return true;
}

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return host_error("invalid IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return host_error("invalid IPv6 address");
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  return parse_domain(input);
}

}  // namespace trevani::net
