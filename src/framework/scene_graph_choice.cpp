/*
 * Gathers the graphics facts from the environment and /dev/dri, then picks a backend from them.
 * Choosing is kept apart from reading, so choose_scene_graph depends on its argument alone.
 */
#include "framework/scene_graph_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace trevani::fw {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool has_render_node() {
  std::error_code ec;
  // If the folder is missing or unreadable, ec is set and the loop does not run: no render node.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    // A prefix test: "renderD128" counts, "card0" does not.
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// Mesa reads the variable as a boolean: "0", "false", "no" and "n" say no.
bool says_yes(const std::string& value) {
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !lower.empty() && lower != "0" && lower != "false" && lower != "no" && lower != "n";
}

bool gpu_disabled(const std::string& flags) {
  std::istringstream words(flags);
  std::string word;
  // Compares whole words, so "--disable-gpu-compositing" does not count as "--disable-gpu".
  while (words >> word)
    if (word == "--disable-gpu") return true;
  return false;
}

}  // namespace

SceneGraph choose_scene_graph(const GraphicsFacts& facts) {
  // A backend named by the user comes before every other fact; an empty variable counts as unset.
  if (facts.quick_backend && !facts.quick_backend->empty()) return SceneGraph::toolkit_default;
  bool software_gl = !facts.render_node ||
                     (facts.libgl_always_software && says_yes(*facts.libgl_always_software)) ||
                     (facts.engine_flags && gpu_disabled(*facts.engine_flags));
  return software_gl ? SceneGraph::software : SceneGraph::toolkit_default;
}

GraphicsFacts read_graphics_facts() {
  return GraphicsFacts{has_render_node(), env("LIBGL_ALWAYS_SOFTWARE"),
                       env("QTWEBENGINE_CHROMIUM_FLAGS"), env("QT_QUICK_BACKEND")};
}

}  // namespace trevani::fw
