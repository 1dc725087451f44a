#pragma once
// Checks the links of an unpacked package against the package's own tree.
// The package is unpacked into a staging folder and then renamed into place,
// so a link is sound only if it means the same before and after: resolved
// step by step from the package's top, it never climbs above it (and so never
// names the staging folder or anything beside it) and ends at an entry of the
// package.

#include <string>
#include <vector>

#include "base/result.h"

namespace trevani::fw {

/// root: the unpacked package, opened as a folder. links: the paths of its
/// links below root, as written. Fails on the first link that leaves the
/// package, leads nowhere or loops.
Status check_package_links(int root, const std::vector<std::string>& links);

}  // namespace trevani::fw
