/*
 * Finds the version stated in a signature's trusted comment and compares it with the announced
 * one. A comment that states none passes unless the caller requires one, but a stated version that
 * differs always fails.
 */
#include "framework/updater/signed_version.h"

#include "framework/semver.h"

namespace trevani::fw {
namespace {

constexpr std::string_view version_key = "version:";

std::string_view without_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  while (true) {
    auto tab = trusted_comment.find('\t');
    // Without a tab, find gives npos and the field is all that is left.
    // "timestamp:1\tversion:2.1.0" gives "2.1.0" from its second field; a bare "version:" counts
    // as stated, with empty text.
    auto field = trusted_comment.substr(0, tab);
    if (field.starts_with(version_key)) return std::string(field.substr(version_key.size()));
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

bool same_release_version(std::string_view a, std::string_view b) {
  auto x = Semver::parse(without_leading_v(a));
  auto y = Semver::parse(without_leading_v(b));
  // Precedence ignores build metadata; a signature for 2.1.0+a is not one for 2.1.0+b.
  if (x && y) return *x == *y && x->build == y->build;
  return a == b;
}

Status check_signed_version(std::string_view trusted_comment, std::string_view announced,
                            bool require_signed_version) {
  auto stated = signed_version(trusted_comment);
  if (!stated) {
    if (require_signed_version) return fail("the signature does not state the version it is for");
    return {};
  }
  if (!same_release_version(*stated, announced))
    return fail("the signature is for version " + *stated + ", not " + std::string(announced));
  return {};
}

}  // namespace trevani::fw
