#pragma once
// The application-wide menu, built into every window that has no menu of its own.

#include <QMainWindow>
#include <functional>

#include "framework/menu.h"

namespace trevani::fw::qt {

/// Rebuilds window's menu bar from menu; own items call on_item with their id.
void install_menu(QMainWindow& window, const MenuBar& menu,
                  const std::function<void(const std::string&)>& on_item);

/// "CmdOrCtrl+Plus" → the key sequences Qt understands (zoom-in also as Ctrl+=,
/// which is how the key arrives inside a web view).
QList<QKeySequence> accelerator_keys(const std::string& accelerator);

}  // namespace trevani::fw::qt
