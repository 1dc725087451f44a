#pragma once
// The version a signature states in its trusted comment: the text after
// "version:" in the first tab-separated field that begins with it.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace trevani::fw {

/// The stated version, or nothing when no field begins with "version:".
std::optional<std::string> signed_version(std::string_view trusted_comment);

/// Whether two version texts name the same release: as semantic versions
/// (build metadata included) once leading letters v are removed from both;
/// as identical texts when either is not a semantic version.
bool same_release_version(std::string_view a, std::string_view b);

/// A stated version must match the announced one; with require_signed_version
/// a signature must state one.
Status check_signed_version(std::string_view trusted_comment, std::string_view announced,
                            bool require_signed_version);

}  // namespace trevani::fw
