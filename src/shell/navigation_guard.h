#pragma once
// Every navigation of the main window: the mode page's selection link goes
// to the gateway's API, the upstream and enterprise origins are re-issued
// through the gateway, everything else passes or fails on its scheme.

#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "net/url.h"

namespace trevani {

struct Core;

/// The reserved pseudo-host of the mode page's selection links.
inline constexpr char selection_host[] = "select.trevani.invalid";

/// True lets the navigation proceed. Never blocks: the work after a
/// cancellation runs on the asynchronous runtime.
bool guard_navigation(const fw::AppHandle& app, const net::Url& url);

/// Whether url's host is the upstream's or an enterprise origin's host.
bool is_trusted_host(const Core& core, const net::Url& url);

/// The host text of an absolute address; nothing when it has none.
std::optional<std::string> host_of(std::string_view text);

/// Schemes that load in the main window.
bool is_allowed_scheme(std::string_view scheme);

}  // namespace trevani
