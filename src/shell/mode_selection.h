#pragma once
// The shell's two calls to the gateway's local API besides the settings:
// the mode page's selection, and the answer to a work-folder request.

#include <string>

#include "base/json_text.h"
#include "framework/app.h"

namespace trevani {

/// POST /local/mode with the selection, then act on the answer. Blocking pool.
void select_app(const fw::AppHandle& app, const std::string& query);

/// The selection object: one string member per pair, the last value winning.
Json selection_object(const std::string& query);

/// Hands the failure text to the mode page (or its element `err`).
void report_enter_failed(fw::Window& window, const std::string& message);

/// Folder dialog, then POST /local/workspace/picked with id and path.
void pick_workspace(const fw::AppHandle& app, const std::string& request_id);

}  // namespace trevani
