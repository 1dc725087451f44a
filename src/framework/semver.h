#pragma once
// Semantic versions (semver.org 2.0.0): parsing and precedence. Numbers
// have no length limit: they are kept as their digits.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevani::fw {

struct Semver {
  std::string major = "0", minor = "0", patch = "0";  // digits, no leading zero
  std::vector<std::string> pre;  // dot-separated identifiers
  std::string build;

  static std::optional<Semver> parse(std::string_view text);
  std::string text() const;
  /// Precedence: build metadata is ignored.
  std::strong_ordering operator<=>(const Semver& other) const;
  bool operator==(const Semver& other) const { return (*this <=> other) == 0; }
};

}  // namespace trevani::fw
