#pragma once
// What the page commands need from the toolkit beyond the framework's window
// interface: facts about windows and monitors, and the file dialogs. The
// backend implements it; every call may come from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/window.h"

namespace trevani::fw {

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

enum class Theme { light, dark };

/// One window's state, read at one moment.
struct WindowFacts {
  std::string title;
  PhysicalPosition inner_position, outer_position;
  PhysicalSize inner_size, outer_size;
  /// The web view inside the window, relative to the window's inner area.
  PhysicalPosition webview_position;
  PhysicalSize webview_size;
  double scale_factor = 1.0;
  bool always_on_top = false, closable = true, decorated = true, enabled = true;
  bool focused = false, fullscreen = false, maximizable = true, maximized = false;
  bool minimizable = true, minimized = false, resizable = true, visible = false;
  Theme theme = Theme::light;
  std::optional<Monitor> current_monitor;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;  // open only
  std::optional<NativeHandle> owner;
};

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  /// Nothing when no window has this label.
  virtual std::optional<WindowFacts> window_facts(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual PhysicalPosition cursor_position() = 0;
  virtual Status toggle_maximize(const std::string& label) = 0;

  /// The chosen files; empty when the user cancelled. Blocking.
  virtual std::vector<std::string> open_files(const FileDialog& dialog) = 0;
  /// The chosen file; nothing when the user cancelled. Blocking.
  virtual std::optional<std::string> save_file(const FileDialog& dialog) = 0;
  /// Shows the file browser on the folder holding path, the item selected
  /// where the file browser can.
  virtual Status reveal_in_file_browser(const std::string& path) = 0;
};

}  // namespace trevani::fw
