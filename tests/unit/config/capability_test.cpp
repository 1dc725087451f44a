/*
 * Pins down which commands pages in the main window may call, and how calls from elsewhere are
 * refused. The granted list is written out by hand and turned into sorted keys, which are compared
 * with the resolved table and then sent one by one through the authority. Other tests take the
 * capability and the permission manifests apart to show where the grants come from. The refusal
 * tests compare the exact error texts, because the wording tells apart an unknown command, one
 * that is defined but not granted, a wrong window and a remote page.
 */
#include "config/capability.h"

#include <gtest/gtest.h>

#include <set>

#include "config/permission_manifests.h"
#include "framework/acl/resolve.h"
#include "framework/acl/url_scope.h"

namespace trevani::config {
namespace {

// The commands open to the application's own pages in the main window.
const std::map<std::string, std::vector<std::string>> granted = {
    {"app",
     {"bundle_type", "framework_version", "identifier", "name", "register_listener",
      "remove_listener", "supports_multiple_windows", "version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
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
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "close",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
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
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_focus",
      "show",
      "theme",
      "title",
      "unminimize"}},
};

// Builds keys such as "plugin:window|show" from the list above. They are sorted as whole strings
// because the comparison with keys_of goes element by element.
std::vector<std::string> expected_keys() {
  std::vector<std::string> keys;
  for (const auto& [facility, commands] : granted)
    for (const auto& command : commands) keys.push_back("plugin:" + facility + "|" + command);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> keys_of(const fw::CommandGrants& grants) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : grants) keys.push_back(key);
  return keys;
}

// On failure this records the error and returns an empty table, so the calling test goes on and
// fails in its own checks instead of reading a missing value.
fw::ResolvedTable table() {
  auto resolved = main_window_table();
  if (!resolved) ADD_FAILURE() << resolved.error();
  return resolved ? *resolved : fw::ResolvedTable{};
}

// The defaults describe the permitted case, a local page in the main window, so each test states
// just what differs. The origin follows local, and the remote address comes back in the refusal
// text.
fw::CommandRequest request(std::string key, std::string window = "main", bool local = true,
                           Json args = Json::object()) {
  fw::CommandRequest r;
  r.key = std::move(key);
  r.window_label = std::move(window);
  r.local = local;
  r.origin = local ? "trevani://app.invalid" : "http://127.0.0.1:8787";
  r.args = std::move(args);
  return r;
}

TEST(MainWindowCapability, ResolvesToExactlyTheGrantedCommands) {
  auto resolved = table();
  // Guards the hand-written list itself: a line lost or added there shows up here, even if the
  // resolved table changed in the same way.
  EXPECT_EQ(expected_keys().size(), 105u);
  EXPECT_EQ(keys_of(resolved.allowed), expected_keys());
  // Only the window is set, so comparing a whole grant with this one also requires its other
  // compared fields to keep their default values.
  fw::Grant only;
  only.windows = {"main"};
  for (const auto& [key, grants] : resolved.allowed) {
    // Must be an ASSERT, since the lines below index the first grant. One grant per command also
    // shows that overlapping permissions did not add a second.
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].context, fw::ExecutionContext::local) << key;
    EXPECT_EQ(grants[0], only) << key;
  }
  EXPECT_TRUE(resolved.denied.empty());
  EXPECT_TRUE(resolved.command_scopes.empty());
}

TEST(MainWindowCapability, OpenerHasTheFourDefaultAddressPatterns) {
  auto resolved = table();
  ASSERT_EQ(resolved.global_scopes.size(), 1u);
  // Compared as JSON text, so the order of the patterns and the empty deny list are checked as
  // well.
  EXPECT_EQ(compact_json(fw::table_to_json(resolved)["global_scopes"]),
            R"({"opener":{"allow":[{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},)"
            R"({"url":"https://*"}],"deny":[]}})");
}

TEST(MainWindowCapability, IsTheUnionOfFourDefaultSetsAndFourWindowPermissions) {
  auto capability = main_window_capability();
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_TRUE(capability.local);
  EXPECT_TRUE(capability.remote_urls.empty());
  EXPECT_EQ(capability.permissions.size(), 8u);

  // Replaces the eight permissions in this local copy with the four default sets alone, to show
  // what the other four add.
  capability.permissions = {"core:default", "dialog:default", "opener:default", "updater:default"};
  auto defaults = fw::resolve_capabilities({capability}, permission_manifests());
  ASSERT_TRUE(defaults) << defaults.error();
  // 105 granted commands less the four window commands below leaves 101.
  EXPECT_EQ(defaults->allowed.size(), 101u);
  for (const char* command : {"close", "set_focus", "show", "unminimize"}) {
    std::string key = std::string("plugin:window|") + command;
    // Each command must be absent from the defaults and present in the full table, which proves
    // that it comes from its own permission.
    EXPECT_EQ(defaults->allowed.count(key), 0u) << key;
    EXPECT_EQ(table().allowed.count(key), 1u) << key;
  }
}

TEST(PermissionManifests, DefineEveryFacilityWithAllowAndDenyPerCommand) {
  auto manifests = permission_manifests();
  std::vector<std::string> keys;
  for (const auto& [key, _] : manifests) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                      "core:path", "core:resources", "core:tray", "core:webview",
                                      "core:window", "dialog", "opener", "updater"}));
  const auto& core = manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.sets.empty());
  ASSERT_TRUE(core.default_set);
  // Nine matches the nine "core:" entries in the key list above; the core manifest has no
  // permissions or sets of its own, just this default set.
  EXPECT_EQ(core.default_set->permissions.size(), 9u);
  for (const auto& [key, manifest] : manifests) {
    ASSERT_TRUE(manifest.default_set) << key;
    std::set<std::string> names;
    // All names are gathered before the check, so a deny permission may stand before or after the
    // allow permission it belongs to.
    for (const auto& permission : manifest.permissions) names.insert(permission.identifier);
    for (const auto& permission : manifest.permissions)
      for (const auto& command : permission.allow) {
        // Command names use underscores and permission names use dashes, so set_focus needs a
        // permission called deny-set-focus.
        std::string kebab = command;
        std::replace(kebab.begin(), kebab.end(), '_', '-');
        EXPECT_EQ(names.count("deny-" + kebab), 1u) << key << " " << command;
      }
  }
}

TEST(MainWindowAuthority, ServesTheTableToLocalPagesOfTheMainWindowOnly) {
  auto authority = make_main_window_authority();
  // Each granted key is tried three ways: as permitted, from another window, and from a remote
  // page in the right window. Changing one property at a time shows that either one alone is
  // enough for a refusal, each with its own message.
  for (const auto& key : expected_keys()) {
    EXPECT_TRUE(authority->check(request(key))) << key;
    auto from_setup = authority->check(request(key, "setup"));
    ASSERT_FALSE(from_setup) << key;
    EXPECT_EQ(from_setup.error(), "command " + key + " not allowed in window \"setup\"");
    auto from_gateway = authority->check(request(key, "main", false));
    ASSERT_FALSE(from_gateway) << key;
    EXPECT_EQ(from_gateway.error(),
              "command " + key + " not allowed for the remote page http://127.0.0.1:8787");
  }
}

// These commands are known but not granted, so the error differs from the one for unknown keys.
// The text stays the same for each window label, main included, as no window has a grant to match.
TEST(MainWindowAuthority, RefusesWhatTheManifestsDefineButNothingGrants) {
  auto authority = make_main_window_authority();
  for (const char* key : {"plugin:window|minimize", "plugin:window|set_title", "plugin:app|exit",
                          "plugin:opener|open_path", "plugin:window|hide", "plugin:app|restart",
                          "plugin:webview|create_webview_window"}) {
    for (const char* window : {"main", "setup", "other"}) {
      auto status = authority->check(request(key, window));
      ASSERT_FALSE(status) << key << " in " << window;
      EXPECT_EQ(status.error(),
                std::string("command ") + key + " not allowed: no capability grants it");
    }
    // For a remote page just the refusal is checked, not its wording.
    EXPECT_FALSE(authority->check(request(key, "main", false)));
  }
}

// Keys must match exactly: a trailing space, other letter case, a missing prefix or an empty
// command part makes a key unknown, not merely ungranted.
TEST(MainWindowAuthority, RefusesKeysOutsideTheTable) {
  auto authority = make_main_window_authority();
  for (const char* key :
       {"plugin:window|fly", "plugin:shell|execute", "window|show", "plugin:window|",
        "plugin:window|show ", "PLUGIN:window|show", "plugin:core|default", ""}) {
    auto status = authority->check(request(key));
    ASSERT_FALSE(status) << key;
    EXPECT_EQ(status.error(), std::string("command ") + key + " not allowed: unknown command");
  }
}

TEST(MainWindowAuthority, WindowsAreMatchedByTheirWholeLabel) {
  auto authority = make_main_window_authority();
  // Covers a longer label, a shorter one, other letter case and a trailing space. The star is
  // taken as plain text here, not as a pattern that matches main.
  for (const char* window : {"main2", "Main", "mai", "", "main ", "*"})
    EXPECT_FALSE(authority->check(request("plugin:window|show", window))) << window;
}

// Both keys end in "close", so a lookup that dropped the part before the bar would mix them up.
TEST(MainWindowAuthority, TheTwoCloseCommandsAreDistinctAndBothGranted) {
  auto authority = make_main_window_authority();
  EXPECT_TRUE(authority->check(request("plugin:resources|close")));
  EXPECT_TRUE(authority->check(request("plugin:window|close")));
  EXPECT_NE(std::string("plugin:resources|close"), std::string("plugin:window|close"));
}

TEST(MainWindowAuthority, OpenerOpensOnlyTheFourKindsOfAddress) {
  auto authority = make_main_window_authority();
  // The scope comes from the request, so it depends on the window and page as well as on the
  // command.
  auto scope = authority->scope(request("plugin:opener|open_url"));
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/docs", true},  {"http://example.com/", true},
      {"mailto:help@example.com", true},   {"tel:+861234", true},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
      {"trevani://app.invalid/index.html", false}, {"ftp://example.com/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bool(fw::url_in_scope(scope, c.address)), c.allowed) << c.address;
  // Pages that may not call the opener get no scope to open anything with.
  auto remote = authority->scope(request("plugin:opener|open_url", "main", false));
  // The same kind of address is allowed for the local page above, so this refusal comes from the
  // page and not from the address.
  EXPECT_FALSE(fw::url_in_scope(remote, "https://example.com/"));
}

}  // namespace
}  // namespace trevani::config
