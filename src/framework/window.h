#pragma once
// A window and its web view, reached by label. Every operation may be called
// from any thread: the backend carries it out on the event-loop thread. A
// window that no longer exists turns every operation into a no-op that fails.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "framework/types.h"
#include "net/url.h"

namespace trevani::fw {

class Window;

using NavigationHandler = std::function<bool(const net::Url&)>;
using NewWindowHandler = std::function<NewWindowResponse(const net::Url&)>;
using PageLoadHandler = std::function<void(Window&, const net::Url&, PageLoadEvent)>;
using TitleHandler = std::function<void(Window&, const std::string&)>;
using WindowEventHandler = std::function<void(const WindowEvent&)>;

/// What a window is built with. Handlers run on the event-loop thread.
struct WindowConfig {
  std::string label;
  /// Path of an embedded page, e.g. "index.html".
  std::string page_path;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  /// For the window and its web view.
  std::optional<Rgba> background;
  /// Runs at the start of every document of the top-level frame; empty: none.
  std::string main_frame_init_script;
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  PageLoadHandler on_page_load;
  TitleHandler on_title;
};

/// A window handle that dialogs can be owned by.
struct NativeHandle {
  std::uintptr_t value = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Status navigate(const net::Url& url) = 0;
  /// Evaluates script in the main frame; the result is not waited for.
  virtual Status eval(std::string script) = 0;
  /// Hands one cookie to the web view's cookie store; fails only when the
  /// request cannot be delivered.
  virtual Status set_cookie(const Cookie& cookie) = 0;
  virtual Status set_title(std::string title) = 0;
  virtual Status set_zoom(double factor) = 0;

  virtual Result<bool> is_devtools_open() = 0;
  virtual Status open_devtools() = 0;
  virtual Status close_devtools() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Status set_fullscreen(bool on) = 0;

  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
  /// Asks the window to close, as the user's close request does.
  virtual Status close() = 0;

  virtual std::optional<NativeHandle> native_handle() = 0;

  /// Adds a listener for this window's events.
  virtual void on_window_event(WindowEventHandler handler) = 0;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace trevani::fw
