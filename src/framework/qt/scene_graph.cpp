/*
 * Switches Qt Quick to its software renderer when the graphics facts call for it, and otherwise
 * changes nothing.
 */
#include "framework/qt/scene_graph.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "framework/scene_graph_choice.h"

namespace trevani::fw::qt {

void apply_scene_graph_choice() {
  if (choose_scene_graph(read_graphics_facts()) == SceneGraph::software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace trevani::fw::qt
