#pragma once
// The table the access control consults for every request from a page:
// the outcome of resolving the capabilities against the manifests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/acl/scope_list.h"
#include "framework/json.h"

namespace trevani::fw {

enum class ExecutionContext { local, remote };

/// Where one capability lets a command run.
struct Grant {
  ExecutionContext context = ExecutionContext::local;
  std::string remote_url;              // origin pattern, for remote grants
  std::vector<std::string> windows;    // label patterns
  std::vector<std::string> webviews;   // label patterns
  std::optional<std::uint64_t> scope;  // into ResolvedTable::command_scopes
  bool operator==(const Grant&) const = default;
};

/// Command key "plugin:<facility>|<command>" → its grants.
using CommandGrants = std::map<std::string, std::vector<Grant>>;

struct ResolvedTable {
  CommandGrants allowed;
  CommandGrants denied;
  std::map<std::uint64_t, ScopeList> command_scopes;
  /// Facility ("opener") → the scope every command of it obeys.
  std::map<std::string, ScopeList> global_scopes;
};

/// "plugin:<facility>|<command>"
std::string command_key(const std::string& facility, const std::string& command);

/// The facility of a manifest key: "core:window" → "window", "dialog" → "dialog".
std::string facility_of(const std::string& manifest_key);

/// The table as JSON: {"allowed_commands", "denied_commands",
/// "command_scopes", "global_scopes"}; each grant as {"context", "remote_url"
/// (remote grants only), "windows", "webviews", "scope"}.
Json table_to_json(const ResolvedTable& table);

}  // namespace trevani::fw
