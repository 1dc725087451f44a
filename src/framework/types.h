#pragma once
// Plain types of the web-view framework's interface. No toolkit type here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trevani::fw {

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct LogicalSize {
  double width, height;
};

enum class PageLoadEvent { started, finished };

/// The answer to a page's request for a new window.
enum class NewWindowResponse { allow, deny };

enum class WindowEventKind {
  close_requested,
  destroyed,
  resized,
  moved,
  focused,
  unfocused,
  scale_changed,
  theme_changed,
  drag_drop,
};

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

enum class RunEventKind { ready, exit_requested, exit, window_event, other };

struct RunEvent {
  RunEventKind kind;
  std::optional<WindowEvent> window;  // for window_event
  std::optional<int> exit_code;       // for exit_requested and exit
};

struct Cookie {
  enum class SameSite { none, lax, strict };
  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  bool http_only = false;
  bool secure = false;
  std::optional<SameSite> same_site;
};

}  // namespace trevani::fw
