#include "config/capability.h"

#include "base/panic.h"
#include "config/permission_manifests.h"
#include "framework/acl/resolve.h"
#include "framework/acl/resolved_authority.h"

namespace trevani::config {

fw::Capability main_window_capability() {
  fw::Capability capability;
  capability.identifier = "main-window";
  capability.description = "What the application's own pages in the main window may do.";
  capability.windows = {"main"};
  capability.local = true;
  capability.permissions = {
      "core:default",
      "core:window:allow-close",
      "core:window:allow-set-focus",
      "core:window:allow-show",
      "core:window:allow-unminimize",
      "dialog:default",
      "opener:default",
      "updater:default",
  };
  return capability;
}

Result<fw::ResolvedTable> main_window_table() {
  return fw::resolve_capabilities({main_window_capability()}, permission_manifests());
}

std::shared_ptr<const fw::Authority> make_main_window_authority() {
  auto table = main_window_table();
  if (!table) panic("main-window capability: " + table.error());
  return std::make_shared<fw::ResolvedAuthority>(permission_manifests(), std::move(table).value());
}

}  // namespace trevani::config
