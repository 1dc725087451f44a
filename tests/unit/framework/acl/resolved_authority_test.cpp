/*
 * Builds a ResolvedAuthority from a hand-made table and asks it about single requests. check
 * decides by command key, by local or remote context and by window label, and its messages tell
 * the reasons for a refusal apart. scope gives the patterns that apply to a permitted request and
 * an empty scope for a refused one. The last test covers the base class Authority, which grants
 * nothing by itself.
 */
#include "framework/acl/resolved_authority.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

ScopeList urls(std::vector<std::string> allow) {
  ScopeList scope;
  for (auto& u : allow) scope.allow.push_back(Json{{"url", u}});
  return scope;
}

Grant grant(std::vector<std::string> windows, std::optional<std::uint64_t> scope = {}) {
  Grant g;
  g.windows = std::move(windows);
  g.scope = scope;
  return g;
}

// The manifests and the table differ on purpose. hide is defined but granted to nobody, so its
// refusal says that no capability grants it; fly is in neither and counts as an unknown command.
// title and open_url are granted without being defined here, and that does not stop them.
ResolvedAuthority authority() {
  ManifestMap manifests;
  manifests["core:win"].permissions = {{"allow-show", "", {"show"}, {}, {}},
                                       {"allow-hide", "", {"hide"}, {}, {}},
                                       {"deny-close", "", {}, {"close"}, {}}};
  ResolvedTable table;
  table.allowed["plugin:win|show"] = {grant({"main", "tool-*"})};
  // Granted to every window label here and denied for locked below, which shows that a denial
  // outweighs a matching grant.
  table.allowed["plugin:win|close"] = {grant({"*"})};
  Grant remote = grant({"main"});
  // The sole grant for title is a remote one, so a local page is refused the command even in the
  // window main.
  remote.context = ExecutionContext::remote;
  remote.remote_url = "https://*.example.com";
  table.allowed["plugin:win|title"] = {remote};
  table.denied["plugin:win|close"] = {grant({"locked"})};
  // Two grants for one command: main gets it without a scope of its own, side with scope 1, which
  // must be a key of command_scopes.
  table.allowed["plugin:opener|open_url"] = {grant({"main"}), grant({"side"}, 1)};
  table.command_scopes[1] = urls({"https://side.example/*"});
  table.global_scopes["opener"] = urls({"https://*"});
  return ResolvedAuthority(std::move(manifests), std::move(table));
}

// local and origin are set independently. The context is taken from local; the origin is matched
// against remote grants and appears in the messages.
CommandRequest request(std::string key, std::string window, bool local,
                       std::string origin = "trevani://app.invalid") {
  CommandRequest r;
  r.key = std::move(key);
  r.window_label = std::move(window);
  r.local = local;
  r.origin = std::move(origin);
  return r;
}

TEST(ResolvedAuthority, DecidesByKeyContextAndWindow) {
  struct Case {
    CommandRequest request;
    const char* refusal;  // nullptr: allowed
  };
  const Case cases[] = {
      {request("plugin:win|show", "main", true), nullptr},
      {request("plugin:win|show", "tool-1", true), nullptr},
      {request("plugin:win|show", "setup", true),
       "command plugin:win|show not allowed in window \"setup\""},
      {request("plugin:win|show", "main", false, "http://127.0.0.1:8787"),
       "command plugin:win|show not allowed for the remote page http://127.0.0.1:8787"},
      {request("plugin:win|show", "main", false, ""),
       "command plugin:win|show not allowed for the remote page (unknown origin)"},
      {request("plugin:win|hide", "main", true),
       "command plugin:win|hide not allowed: no capability grants it"},
      {request("plugin:win|fly", "main", true),
       "command plugin:win|fly not allowed: unknown command"},
      {request("", "main", true), "command  not allowed: unknown command"},
      {request("plugin:win|title", "main", false, "https://a.example.com"), nullptr},
      {request("plugin:win|title", "main", false, "https://a.example.org"),
       "command plugin:win|title not allowed for the remote page https://a.example.org"},
      {request("plugin:win|title", "main", true),
       "command plugin:win|title not allowed for the local page trevani://app.invalid"},
      {request("plugin:win|close", "anything", true), nullptr},
      {request("plugin:win|close", "locked", true),
       "command plugin:win|close denied in window \"locked\""},
  };
  auto acl = authority();
  for (const auto& c : cases) {
    auto status = acl.check(c.request);
    // The message after EXPECT_TRUE is evaluated on failure alone, so error() is not called on a
    // status that succeeded.
    if (!c.refusal) {
      EXPECT_TRUE(status) << c.request.key << " in " << c.request.window_label << ": "
                          << status.error();
    } else {
      ASSERT_FALSE(status) << c.request.key << " in " << c.request.window_label;
      EXPECT_EQ(status.error(), c.refusal);
    }
  }
}

TEST(ResolvedAuthority, ScopeJoinsTheGlobalAndTheGrantsCommandScope) {
  auto acl = authority();
  // main matches the grant without a scope and gets just the plug-in's global pattern. side
  // matches the grant with scope 1, whose pattern follows the global one.
  EXPECT_EQ(acl.scope(request("plugin:opener|open_url", "main", true)), urls({"https://*"}));
  EXPECT_EQ(acl.scope(request("plugin:opener|open_url", "side", true)),
            urls({"https://*", "https://side.example/*"}));
  // A refused request has no scope at all.
  EXPECT_EQ(acl.scope(request("plugin:opener|open_url", "setup", true)), ScopeList{});
  EXPECT_EQ(acl.scope(request("plugin:opener|open_url", "main", false, "http://127.0.0.1")),
            ScopeList{});
}

TEST(Authority, TheEmptyAuthorityRefusesEverything) {
  // A subclass has to override check to let anything through.
  Authority none;
  EXPECT_FALSE(none.check(request("plugin:win|show", "main", true)));
  EXPECT_EQ(none.scope(request("plugin:win|show", "main", true)), ScopeList{});
}

}  // namespace
}  // namespace trevani::fw
