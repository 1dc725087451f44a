#include "shell/core.h"

#include "shell/gateway_addresses.h"

namespace trevani {

void set_upstream(Core& core, std::string_view address) { core.upstream.set(origin_text(address)); }

}  // namespace trevani
