#pragma once
// The application menu: the main window's commands, and zoom.

#include <string_view>

#include "framework/app.h"
#include "framework/menu.h"

namespace trevani {

/// The menu bar with its five submenus.
fw::MenuBar build_app_menu();

void handle_menu_event(fw::AppHandle& app, const fw::MenuEvent& event);

/// Clamps to 0.5..3.0, stores it in Core and applies it to the main window.
void set_zoom(const fw::AppHandle& app, double factor);

/// Cookie and navigation to base_url + path ("/local/models", ...).
void open_local_page(const fw::AppHandle& app, std::string_view path);

/// Re-reads the settings and goes back to the gateway's mode page.
void switch_app(const fw::AppHandle& app);

}  // namespace trevani
