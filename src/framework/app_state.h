#pragma once
// The shared state behind every AppHandle.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

#include "framework/app.h"

namespace trevani::fw {

struct AppState {
  AppContext context;
  AsyncRuntime async;
  SetupHook setup;
  RunEventHandler run_handler;

  std::mutex states_lock;  // guards states
  std::map<std::type_index, std::shared_ptr<void>> states;

  std::mutex windows_lock;  // guards windows
  std::map<std::string, WindowPtr, std::less<>> windows;

  std::mutex menu_lock;  // guards menu_handler
  MenuEventHandler menu_handler;

  std::mutex exit_lock;  // guards exit_code
  /// The code the process ends with: an explicit exit() wins over the
  /// automatic exit after the last window has gone.
  std::optional<int> exit_code;
  bool exit_code_explicit = false;

  std::mutex restart_lock;  // guards restart_program
  std::optional<std::string> restart_program;
};

}  // namespace trevani::fw
