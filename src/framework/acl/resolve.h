#pragma once
// Resolution of capabilities into the table of allowed and denied commands.

#include <vector>

#include "base/result.h"
#include "framework/acl/manifest.h"
#include "framework/acl/resolved_table.h"

namespace trevani::fw {

/// Expands every permission of every capability, sets recursively, and
/// collects the commands they allow or deny with the capability's grant,
/// and their scopes: a scope on a permission without commands joins its
/// facility's global scope; one on a permission with commands becomes a
/// command scope that those commands' grants refer to.
/// Fails with a text naming an identifier no manifest defines.
Result<ResolvedTable> resolve_capabilities(const std::vector<Capability>& capabilities,
                                           const ManifestMap& manifests);

}  // namespace trevani::fw
