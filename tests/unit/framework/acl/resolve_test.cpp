/*
 * Feeds capabilities and a small set of permission manifests to resolve_capabilities and checks
 * the table that comes out. Permission sets are expanded until single permissions remain; their
 * commands become grants under keys such as plugin:win|title, and their scopes go either to one
 * command or to the whole plug-in. The helpers build the input and the expected grants, so the
 * tests compare whole values. An identifier that cannot be resolved fails the whole call with a
 * message naming the capability.
 */
#include "framework/acl/resolve.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

// The fields are filled by position: allowed commands come third and denied commands fourth. Both
// are string lists, so swapping them would still compile and turn an allowance into a denial.
Permission allow(std::string id, std::vector<std::string> commands) {
  return {std::move(id), "", std::move(commands), {}, {}};
}
Permission deny(std::string id, std::vector<std::string> commands) {
  return {std::move(id), "", {}, std::move(commands), {}};
}
// Each address is wrapped as an object with a url key. The order given is kept, and it matters
// because scopes are compared by equality.
ScopeList urls(std::vector<std::string> allow, std::vector<std::string> deny = {}) {
  ScopeList scope;
  for (auto& u : allow) scope.allow.push_back(Json{{"url", u}});
  for (auto& u : deny) scope.deny.push_back(Json{{"url", u}});
  return scope;
}

// A small world: "core" stands for two facilities' defaults, as in the app.
ManifestMap manifests() {
  ManifestMap map;
  // The manifest name runs up to the last colon, so core:win:default means the entry default in
  // core:win. Names without a colon inside a set, such as allow-title below, belong to the set's
  // own manifest.
  map["core"].default_set = PermissionSet{"default", "", {"core:win:default", "core:path:default"}};
  auto& win = map["core:win"];
  win.default_set = PermissionSet{"default", "", {"allow-title", "reading"}};
  win.permissions = {allow("allow-title", {"title"}),
                     allow("allow-size", {"inner_size", "outer_size"}),
                     allow("allow-show", {"show"}), deny("deny-show", {"show"})};
  // Besides naming itself, this set repeats allow-title, which the default set has already brought
  // in. The title command must still end up with one grant.
  win.sets = {PermissionSet{"reading", "", {"allow-size", "allow-title", "reading"}}};  // cycle
  auto& path = map["core:path"];
  path.default_set = PermissionSet{"default", "", {"allow-join"}};
  path.permissions = {allow("allow-join", {"join"})};
  auto& opener = map["opener"];
  opener.default_set = PermissionSet{"default", "", {"allow-open-url", "allow-web"}};
  // The two web permissions carry a scope but no command, so their scope applies to the whole
  // plug-in. allow-open-docs has both, which ties its scope to open_path.
  opener.permissions = {
      allow("allow-open-url", {"open_url"}),
      {"allow-web", "", {}, {}, urls({"https://*"})},
      {"allow-more-web", "", {}, {}, urls({"https://*", "http://*"}, {"http://x/*"})},
      {"allow-open-docs", "", {"open_path"}, {}, urls({"/docs/*"})}};
  return map;
}

Capability capability(std::vector<std::string> permissions) {
  Capability c;
  c.identifier = "test";
  c.windows = {"main"};
  c.permissions = std::move(permissions);
  return c;
}

// The grant expected from a capability made by capability() above: local context, window main and
// no scope of its own.
Grant main_local() {
  Grant g;
  g.windows = {"main"};
  return g;
}

// Returns the keys in the map's own order; the expected lists in the tests are therefore written
// in ascending order.
std::vector<std::string> keys(const CommandGrants& grants) {
  std::vector<std::string> out;
  for (const auto& [key, _] : grants) out.push_back(key);
  return out;
}

TEST(Resolve, ExpandsSetsRecursivelyThroughOtherManifests) {
  // core:default leads to the defaults of core:win and core:path. The first gives title, then
  // inner_size and outer_size through reading; the second gives join. The core: prefix does not
  // appear in the command keys.
  auto table = resolve_capabilities({capability({"core:default"})}, manifests());
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(keys(table->allowed),
            (std::vector<std::string>{"plugin:path|join", "plugin:win|inner_size",
                                      "plugin:win|outer_size", "plugin:win|title"}));
  // Comparing with a list of exactly one grant also catches a permission that was counted twice.
  for (const auto& [key, grants] : table->allowed)
    EXPECT_EQ(grants, std::vector<Grant>{main_local()}) << key;
  EXPECT_TRUE(table->denied.empty());
  EXPECT_TRUE(table->command_scopes.empty());
  EXPECT_TRUE(table->global_scopes.empty());
}

TEST(Resolve, ScopeWithoutCommandsJoinsTheGlobalScopeOnce) {
  auto table = resolve_capabilities(
      {capability({"opener:default", "opener:allow-more-web", "opener:allow-web"})}, manifests());
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(keys(table->allowed), std::vector<std::string>{"plugin:opener|open_url"});
  ASSERT_EQ(table->global_scopes.count("opener"), 1u);
  EXPECT_EQ(table->global_scopes.at("opener"), urls({"https://*", "http://*"}, {"http://x/*"}));
  EXPECT_TRUE(table->command_scopes.empty());
}

TEST(Resolve, ScopeWithCommandsBecomesACommandScope) {
  auto table = resolve_capabilities({capability({"opener:allow-open-docs"})}, manifests());
  ASSERT_TRUE(table) << table.error();
  const auto& grants = table->allowed.at("plugin:opener|open_path");
  ASSERT_EQ(grants.size(), 1u);
  // The grant holds an identifier and not the scope itself; the patterns are found under that
  // identifier in command_scopes.
  ASSERT_TRUE(grants[0].scope);
  EXPECT_EQ(table->command_scopes.at(*grants[0].scope), urls({"/docs/*"}));
  EXPECT_TRUE(table->global_scopes.empty());
}

TEST(Resolve, DenyPermissionsFillTheDeniedMap) {
  // The table does not settle the conflict: show stays in the allowed map although it is denied
  // too. Whoever decides a request has to look at both maps.
  auto table = resolve_capabilities({capability({"core:win:allow-show", "core:win:deny-show"})},
                                    manifests());
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(keys(table->allowed), std::vector<std::string>{"plugin:win|show"});
  EXPECT_EQ(keys(table->denied), std::vector<std::string>{"plugin:win|show"});
}

TEST(Resolve, EveryCapabilityAddsItsOwnGrant) {
  Capability remote = capability({"core:win:allow-title"});
  remote.identifier = "remote";
  remote.windows = {"*"};
  // With local switched off the capability yields a grant for its remote address and none for
  // local pages.
  remote.local = false;
  remote.remote_urls = {"https://*.example.com"};
  // The first capability reaches allow-title both directly and through the default set, yet adds
  // one grant. The grants follow the order of the capabilities.
  auto table = resolve_capabilities(
      {capability({"core:win:allow-title", "core:win:default"}), remote}, manifests());
  ASSERT_TRUE(table) << table.error();
  Grant remote_grant;
  remote_grant.context = ExecutionContext::remote;
  remote_grant.remote_url = "https://*.example.com";
  remote_grant.windows = {"*"};
  EXPECT_EQ(table->allowed.at("plugin:win|title"),
            (std::vector<Grant>{main_local(), remote_grant}));
}

TEST(Resolve, NamesWhatNoManifestDefines) {
  struct Case {
    const char* identifier;
    const char* error;
  };
  // The last three identifiers lack a part: no colon at all, nothing after the colon, nothing
  // before it. They are reported as malformed, not as unknown names.
  const Case cases[] = {
      {"nothing:default",
       "capability \"test\": unknown permission manifest \"nothing\" in \"nothing:default\""},
      {"core:win:allow-fly",
       "capability \"test\": unknown permission \"allow-fly\" in manifest \"core:win\""},
      {"core:path:reading",
       "capability \"test\": unknown permission \"reading\" in manifest \"core:path\""},
      {"default", "capability \"test\": malformed permission identifier \"default\""},
      {"core:", "capability \"test\": malformed permission identifier \"core:\""},
      {":default", "capability \"test\": malformed permission identifier \":default\""},
  };
  for (const auto& c : cases) {
    auto table = resolve_capabilities({capability({c.identifier})}, manifests());
    ASSERT_FALSE(table) << c.identifier;
    EXPECT_EQ(table.error(), c.error);
  }
  // core:default itself still exists here. The failure comes one level down, and the message has
  // to name core:path, where the entry is missing.
  ManifestMap no_default = manifests();
  no_default["core:path"].default_set.reset();
  auto table = resolve_capabilities({capability({"core:default"})}, no_default);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(),
            "capability \"test\": unknown permission \"default\" in manifest \"core:path\"");
}

TEST(Resolve, TableAsJson) {
  auto table =
      resolve_capabilities({capability({"core:path:default", "opener:default"})}, manifests());
  ASSERT_TRUE(table) << table.error();
  // The text is compared as a whole, with object keys in ascending order. The scope of open_url is
  // null because its pattern came from a permission without commands and so sits in global_scopes.
  EXPECT_EQ(compact_json(table_to_json(*table)),
            R"({"allowed_commands":{"plugin:opener|open_url":[{"context":"local","scope":null,)"
            R"("webviews":[],"windows":["main"]}],"plugin:path|join":[{"context":"local",)"
            R"("scope":null,"webviews":[],"windows":["main"]}]},"command_scopes":{},)"
            R"("denied_commands":{},"global_scopes":{"opener":{"allow":[{"url":"https://*"}],)"
            R"("deny":[]}}})");
}

}  // namespace
}  // namespace trevani::fw
