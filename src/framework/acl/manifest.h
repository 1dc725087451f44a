#pragma once
// Permission manifests and capabilities: the data the access control is
// resolved from. A manifest belongs to one facility ("core:window",
// "dialog", ...) and names its permissions and permission sets; a capability
// grants some of them to the pages of some windows.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/acl/scope_list.h"

namespace trevani::fw {

/// Allows or denies commands of its facility, or carries a scope.
struct Permission {
  std::string identifier;  // "allow-close", relative to its manifest
  std::string description;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
  std::optional<ScopeList> scope;
};

/// A named group of permissions or other sets. A member without a colon is a
/// name in the same manifest; "core:path:default" names another manifest's.
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct Manifest {
  std::optional<PermissionSet> default_set;  // identifier "default"
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;
};

/// Manifest key ("core", "core:window", "opener", ...) → manifest.
using ManifestMap = std::map<std::string, Manifest>;

/// Which pages a capability admits. Local: pages the framework serves from
/// its own scheme; remote: pages whose origin matches one of the patterns.
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
  bool local = true;
  std::vector<std::string> remote_urls;  // empty: no remote page
  /// "<manifest key>:<permission or set name>", e.g. "core:window:allow-show".
  std::vector<std::string> permissions;
};

}  // namespace trevani::fw
