#include "framework/app.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/panic.h"
#include "framework/app_state.h"
#include "framework/backend.h"
#include "platform/paths.h"

namespace trevani::fw {
namespace {

// The installed executable as it was at start: an update swaps new files in
// under this path, while /proc/self/exe goes on naming the old file.
const Result<std::string>& installed_executable() {
  static const Result<std::string> path = platform::executable_path();
  return path;
}

void send_run_event(AppState& state, const RunEvent& event) {
  if (state.run_handler) {
    AppHandle handle(std::shared_ptr<AppState>(&state, [](AppState*) {}));
    state.run_handler(handle, event);
  }
}

// Who asks: an explicit exit() sets its code; the last window gone and a
// termination signal keep a code already asked for.
enum class ExitAsker { explicit_call, last_window, signal };

bool exit_asked(AppState& state) {
  std::lock_guard guard(state.exit_lock);
  return state.exit_code.has_value();
}

void request_exit(const std::shared_ptr<AppState>& state, int code, ExitAsker asker) {
  bool automatic = asker != ExitAsker::explicit_call;
  {
    std::lock_guard guard(state->exit_lock);
    // A signal always goes on to the loop: an earlier request may be held by a dialog.
    if (asker == ExitAsker::last_window && state->exit_code) return;
    if (!automatic || !state->exit_code_explicit) state->exit_code = code;
    if (!automatic) state->exit_code_explicit = true;
  }
  auto posted = backend().post([state, code] {
    send_run_event(*state, RunEvent{RunEventKind::exit_requested, std::nullopt, code});
    backend().exit(code);
  });
  if (!posted) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

// Drops the window from the registry when it is destroyed, and passes its
// events on as run events.
void watch_window(const std::shared_ptr<AppState>& state, const WindowPtr& window) {
  std::weak_ptr<AppState> weak = state;
  window->on_window_event([weak](const WindowEvent& event) {
    auto state = weak.lock();
    if (!state) return;
    bool last = false;
    if (event.kind == WindowEventKind::destroyed) {
      std::lock_guard guard(state->windows_lock);
      state->windows.erase(event.label);
      last = state->windows.empty();
    }
    send_run_event(*state, RunEvent{RunEventKind::window_event, event, std::nullopt});
    if (last) request_exit(state, 0, ExitAsker::last_window);
  });
}

}  // namespace

bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard guard(state_->states_lock);
  return state_->states.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> AppHandle::state_any(std::type_index type) const {
  std::lock_guard guard(state_->states_lock);
  auto found = state_->states.find(type);
  return found == state_->states.end() ? nullptr : found->second;
}

Status AppHandle::run_on_main_thread(std::function<void()> task) const {
  // Once the exit is asked for, tasks still queued are dropped unrun: the
  // application is ending, nothing more may start.
  return backend().post([state = state_, task = std::move(task)] {
    if (!exit_asked(*state)) run_or_exit_on_panic(task);
  });
}

WindowPtr AppHandle::get_window(std::string_view label) const {
  std::lock_guard guard(state_->windows_lock);
  auto found = state_->windows.find(label);
  return found == state_->windows.end() ? nullptr : found->second;
}

Result<WindowPtr> AppHandle::build_window(WindowConfig config) const {
  if (get_window(config.label))
    return fail("a window with the label `" + config.label + "` already exists");
  auto window = backend().build_window(config);
  if (!window) return window;
  {
    std::lock_guard guard(state_->windows_lock);
    state_->windows.emplace(config.label, *window);
  }
  watch_window(state_, *window);
  return window;
}

Status AppHandle::set_app_menu(const MenuBar& menu, MenuEventHandler handler) const {
  {
    std::lock_guard guard(state_->menu_lock);
    state_->menu_handler = std::move(handler);
  }
  std::weak_ptr<AppState> weak = state_;
  return backend().set_app_menu(menu, [weak](const MenuEvent& event) {
    auto state = weak.lock();
    if (!state) return;
    MenuEventHandler handler;
    {
      std::lock_guard guard(state->menu_lock);
      handler = state->menu_handler;
    }
    AppHandle app(state);
    if (handler) handler(app, event);
  });
}

void AppHandle::exit(int code) const { request_exit(state_, code, ExitAsker::explicit_call); }

void AppHandle::restart() const {
  const auto& program = installed_executable();
  {
    std::lock_guard guard(state_->restart_lock);
    state_->restart_program = program ? *program : std::string("/proc/self/exe");
  }
  request_exit(state_, 0, ExitAsker::explicit_call);
  // The event loop ends, runs the exit step and replaces this process.
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}

Result<std::string> AppHandle::resource_dir() const {
  const auto& program = installed_executable();
  if (!program) return program;
  return std::filesystem::path(*program).parent_path().string();
}

Result<std::string> AppHandle::app_data_dir() const {
  auto base = platform::user_data_dir();
  if (!base) return base;
  return *base + "/" + state_->context.settings.identifier;
}

const AppContext& AppHandle::context() const { return state_->context; }
AsyncRuntime& AppHandle::async() const { return state_->async; }

DialogAnswer AppHandle::message(const MessageDialog& dialog) const {
  return backend().show_message(dialog);
}

FolderChoice AppHandle::pick_folder(const FolderDialog& dialog) const {
  return backend().pick_folder(dialog);
}

Status AppHandle::open_url(const std::string& url) const { return backend().open_external(url); }

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Result<App> Builder::build(AppContext context) {
  (void)installed_executable();  // pinned before anything can replace it
  auto state = std::make_shared<AppState>();
  state->context = std::move(context);
  state->setup = std::move(setup_);
  AppHandle handle(state);
  // Plug-ins first: a second copy hands over to the first in single-instance
  // and ends there, before the web engine is started for it.
  for (auto& plugin : plugins_) {
    if (auto status = plugin->on_build(handle); !status)
      return fail("plugin " + plugin->name() + " failed: " + status.error());
  }
  backend().take_context(state->context);
  backend().serve_commands(handle);
  return App(state);
}

void App::run(RunEventHandler handler) {
  state_->run_handler = std::move(handler);
  auto state = state_;
  auto on_started = [state] {
    AppHandle app(state);
    if (state->setup) {
      if (auto status = state->setup(app); !status) panic("Failed to setup app: " + status.error());
    }
    send_run_event(*state, RunEvent{RunEventKind::ready, std::nullopt, std::nullopt});
  };
  auto on_termination = [state] { request_exit(state, 0, ExitAsker::signal); };
  int loop_code = backend().run_loop(on_started, on_termination);
  int code = loop_code;
  {
    std::lock_guard guard(state->exit_lock);
    if (state->exit_code) code = *state->exit_code;
  }
  run_or_exit_on_panic([&] { send_run_event(*state, RunEvent{RunEventKind::exit, std::nullopt, code}); });
  backend().release_single_instance();

  std::optional<std::string> restart;
  {
    std::lock_guard guard(state->restart_lock);
    restart = state->restart_program;
  }
  std::fflush(nullptr);
  if (restart) {
    // Nothing of this instance (sockets, pipes) may reach the new one.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    char* argv[] = {restart->data(), nullptr};
    execv(restart->c_str(), argv);
    std::perror("trevani: restart failed");
  }
  std::_Exit(code);
}

}  // namespace trevani::fw
