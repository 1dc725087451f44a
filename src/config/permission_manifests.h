#pragma once
// The permission manifests of the framework's facilities: what each command
// permission is called and what each facility's default set holds.

#include "framework/acl/manifest.h"

namespace trevani::config {

/// The thirteen manifests: "core" (only its default set, which stands for
/// the nine core facilities' default sets), the core facilities "core:app",
/// "core:event", "core:image", "core:menu", "core:path", "core:resources",
/// "core:tray", "core:webview", "core:window", and the plug-ins "dialog",
/// "opener" and "updater".
fw::ManifestMap permission_manifests();

}  // namespace trevani::config
