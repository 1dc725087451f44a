#pragma once
// What the gateway's control lines do to the main window.

#include <string>

#include "framework/app.h"

namespace trevani {

/// A target sends the main window there through the gateway; an empty one
/// (after trimming) goes back to the mode page.
void navigate_command(const fw::AppHandle& app, const std::string& target);

/// Dispatches the DOM event chat:refresh in the main window.
void refresh_chat(const fw::AppHandle& app);

}  // namespace trevani
