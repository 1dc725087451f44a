#pragma once
// The authority built from the permission manifests and the resolved table.

#include <set>
#include <string>

#include "framework/access.h"
#include "framework/acl/manifest.h"
#include "framework/acl/resolved_table.h"

namespace trevani::fw {

class ResolvedAuthority : public Authority {
 public:
  ResolvedAuthority(ManifestMap manifests, ResolvedTable table);

  /// Passes a request only when its key is allowed and not denied for a
  /// grant whose context (local page, or remote origin pattern) and window
  /// or webview label pattern match the page. The refusal says which of
  /// these failed.
  Status check(const CommandRequest& request) const override;
  ScopeList scope(const CommandRequest& request) const override;

  const ResolvedTable& table() const { return table_; }
  const ManifestMap& manifests() const { return manifests_; }

 private:
  const Grant* matching_grant(const CommandGrants& commands, const CommandRequest& request) const;

  ManifestMap manifests_;
  ResolvedTable table_;
  std::set<std::string> defined_keys_;  // every command some manifest names
};

}  // namespace trevani::fw
