#pragma once
// The access control for commands that pages send to the native side.

#include <memory>
#include <string>

#include "base/result.h"
#include "framework/acl/scope_list.h"
#include "framework/json.h"

namespace trevani::fw {

/// One command request from a page, as the native side observed it (never
/// what the page claims about itself).
struct CommandRequest {
  std::string key;           // "plugin:<facility>|<command>"
  std::string window_label;  // the window the page runs in
  bool local = false;        // served by the framework's own scheme
  std::string origin;        // the page's origin
  Json args;
};

/// Decides each request. The empty authority refuses everything.
class Authority {
 public:
  virtual ~Authority() = default;
  virtual Status check(const CommandRequest& request) const;
  /// The scope an allowed request obeys: its facility's global scope and
  /// the command scope of its grant. The empty authority gives none.
  virtual ScopeList scope(const CommandRequest& request) const;
};

}  // namespace trevani::fw
