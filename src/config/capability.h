#pragma once
// The main window's capability: what local pages in the window "main" may
// ask of the framework. Pages elsewhere, and remote pages anywhere, get
// nothing.

#include <memory>

#include "base/result.h"
#include "framework/access.h"
#include "framework/acl/manifest.h"
#include "framework/acl/resolved_table.h"

namespace trevani::config {

/// Window "main", local pages only, the core defaults, four more window
/// permissions (close, set-focus, show, unminimize) and the dialog, opener
/// and updater defaults.
fw::Capability main_window_capability();

/// The table that the capability resolves to against permission_manifests().
/// Fails only when the data above names something no manifest defines.
Result<fw::ResolvedTable> main_window_table();

/// The authority the application is built with. A table that does not
/// resolve is a defect of the build: it panics.
std::shared_ptr<const fw::Authority> make_main_window_authority();

}  // namespace trevani::config
