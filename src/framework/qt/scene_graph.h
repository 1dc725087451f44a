#pragma once
// Applies the scene-graph choice; must run before the application object is made.

namespace trevani::fw::qt {

void apply_scene_graph_choice();

}  // namespace trevani::fw::qt
