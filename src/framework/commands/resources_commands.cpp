// The resources facility: releasing what a resource id names.

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"

namespace trevani::fw {
namespace {

Result<Json> close(CommandCall& call) {
  auto rid = u32_arg(call.args(), "rid");
  if (!rid) return fail(rid.error());
  if (!call.services.resources.close(call.window_label(), *rid))
    return fail("no resource with id " + std::to_string(*rid));
  return Json(nullptr);
}

}  // namespace

void add_resources_commands(CommandTable& table) { table["plugin:resources|close"] = close; }

}  // namespace trevani::fw
