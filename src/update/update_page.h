#pragma once
// The bridge to the embedded update page: its address with the new version,
// and the script that hands it the flow's state through window.trevaniUpdate.

#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"
#include "net/url.h"

namespace trevani {

/// The framework's address of /update.html with the query `version`, or the
/// parser's error text.
Result<net::Url> update_page_url(std::string_view version);

/// The script for one state: {"done":…,"text":…} handed to the page's hook.
std::string update_state_script(std::string_view text, bool done);

/// Evaluates the state script in the main window; nothing without one.
void push_update_state(const fw::AppHandle& app, std::string_view text, bool done);

}  // namespace trevani
