#include "framework/acl/resolved_authority.h"

#include <algorithm>

#include "framework/acl/glob.h"

namespace trevani::fw {
namespace {

bool context_matches(const Grant& grant, const CommandRequest& request) {
  if (grant.context == ExecutionContext::local) return request.local;
  return !request.local && glob_match(grant.remote_url, request.origin);
}

bool any_matches(const std::vector<std::string>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, label); });
}

// A window has one web view, and it carries the window's label.
bool label_matches(const Grant& grant, const std::string& label) {
  return any_matches(grant.windows, label) || any_matches(grant.webviews, label);
}

std::string page_description(const CommandRequest& request) {
  std::string origin = request.origin.empty() ? "(unknown origin)" : request.origin;
  return request.local ? "local page " + origin : "remote page " + origin;
}

std::string facility_of_key(const std::string& key) {
  constexpr std::string_view prefix = "plugin:";
  auto bar = key.find('|');
  if (!key.starts_with(prefix) || bar == std::string::npos) return {};
  return key.substr(prefix.size(), bar - prefix.size());
}

void append(std::vector<Json>& into, const std::vector<Json>& entries) {
  into.insert(into.end(), entries.begin(), entries.end());
}

}  // namespace

ResolvedAuthority::ResolvedAuthority(ManifestMap manifests, ResolvedTable table)
    : manifests_(std::move(manifests)), table_(std::move(table)) {
  for (const auto& [key, manifest] : manifests_) {
    auto facility = facility_of(key);
    for (const auto& permission : manifest.permissions) {
      for (const auto& command : permission.allow)
        defined_keys_.insert(command_key(facility, command));
      for (const auto& command : permission.deny)
        defined_keys_.insert(command_key(facility, command));
    }
  }
}

const Grant* ResolvedAuthority::matching_grant(const CommandGrants& commands,
                                               const CommandRequest& request) const {
  auto entry = commands.find(request.key);
  if (entry == commands.end()) return nullptr;
  for (const auto& grant : entry->second)
    if (context_matches(grant, request) && label_matches(grant, request.window_label))
      return &grant;
  return nullptr;
}

Status ResolvedAuthority::check(const CommandRequest& request) const {
  const std::string& key = request.key;
  if (matching_grant(table_.denied, request))
    return fail("command " + key + " denied in window \"" + request.window_label + "\"");
  auto entry = table_.allowed.find(key);
  if (entry == table_.allowed.end()) {
    if (defined_keys_.count(key))
      return fail("command " + key + " not allowed: no capability grants it");
    return fail("command " + key + " not allowed: unknown command");
  }
  const auto& grants = entry->second;
  bool context_ok = std::any_of(grants.begin(), grants.end(), [&](const Grant& grant) {
    return context_matches(grant, request);
  });
  if (!context_ok)
    return fail("command " + key + " not allowed for the " + page_description(request));
  if (!matching_grant(table_.allowed, request))
    return fail("command " + key + " not allowed in window \"" + request.window_label + "\"");
  return {};
}

ScopeList ResolvedAuthority::scope(const CommandRequest& request) const {
  ScopeList scope;
  const Grant* grant = matching_grant(table_.allowed, request);
  if (!grant) return scope;
  auto global = table_.global_scopes.find(facility_of_key(request.key));
  if (global != table_.global_scopes.end()) scope = global->second;
  if (grant->scope) {
    auto command = table_.command_scopes.find(*grant->scope);
    if (command != table_.command_scopes.end()) {
      append(scope.allow, command->second.allow);
      append(scope.deny, command->second.deny);
    }
  }
  return scope;
}

}  // namespace trevani::fw
