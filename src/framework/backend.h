#pragma once
// What a toolkit backend gives the framework. The one backend today is
// framework/qt; unit tests use a recording fake (tests/support).

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/context.h"
#include "framework/dialog.h"
#include "framework/menu.h"
#include "framework/window.h"

namespace trevani::fw {

class AppHandle;

class Backend {
 public:
  virtual ~Backend() = default;

  // The event loop.
  virtual bool on_main_thread() const = 0;
  /// Posts a task to the event-loop thread; fails once the loop has ended.
  virtual Status post(std::function<void()> task) = 0;
  /// Runs the loop until exit() and returns the exit code asked for. A
  /// termination signal (SIGTERM, SIGHUP, SIGINT) closes the open dialogs
  /// unanswered and calls on_termination on the loop's thread.
  virtual int run_loop(std::function<void()> on_started, std::function<void()> on_termination) = 0;
  virtual void exit(int code) = 0;
  /// Keeps serving dialogs and posted tasks on the main thread until done() says so.
  virtual void serve_until(const std::function<bool()>& done) = 0;

  // Native dialogs; these work before the application is built.
  virtual DialogAnswer show_message(const MessageDialog& dialog) = 0;
  virtual FolderChoice pick_folder(const FolderDialog& dialog) = 0;

  // Application pieces.
  virtual void take_context(const AppContext& context) = 0;
  virtual Result<WindowPtr> build_window(const WindowConfig& config) = 0;
  virtual Status set_app_menu(const MenuBar& menu, std::function<void(const MenuEvent&)> handler) = 0;
  /// Opens an address with the system's default handler.
  virtual Status open_external(const std::string& url) = 0;
  /// Lets the pages of the windows built from now on send commands, which
  /// the application's authority decides. Once, when the application is built.
  virtual void serve_commands(const AppHandle&) {}

  /// The per-user single-instance guard. Returns false when another instance
  /// runs (it has been told, with our arguments and working directory).
  virtual Result<bool> claim_single_instance(
      const std::string& identifier,
      std::function<void(std::vector<std::string>, std::string)> on_second_start) = 0;
  virtual void release_single_instance() = 0;
};

/// The backend in use; set once by the entry point (or a test) before run().
Backend& backend();
void set_backend(std::unique_ptr<Backend> backend);

}  // namespace trevani::fw
