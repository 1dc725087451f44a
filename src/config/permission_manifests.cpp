#include "config/permission_manifests.h"

#include <algorithm>
#include <utility>

namespace trevani::config {
namespace {

using fw::Manifest;
using fw::Permission;
using fw::PermissionSet;

std::string kebab(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// Every command gets an allow- and a deny-permission of its own.
void add_command_permissions(Manifest& manifest, const std::vector<std::string>& commands) {
  for (const auto& command : commands) {
    manifest.permissions.push_back(
        {"allow-" + kebab(command), "Allows the " + command + " command.", {command}, {}, {}});
    manifest.permissions.push_back(
        {"deny-" + kebab(command), "Denies the " + command + " command.", {}, {command}, {}});
  }
}

Manifest facility(std::string description, std::vector<std::string> default_members,
                  const std::vector<std::string>& commands) {
  Manifest manifest;
  manifest.default_set =
      PermissionSet{"default", std::move(description), std::move(default_members)};
  add_command_permissions(manifest, commands);
  return manifest;
}

// A facility whose default set allows every command it has.
Manifest open_facility(std::string description, const std::vector<std::string>& commands) {
  std::vector<std::string> everything;
  for (const auto& command : commands) everything.push_back("allow-" + kebab(command));
  return facility(std::move(description), std::move(everything), commands);
}

Manifest core() {
  Manifest manifest;
  manifest.default_set =
      PermissionSet{"default",
                    "The default permissions of the core facilities.",
                    {"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}};
  return manifest;
}

Manifest app() {
  return facility(
      "Questions about the application, and its event listeners.",
      {"allow-bundle-type", "allow-framework-version", "allow-identifier", "allow-name",
       "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows",
       "allow-version"},
      {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit", "framework_version",
       "identifier", "name", "register_listener", "remove_listener", "restart", "set_app_theme",
       "supports_multiple_windows", "version"});
}

Manifest event() {
  return open_facility("Listening to and emitting events.", {"emit", "emit_to", "listen", "unlisten"});
}

Manifest image() {
  return open_facility("Making images and reading their pixels and size.",
                       {"from_bytes", "from_path", "new", "rgba", "size"});
}

Manifest menu() {
  return open_facility("Building and editing menus and showing them as pop-ups.",
                       {"append",
                        "create_default",
                        "get",
                        "insert",
                        "is_checked",
                        "is_enabled",
                        "items",
                        "new",
                        "popup",
                        "prepend",
                        "remove",
                        "remove_at",
                        "set_accelerator",
                        "set_as_app_menu",
                        "set_as_help_menu_for_nsapp",
                        "set_as_window_menu",
                        "set_as_windows_menu_for_nsapp",
                        "set_checked",
                        "set_enabled",
                        "set_icon",
                        "set_text",
                        "text"});
}

Manifest path() {
  return open_facility("Standard folders and path arithmetic.",
                       {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                        "resolve", "resolve_directory"});
}

Manifest resources() { return open_facility("Releasing resource handles.", {"close"}); }

Manifest tray() {
  return open_facility("Managing a notification-area icon.",
                       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
}

Manifest webview() {
  return facility("Listing web views, reading their geometry and toggling the developer tools.",
                  {"allow-get-all-webviews", "allow-internal-toggle-devtools",
                   "allow-webview-position", "allow-webview-size"},
                  {"clear_all_browsing_data", "create_webview", "create_webview_window",
                   "get_all_webviews", "internal_toggle_devtools", "set_webview_focus",
                   "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
                   "webview_hide", "webview_position", "webview_show", "webview_size"});
}

// The default set reads; changing a window (even closing or showing it)
// needs a permission of its own.
Manifest window() {
  return facility(
      "Reading the state and geometry of windows, the monitors, the cursor, the theme and the "
      "title, and toggling maximisation.",
      {"allow-activity-name",
       "allow-available-monitors",
       "allow-current-monitor",
       "allow-cursor-position",
       "allow-get-all-windows",
       "allow-inner-position",
       "allow-inner-size",
       "allow-internal-toggle-maximize",
       "allow-is-always-on-top",
       "allow-is-closable",
       "allow-is-decorated",
       "allow-is-enabled",
       "allow-is-focused",
       "allow-is-fullscreen",
       "allow-is-maximizable",
       "allow-is-maximized",
       "allow-is-minimizable",
       "allow-is-minimized",
       "allow-is-resizable",
       "allow-is-visible",
       "allow-monitor-from-point",
       "allow-outer-position",
       "allow-outer-size",
       "allow-primary-monitor",
       "allow-scale-factor",
       "allow-scene-identifier",
       "allow-theme",
       "allow-title"},
      {"activity_name",
       "available_monitors",
       "center",
       "close",
       "create",
       "current_monitor",
       "cursor_position",
       "destroy",
       "get_all_windows",
       "hide",
       "inner_position",
       "inner_size",
       "internal_toggle_maximize",
       "is_always_on_top",
       "is_closable",
       "is_decorated",
       "is_enabled",
       "is_focused",
       "is_fullscreen",
       "is_maximizable",
       "is_maximized",
       "is_minimizable",
       "is_minimized",
       "is_resizable",
       "is_visible",
       "maximize",
       "minimize",
       "monitor_from_point",
       "outer_position",
       "outer_size",
       "primary_monitor",
       "request_user_attention",
       "scale_factor",
       "scene_identifier",
       "set_always_on_top",
       "set_focus",
       "set_fullscreen",
       "set_position",
       "set_resizable",
       "set_size",
       "set_title",
       "show",
       "start_dragging",
       "theme",
       "title",
       "toggle_maximize",
       "unmaximize",
       "unminimize"});
}

Manifest dialog() {
  return open_facility("Message, open and save dialogs.", {"message", "open", "save"});
}

fw::ScopeList default_urls() {
  fw::ScopeList scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    scope.allow.push_back(Json{{"url", pattern}});
  return scope;
}

Manifest opener() {
  Manifest manifest = facility(
      "Opening web, mail and telephone addresses in their default application, and showing a "
      "file in the file browser.",
      {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"},
      {"open_path", "open_url", "reveal_item_in_dir"});
  manifest.permissions.push_back({"allow-default-urls",
                                  "Lets the opener open mailto:, tel:, http:// and https:// "
                                  "addresses.",
                                  {},
                                  {},
                                  default_urls()});
  return manifest;
}

Manifest updater() {
  return open_facility("Checking for, downloading and installing updates.",
                       {"check", "download", "download_and_install", "install"});
}

}  // namespace

fw::ManifestMap permission_manifests() {
  return {
      {"core", core()},
      {"core:app", app()},
      {"core:event", event()},
      {"core:image", image()},
      {"core:menu", menu()},
      {"core:path", path()},
      {"core:resources", resources()},
      {"core:tray", tray()},
      {"core:webview", webview()},
      {"core:window", window()},
      {"dialog", dialog()},
      {"opener", opener()},
      {"updater", updater()},
  };
}

}  // namespace trevani::config
