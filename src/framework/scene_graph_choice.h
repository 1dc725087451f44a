#pragma once
// Which scene-graph backend the web views are drawn with. Without hardware
// OpenGL the toolkit's default draws every view through software OpenGL on
// the event-loop thread, which is also the engine's UI thread; its software
// backend is much cheaper there. With hardware OpenGL the default stays.

#include <optional>
#include <string>

namespace trevani::fw {

/// What the machine says about its graphics; each variable as found,
/// nothing when it is unset.
struct GraphicsFacts {
  /// A DRI render node (/dev/dri/renderD*) exists.
  bool render_node = false;
  std::optional<std::string> libgl_always_software;
  /// QTWEBENGINE_CHROMIUM_FLAGS: the engine's switches.
  std::optional<std::string> engine_flags;
  /// QT_QUICK_BACKEND: the user's own choice, which the toolkit honours itself.
  std::optional<std::string> quick_backend;
};

enum class SceneGraph { toolkit_default, software };

SceneGraph choose_scene_graph(const GraphicsFacts& facts);

/// The facts of this process: its environment and /dev/dri.
GraphicsFacts read_graphics_facts();

}  // namespace trevani::fw
