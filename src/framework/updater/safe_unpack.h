#pragma once
// Writes the entries of a tar stream into a new folder, refusing anything
// that could land outside it: absolute paths, "..", writes through links,
// links that point out, hard links, devices and pipes. Sizes and counts are
// bounded before anything is written.

#include <string>

#include "base/result.h"
#include "framework/updater/package_limits.h"
#include "framework/updater/tar_reader.h"

namespace trevani::fw {

/// Unpacks into target, which must exist and be empty. On failure target is
/// left with what was written so far; the caller removes it.
Status unpack_tar(TarReader& reader, const std::string& target, const PackageLimits& limits);

}  // namespace trevani::fw
