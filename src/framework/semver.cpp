#include "framework/semver.h"

#include "base/text.h"

namespace trevani::fw {
namespace {

bool is_numeric(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::uint64_t> number(std::string_view s) {
  if (!is_numeric(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  return parse_decimal(s, UINT64_MAX);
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
    parts.emplace_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::optional<Semver> Semver::parse(std::string_view text) {
  Semver v;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    for (auto& id : split_dots(v.build))
      if (!valid_identifier(id)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = split_dots(text.substr(dash + 1));
    for (auto& id : v.pre)
      if (!valid_identifier(id) || (is_numeric(id) && id.size() > 1 && id[0] == '0'))
        return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  auto a = number(core[0]), b = number(core[1]), c = number(core[2]);
  if (!a || !b || !c) return std::nullopt;
  v.major = *a, v.minor = *b, v.patch = *c;
  return v;
}

std::string Semver::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i ? "." : "-") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering Semver::operator<=>(const Semver& o) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (pre.empty() != o.pre.empty())
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
    bool na = is_numeric(pre[i]), nb = is_numeric(o.pre[i]);
    if (na && nb) {
      auto x = parse_decimal(pre[i], UINT64_MAX).value_or(0);
      auto y = parse_decimal(o.pre[i], UINT64_MAX).value_or(0);
      if (x != y) return x <=> y;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pre[i].compare(o.pre[i]); c != 0) {
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  return pre.size() <=> o.pre.size();
}

}  // namespace trevani::fw
