#pragma once
// The application: builder with plug-ins and a set-up hook, a cloneable
// thread-safe handle, and the run loop that ends the process.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/result.h"
#include "framework/async_runtime.h"
#include "framework/context.h"
#include "framework/dialog.h"
#include "framework/menu.h"
#include "framework/types.h"
#include "framework/window.h"

namespace trevani::fw {

class AppHandle;
struct AppState;

using MenuEventHandler = std::function<void(AppHandle&, const MenuEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, const RunEvent&)>;
using SetupHook = std::function<Status(AppHandle&)>;

/// A plug-in joins the application when it is built, in registration order.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual Status on_build(AppHandle& app) = 0;
};

/// Cheap to copy; every copy reaches the same application. Safe on any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  /// Registers a value by its type; keeps the first one. True when stored.
  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return manage_any(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  /// The registered value of type T, or null.
  template <class T>
  std::shared_ptr<T> try_state() const {
    return std::static_pointer_cast<T>(state_any(typeid(T)));
  }
  /// The registered value of type T; a default-made one is registered on
  /// first use (when two threads race, both get the one kept).
  template <class T>
  std::shared_ptr<T> state_on_first_use() const {
    if (auto value = try_state<T>()) return value;
    manage(std::make_shared<T>());
    return try_state<T>();
  }

  Status run_on_main_thread(std::function<void()> task) const;

  /// The window with this label, or null.
  WindowPtr get_window(std::string_view label) const;
  /// On the event-loop thread only.
  Result<WindowPtr> build_window(WindowConfig config) const;

  Status set_app_menu(const MenuBar& menu, MenuEventHandler handler) const;

  /// Ends the event loop with this exit code; the exit run event follows.
  void exit(int code) const;
  /// Exits through the normal exit step, then starts the installed program
  /// again in place of this process. Never returns.
  [[noreturn]] void restart() const;

  /// The folder of the real executable.
  Result<std::string> resource_dir() const;
  /// The per-user data folder of the application's identifier.
  Result<std::string> app_data_dir() const;

  const AppContext& context() const;
  AsyncRuntime& async() const;

  // Dialog plug-in: blocking, from any thread.
  DialogAnswer message(const MessageDialog& dialog) const;
  FolderChoice pick_folder(const FolderDialog& dialog) const;
  // Opener plug-in.
  Status open_url(const std::string& url) const;

 private:
  bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_any(std::type_index type) const;
  std::shared_ptr<AppState> state_;
};

class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
  AppHandle handle() const { return AppHandle(state_); }
  /// Runs the event loop: the set-up hook at the ready event, then every run
  /// event to handler. Ends the process with the exit code asked for.
  [[noreturn]] void run(RunEventHandler handler);

 private:
  std::shared_ptr<AppState> state_;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  /// Builds the application from the generated configuration.
  Result<App> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
};

// The plug-ins of this framework.
using SecondStartCallback =
    std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
std::unique_ptr<Plugin> single_instance_plugin(SecondStartCallback callback);
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> updater_plugin();
std::unique_ptr<Plugin> opener_plugin();

}  // namespace trevani::fw
