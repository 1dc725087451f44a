#pragma once
// Unpacks a signed .tar.gz update package into a new folder. gzip (run with
// an argument vector, never a shell) only decompresses; the tar stream is
// read and written by safe_unpack, which refuses anything unsafe.

#include <string>

#include "base/result.h"
#include "framework/updater/package_limits.h"

namespace trevani::fw {

/// Creates target (which must not exist) and unpacks package into it. On
/// failure target may hold part of the package; the caller removes it.
Status unpack_package(const std::string& package, const std::string& target,
                      const PackageLimits& limits);

}  // namespace trevani::fw
