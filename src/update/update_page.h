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

/// Whether url is the embedded update page (any query).
bool is_update_page(const net::Url& url);

/// The script for one state: {"done":…,"text":…} handed to the page's hook.
std::string update_state_script(std::string_view text, bool done);

/// Posts the state to the event-loop thread, which keeps it as the latest and
/// evaluates it in the main window; nothing without one, or once the loop has
/// ended. Any thread.
void push_update_state(const fw::AppHandle& app, std::string_view text, bool done);

/// Evaluates the latest state again, if there is one: a state posted while the
/// update page was still loading went to the document that the page replaced.
/// For the update page's finished load. On the event-loop thread.
void reshow_update_state(const fw::AppHandle& app, fw::Window& window);

}  // namespace trevani
