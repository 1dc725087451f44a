// The app facility: questions about the application, and listeners for its
// events (the same registry as the event facility's).

#include "framework/commands/command_table.h"
#include "framework/commands/framework_version.h"
#include "framework/updater/endpoint.h"

namespace trevani::fw {

void add_app_commands(CommandTable& table) {
  auto add = [&](const char* command, Command fn) {
    table["plugin:app|" + std::string(command)] = std::move(fn);
  };
  // The kind of package this build is distributed in, as the updater names it.
  add("bundle_type",
      [](CommandCall&) -> Result<Json> { return Json(EndpointValues{}.bundle_type); });
  add("framework_version", [](CommandCall&) -> Result<Json> { return Json(framework_version); });
  add("identifier", [](CommandCall& call) -> Result<Json> {
    return Json(call.services.app.context().settings.identifier);
  });
  add("name", [](CommandCall& call) -> Result<Json> {
    return Json(call.services.app.context().package.name);
  });
  add("version", [](CommandCall& call) -> Result<Json> {
    return Json(call.services.app.context().package.version.text());
  });
  add("supports_multiple_windows", [](CommandCall&) -> Result<Json> { return Json(true); });
  add("register_listener", listen_command());
  add("remove_listener", unlisten_command());
}

}  // namespace trevani::fw
