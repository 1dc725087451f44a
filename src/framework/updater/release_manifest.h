#pragma once
// The release manifest the update service answers with (latest.json):
//   {"version": "2.1.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// where signature is the base64 of the minisign signature file's text.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/semver.h"

namespace trevani::fw {

/// The key of this platform's package in "platforms".
inline constexpr char release_platform_key[] = "linux-x86_64";

struct ReleaseManifest {
  std::string version;  // as the manifest writes it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string package_url;  // https
  std::string signature;    // base64 of the signature file, checked later
};

/// Reads the manifest and the package entry of platform.
Result<ReleaseManifest> parse_release_manifest(std::string_view body,
                                               std::string_view platform = release_platform_key);

/// Whether the announced version (a leading "v" allowed) is newer than the
/// running one by semantic-version precedence.
Result<bool> is_newer_version(std::string_view announced, const Semver& current);

}  // namespace trevani::fw
