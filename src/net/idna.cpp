#include "net/idna.h"

#include <unicode/uidna.h>

#include <climits>
#include <cstdint>

namespace trevani::net {
namespace {

// ICU 72 carries the IDNA mapping table of Unicode 15.0. These code points,
// all assigned by then, have other entries in the current table: mapped
// (to) or ignored (to == 0). Applied before ICU sees the domain.
struct Remap {
  char32_t first, last, to;
  bool shift;  // to is an offset added to the code point
};
constexpr Remap kRemaps[] = {
    {0x04C0, 0x04C0, 0x04CF, false},   {0x10A0, 0x10C5, 0x2D00 - 0x10A0, true},
    {0x115F, 0x1160, 0, false},        {0x17B4, 0x17B5, 0, false},
    {0x180E, 0x180E, 0, false},        {0x1E9E, 0x1E9E, 0x00DF, false},
    {0x2061, 0x2063, 0, false},        {0x206A, 0x206F, 0, false},
    {0x2132, 0x2132, 0x214E, false},   {0x2183, 0x2183, 0x2184, false},
    {0x3164, 0x3164, 0, false},        {0xFFA0, 0xFFA0, 0, false},
    {0x1D173, 0x1D17A, 0, false},      {0x2F868, 0x2F868, 0x36FC, false},
    {0x2F874, 0x2F874, 0x5F53, false}, {0x2F91F, 0x2F91F, 0x243AB, false},
    {0x2F95F, 0x2F95F, 0x7AEE, false}, {0x2F9BF, 0x2F9BF, 0x45D7, false},
};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the valid UTF-8 sequence at text[i]; advances i.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = b(i);
  if (b0 < 0x80) return ++i, b0;
  if (b0 < 0xE0) return i += 2, ((b0 & 0x1F) << 6) | (b(i - 1) & 0x3F);
  if (b0 < 0xF0) return i += 3, ((b0 & 0x0F) << 12) | ((b(i - 2) & 0x3F) << 6) | (b(i - 1) & 0x3F);
  i += 4;
  return ((b0 & 0x07) << 18) | ((b(i - 3) & 0x3F) << 12) | ((b(i - 2) & 0x3F) << 6) |
         (b(i - 1) & 0x3F);
}

// U+1806 is valid in the current table but disallowed in ICU 72's. It goes
// through ICU as a stand-in with the same properties that matter (Bidi
// class ON, no joining, no decomposition) that the domain does not hold,
// and is put back before the Punycode step.
constexpr char32_t kTodoSoftHyphen = 0x1806;
constexpr char32_t kStandIns[] = {0x2E1A, 0x30A0, 0x2010};

std::string apply_remaps(std::string_view domain, char32_t stand_in) {
  std::string out;
  out.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    char32_t c = next_code_point(domain, i);
    if (c == kTodoSoftHyphen && stand_in) {
      append_utf8(out, stand_in);
      continue;
    }
    const Remap* hit = nullptr;
    if (c >= 0x04C0) {
      for (const auto& r : kRemaps)
        if (c >= r.first && c <= r.last) hit = &r;
    }
    if (!hit)
      append_utf8(out, c);
    else if (hit->shift)
      append_utf8(out, c + hit->to);
    else if (hit->to != 0)
      append_utf8(out, hit->to);
  }
  return out;
}

const UIDNA* uts46() {
  static const UIDNA* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
                            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// Errors that only CheckHyphens and VerifyDnsLength would report.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

int punycode_digit(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return -1;
}

// Whether the Punycode text (after "xn--") decodes to a label that begins
// with "xn--" itself. Inserted code points are never ASCII, so the label
// begins with the basic part's first four characters exactly when no
// insertion lands before position 4. Nothing when the text is invalid.
std::optional<bool> decodes_to_xn_prefix(std::string_view text) {
  std::size_t dash = text.rfind('-');
  std::string_view basic = dash == std::string_view::npos ? "" : text.substr(0, dash);
  std::size_t in = dash == std::string_view::npos ? 0 : dash + 1;
  std::uint64_t length = basic.size(), i = 0, bias = 72, n = 128;
  bool inserted_early = false;
  while (in < text.size()) {
    std::uint64_t old_i = i, w = 1;
    for (std::uint64_t k = 36;; k += 36) {
      if (in >= text.size()) return std::nullopt;
      int digit = punycode_digit(text[in++]);
      if (digit < 0 || static_cast<std::uint64_t>(digit) > (UINT32_MAX - i) / w)
        return std::nullopt;
      i += digit * w;
      std::uint64_t t = k <= bias ? 1 : (k >= bias + 26 ? 26 : k - bias);
      if (static_cast<std::uint64_t>(digit) < t) break;
      if (w > UINT32_MAX / (36 - t)) return std::nullopt;
      w *= 36 - t;
    }
    std::uint64_t delta = old_i == 0 ? (i - old_i) / 700 : (i - old_i) / 2;
    delta += delta / (length + 1);
    std::uint64_t k = 0;
    for (; delta > ((36 - 1) * 26) / 2; k += 36) delta /= 35;
    bias = k + (36 * delta) / (delta + 38);
    n += i / (length + 1);
    if (n > 0x10FFFF) return std::nullopt;
    i %= length + 1;
    if (i < 4) inserted_early = true;
    ++length, ++i;
  }
  return !inserted_early && basic.substr(0, 4) == "xn--";
}

// The checks of the current UTS #46 on "xn--" labels that ICU 72 predates:
// such a label may not decode to nothing, to ASCII only, or to a label
// that begins with "xn--" again.
bool ace_labels_valid(std::string_view ascii) {
  std::size_t start = 0;
  while (start <= ascii.size()) {
    std::size_t end = ascii.find('.', start);
    if (end == std::string_view::npos) end = ascii.size();
    std::string_view label = ascii.substr(start, end - start);
    if (label.substr(0, 4) == "xn--") {
      std::string_view code = label.substr(4);
      if (code.empty() || code.back() == '-') return false;
      auto prefixed = decodes_to_xn_prefix(code);
      if (!prefixed || *prefixed) return false;
    }
    start = end + 1;
  }
  return true;
}

// Longer non-ASCII domains fail at once: ICU's time grows with the number of
// labels times the length (a megabyte of short labels takes a minute).
constexpr std::size_t kMaxDomainBytes = 64 * 1024;

char punycode_char(std::uint32_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

std::uint32_t adapt(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / 700 : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  for (; delta > ((36 - 1) * 26) / 2; k += 36) delta /= 35;
  return static_cast<std::uint32_t>(k + (36 * delta) / (delta + 38));
}

// RFC 3492 encoding of one label; nothing on overflow.
std::optional<std::string> punycode_encode(const std::u32string& label) {
  std::string out;
  for (char32_t c : label)
    if (c < 0x80) out.push_back(static_cast<char>(c));
  const std::size_t basic = out.size();
  if (basic) out.push_back('-');
  std::uint64_t n = 128, delta = 0, handled = basic;
  std::uint32_t bias = 72;
  while (handled < label.size()) {
    std::uint64_t m = UINT32_MAX;
    for (char32_t c : label)
      if (c >= n && c < m) m = c;
    delta += (m - n) * (handled + 1);
    if (delta > UINT32_MAX) return std::nullopt;
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta > UINT32_MAX) return std::nullopt;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint32_t k = 36;; k += 36) {
        std::uint32_t t = k <= bias ? 1 : (k >= bias + 26 ? 26 : k - bias);
        if (q < t) break;
        out.push_back(punycode_char(static_cast<std::uint32_t>(t + (q - t) % (36 - t))));
        q = (q - t) / (36 - t);
      }
      out.push_back(punycode_char(static_cast<std::uint32_t>(q)));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta, ++n;
  }
  return out;
}

// ToASCII as ToUnicode's processing followed by our own Punycode step, for
// domains whose stand-in has to be put back in between.
std::optional<std::string> to_ascii_through_unicode(const UIDNA* idna, const std::string& input,
                                                    char32_t stand_in) {
  std::string unicode(input.size() + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length =
      uidna_nameToUnicodeUTF8(idna, input.data(), static_cast<int32_t>(input.size()),
                              unicode.data(), static_cast<int32_t>(unicode.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    unicode.assign(static_cast<std::size_t>(length) + 1, '\0');
    status = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    length = uidna_nameToUnicodeUTF8(idna, input.data(), static_cast<int32_t>(input.size()),
                                     unicode.data(), static_cast<int32_t>(unicode.size()), &info,
                                     &status);
  }
  if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
  unicode.resize(static_cast<std::size_t>(length));
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = unicode.find('.', start);
    std::string_view text = std::string_view(unicode).substr(start, dot - start);
    std::u32string label;
    bool ascii = true;
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = next_code_point(text, i);
      label.push_back(c == stand_in ? kTodoSoftHyphen : c);
      ascii = ascii && c < 0x80;
    }
    if (ascii) {
      out += text;
    } else if (auto encoded = punycode_encode(label)) {
      out += "xn--" + *encoded;
    } else {
      return std::nullopt;
    }
    if (dot == std::string::npos) break;
    out.push_back('.');
    start = dot + 1;
  }
  return out;
}

char32_t pick_stand_in(std::string_view domain) {
  if (domain.find("\u1806") == std::string_view::npos) return 0;
  for (char32_t candidate : kStandIns) {
    std::string utf8;
    append_utf8(utf8, candidate);
    if (domain.find(utf8) == std::string_view::npos) return candidate;
  }
  return 0;  // all three present: U+1806 stays, and ICU refuses it
}

std::optional<std::string> icu_to_ascii(const UIDNA* idna, const std::string& input) {
  std::string out(input.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length =
        uidna_nameToASCII_UTF8(idna, input.data(), static_cast<int32_t>(input.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unicode_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna || domain.size() > kMaxDomainBytes) return std::nullopt;
  const char32_t stand_in = pick_stand_in(domain);
  std::string input = apply_remaps(domain, stand_in);
  auto ascii =
      stand_in ? to_ascii_through_unicode(idna, input, stand_in) : icu_to_ascii(idna, input);
  if (!ascii || !ace_labels_valid(*ascii)) return std::nullopt;
  return ascii;
}

}  // namespace trevani::net
