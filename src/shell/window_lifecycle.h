#pragma once
// How the windows come and go: a second start raises ours; the main window
// destroyed during mode selection ends the application.

#include <string>
#include <vector>

#include "framework/app.h"

namespace trevani {

/// The single-instance callback: the arguments and folder are dropped unread.
void raise_existing_window(fw::AppHandle& app, std::vector<std::string> args, std::string cwd);

/// The main window's event listener.
void exit_when_main_destroyed(const fw::AppHandle& app, const fw::WindowEvent& event);

}  // namespace trevani
