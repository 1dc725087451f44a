#pragma once
// When a web view is covered in its background colour. A load from an
// embedded page to any other page swaps in a new renderer view, which starts
// white whatever the page's background; the cover hides that until the new
// page has painted.

#include <optional>
#include <string_view>

#include "net/url.h"

namespace trevani::fw {

/// previous: the target of the view's last load, nothing before its first.
bool leaves_embedded_page(const std::optional<net::Url>& previous, const net::Url& target);

/// The text an isolated-world script logs once a document has painted; the
/// document's address follows it. Any page can log the same text: the worst
/// that does is lift the cover early.
inline constexpr std::string_view paint_report_prefix = "trevani-painted ";

/// True for a paint report from a document that is not an embedded page:
/// the new page the cover waits for, not the one that is being left.
bool reports_new_page_painted(std::string_view console_message);

}  // namespace trevani::fw
