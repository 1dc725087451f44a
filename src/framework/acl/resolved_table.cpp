#include "framework/acl/resolved_table.h"

#include <string_view>

namespace trevani::fw {
namespace {

Json grant_to_json(const Grant& grant) {
  Json json = {
      {"context", grant.context == ExecutionContext::local ? "local" : "remote"},
      {"windows", grant.windows},
      {"webviews", grant.webviews},
      {"scope", grant.scope ? Json(*grant.scope) : Json(nullptr)},
  };
  if (grant.context == ExecutionContext::remote) json["remote_url"] = grant.remote_url;
  return json;
}

Json grants_to_json(const CommandGrants& commands) {
  Json json = Json::object();
  for (const auto& [key, grants] : commands) {
    Json list = Json::array();
    for (const auto& grant : grants) list.push_back(grant_to_json(grant));
    json[key] = std::move(list);
  }
  return json;
}

Json scope_to_json(const ScopeList& scope) {
  return {{"allow", scope.allow}, {"deny", scope.deny}};
}

}  // namespace

std::string command_key(const std::string& facility, const std::string& command) {
  return "plugin:" + facility + "|" + command;
}

std::string facility_of(const std::string& manifest_key) {
  constexpr std::string_view core = "core:";
  if (manifest_key.starts_with(core)) return manifest_key.substr(core.size());
  return manifest_key;
}

Json table_to_json(const ResolvedTable& table) {
  Json command_scopes = Json::object();
  for (const auto& [id, scope] : table.command_scopes)
    command_scopes[std::to_string(id)] = scope_to_json(scope);
  Json global_scopes = Json::object();
  for (const auto& [facility, scope] : table.global_scopes)
    global_scopes[facility] = scope_to_json(scope);
  return {
      {"allowed_commands", grants_to_json(table.allowed)},
      {"denied_commands", grants_to_json(table.denied)},
      {"command_scopes", std::move(command_scopes)},
      {"global_scopes", std::move(global_scopes)},
  };
}

}  // namespace trevani::fw
