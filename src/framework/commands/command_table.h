#pragma once
// The commands pages may send, by key "plugin:<facility>|<command>". Each
// runs after the access check has passed, on a thread that may block.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/access.h"
#include "framework/app.h"
#include "framework/commands/command_host.h"
#include "framework/commands/event_hub.h"
#include "framework/commands/resource_table.h"
#include "framework/json.h"

namespace trevani::fw {

/// What every command reaches: the application, the toolkit's facts and
/// the per-application registries.
struct CommandServices {
  CommandServices(AppHandle app, std::shared_ptr<CommandHost> host)
      : app(std::move(app)), host(std::move(host)) {}
  AppHandle app;
  /// Never null.
  std::shared_ptr<CommandHost> host;
  ResourceTable resources;
  EventHub events;
};

/// One call: the request as the native side observed it (its window label
/// and origin are never taken from the arguments).
struct CommandCall {
  CommandServices& services;
  const CommandRequest& request;

  const Json& args() const { return request.args; }
  const std::string& window_label() const { return request.window_label; }
  /// The calling window; fails when it has gone meanwhile.
  Result<WindowPtr> window() const;
  /// Facts of the calling window.
  Result<WindowFacts> facts() const;
};

using Command = std::function<Result<Json>(CommandCall&)>;
using CommandTable = std::map<std::string, Command>;

void add_app_commands(CommandTable& table);
void add_dialog_commands(CommandTable& table);
void add_event_commands(CommandTable& table);
void add_opener_commands(CommandTable& table);
void add_path_commands(CommandTable& table);
void add_resources_commands(CommandTable& table);
void add_updater_commands(CommandTable& table);
void add_webview_commands(CommandTable& table);
void add_window_commands(CommandTable& table);

/// The event facility's listen and unlisten, which the app facility's
/// register_listener and remove_listener share.
Command listen_command();
Command unlisten_command();

/// Every command above. A granted key without a handler (the image, menu
/// and tray facilities) is answered as not supported by the dispatcher.
const CommandTable& command_table();

}  // namespace trevani::fw
