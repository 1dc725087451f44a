#pragma once
// Scope entries that narrow what a permitted command may touch.

#include <vector>

#include "framework/json.h"

namespace trevani::fw {

/// JSON values whose meaning the facility defines (the opener's entries are
/// {"url": pattern}). A value passes when it matches an allow entry and no
/// deny entry.
struct ScopeList {
  std::vector<Json> allow;
  std::vector<Json> deny;
  bool operator==(const ScopeList&) const = default;
};

}  // namespace trevani::fw
