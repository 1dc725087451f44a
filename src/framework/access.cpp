#include "framework/access.h"

namespace trevani::fw {

Status Authority::check(const CommandRequest& request) const {
  return fail("command " + request.key + " not allowed: no capability");
}

ScopeList Authority::scope(const CommandRequest&) const { return {}; }

}  // namespace trevani::fw
