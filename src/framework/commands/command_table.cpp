/*
 * Looks up the calling window by its label and builds the shared table of commands. The lookup is
 * repeated on each call, so a window that closed meanwhile yields an error.
 */
#include "framework/commands/command_table.h"

namespace trevani::fw {

Result<WindowPtr> CommandCall::window() const {
  auto window = services.app.get_window(request.window_label);
  if (!window) return fail("window \"" + request.window_label + "\" no longer exists");
  return window;
}

Result<WindowFacts> CommandCall::facts() const {
  auto facts = services.host ? services.host->window_facts(request.window_label) : std::nullopt;
  if (!facts) return fail("window \"" + request.window_label + "\" no longer exists");
  return std::move(*facts);
}

const CommandTable& command_table() {
  // Filled once, on first use; C++ makes this initialisation thread-safe, and the const table can
  // then be read without a lock.
  static const CommandTable table = [] {
    CommandTable commands;
    add_app_commands(commands);
    add_dialog_commands(commands);
    add_event_commands(commands);
    add_opener_commands(commands);
    add_path_commands(commands);
    add_resources_commands(commands);
    add_updater_commands(commands);
    add_webview_commands(commands);
    add_window_commands(commands);
    return commands;
  }();
  return table;
}

}  // namespace trevani::fw
