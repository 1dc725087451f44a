/*
 * Parses a version from its right end, writes it back and orders two of them. parse cuts off the
 * build, then the pre-release, and what remains must be three numbers. Since parse refuses leading
 * zeros, numbers can be compared as digit strings without conversion.
 */
#include "framework/semver.h"

namespace trevani::fw {
namespace {

bool is_numeric(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_number(std::string_view s) { return is_numeric(s) && (s.size() == 1 || s[0] != '0'); }

// Digits without leading zeros: the longer is the larger, and at equal
// length the order of the digits decides.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

bool valid_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

std::vector<std::string> split_dots(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = s.find('.', start);
    // For the last part dot is npos and the count is huge, which substr cuts to the end. Empty
    // parts are kept, so "1..2" gives "1", "", "2" and the callers can refuse it.
    parts.emplace_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::optional<Semver> Semver::parse(std::string_view text) {
  Semver v;
  // The build goes first because it may contain '-': in "1.2.3+b-5" that dash must not start a
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    for (auto& id : split_dots(v.build))
      if (!valid_identifier(id)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = split_dots(text.substr(dash + 1));
    // "0" and "01a" pass, but "01" is refused: compare_numbers would rank it above "9" by length.
    for (auto& id : v.pre)
      if (!valid_identifier(id) || (is_numeric(id) && id.size() > 1 && id[0] == '0'))
        return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  for (const auto& part : core)
    if (!is_number(part)) return std::nullopt;
  v.major = core[0], v.minor = core[1], v.patch = core[2];
  return v;
}

std::string Semver::text() const {
  std::string out = major + "." + minor + "." + patch;
  // The first identifier follows '-', later ones '.': {"rc", "1"} becomes "-rc.1".
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i ? "." : "-") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering Semver::operator<=>(const Semver& o) const {
  for (auto [a, b] : {std::pair{&major, &o.major}, {&minor, &o.minor}, {&patch, &o.patch}})
    if (auto c = compare_numbers(*a, *b); c != 0) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (pre.empty() != o.pre.empty())
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
    // Two numeric identifiers compare by value, so "9" is below "10". A numeric one ranks below
    // one with letters, and two of those compare as text.
    bool na = is_numeric(pre[i]), nb = is_numeric(o.pre[i]);
    if (na && nb) {
      if (auto c = compare_numbers(pre[i], o.pre[i]); c != 0) return c;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pre[i].compare(o.pre[i]) <=> 0; c != 0) {
      return c;
    }
  }
  // All shared identifiers are equal, so the longer list ranks higher: 1.0.0-rc is below
  // 1.0.0-rc.1.
  return pre.size() <=> o.pre.size();
}

}  // namespace trevani::fw
