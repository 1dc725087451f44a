#include "framework/acl/resolve.h"

#include <algorithm>
#include <set>
#include <utility>

namespace trevani::fw {
namespace {

struct Reached {
  std::string manifest_key;
  const Permission* permission;
};

struct QualifiedName {
  std::string manifest_key;
  std::string name;
};

Result<QualifiedName> split_identifier(const std::string& identifier) {
  auto colon = identifier.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == identifier.size())
    return fail("malformed permission identifier \"" + identifier + "\"");
  return QualifiedName{identifier.substr(0, colon), identifier.substr(colon + 1)};
}

const PermissionSet* find_set(const Manifest& manifest, const std::string& name) {
  if (name == "default" && manifest.default_set) return &*manifest.default_set;
  for (const auto& set : manifest.sets)
    if (set.identifier == name) return &set;
  return nullptr;
}

const Permission* find_permission(const Manifest& manifest, const std::string& name) {
  for (const auto& permission : manifest.permissions)
    if (permission.identifier == name) return &permission;
  return nullptr;
}

// Walks one identifier down to its permissions. Each identifier is visited
// once per capability, which also ends any cycle between sets.
class Expander {
 public:
  explicit Expander(const ManifestMap& manifests) : manifests_(manifests) {}

  Status expand(const std::string& identifier) {
    if (!visited_.insert(identifier).second) return {};
    auto name = split_identifier(identifier);
    if (!name) return fail(name.error());
    auto manifest = manifests_.find(name->manifest_key);
    if (manifest == manifests_.end())
      return fail("unknown permission manifest \"" + name->manifest_key + "\" in \"" + identifier +
                  "\"");
    if (const auto* permission = find_permission(manifest->second, name->name)) {
      reached_.push_back({name->manifest_key, permission});
      return {};
    }
    const auto* set = find_set(manifest->second, name->name);
    if (!set)
      return fail("unknown permission \"" + name->name + "\" in manifest \"" + name->manifest_key +
                  "\"");
    for (const auto& member : set->permissions) {
      bool qualified = member.find(':') != std::string::npos;
      auto status = expand(qualified ? member : name->manifest_key + ":" + member);
      if (!status) return status;
    }
    return {};
  }

  const std::vector<Reached>& reached() const { return reached_; }

 private:
  const ManifestMap& manifests_;
  std::set<std::string> visited_;
  std::vector<Reached> reached_;
};

std::vector<Grant> grants_of(const Capability& capability) {
  std::vector<Grant> grants;
  Grant grant;
  grant.windows = capability.windows;
  grant.webviews = capability.webviews;
  if (capability.local) grants.push_back(grant);
  for (const auto& url : capability.remote_urls) {
    grant.context = ExecutionContext::remote;
    grant.remote_url = url;
    grants.push_back(grant);
  }
  return grants;
}

void add_grant(std::vector<Grant>& grants, const Grant& grant) {
  if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
}

void append_new(std::vector<Json>& into, const std::vector<Json>& entries) {
  for (const auto& entry : entries)
    if (std::find(into.begin(), into.end(), entry) == into.end()) into.push_back(entry);
}

void add_permission(ResolvedTable& table, const Reached& reached,
                    const std::vector<Grant>& base_grants) {
  const Permission& permission = *reached.permission;
  std::string facility = facility_of(reached.manifest_key);
  bool has_commands = !permission.allow.empty() || !permission.deny.empty();
  std::optional<std::uint64_t> scope;
  if (permission.scope && !has_commands) {
    auto& global = table.global_scopes[facility];
    append_new(global.allow, permission.scope->allow);
    append_new(global.deny, permission.scope->deny);
  } else if (permission.scope) {
    scope = table.command_scopes.size() + 1;
    table.command_scopes[*scope] = *permission.scope;
  }
  for (Grant grant : base_grants) {
    grant.scope = scope;
    for (const auto& command : permission.allow)
      add_grant(table.allowed[command_key(facility, command)], grant);
    for (const auto& command : permission.deny)
      add_grant(table.denied[command_key(facility, command)], grant);
  }
}

}  // namespace

Result<ResolvedTable> resolve_capabilities(const std::vector<Capability>& capabilities,
                                           const ManifestMap& manifests) {
  ResolvedTable table;
  for (const auto& capability : capabilities) {
    Expander expander(manifests);
    for (const auto& identifier : capability.permissions) {
      auto status = expander.expand(identifier);
      if (!status) return fail("capability \"" + capability.identifier + "\": " + status.error());
    }
    auto grants = grants_of(capability);
    for (const auto& reached : expander.reached()) add_permission(table, reached, grants);
  }
  return table;
}

}  // namespace trevani::fw
