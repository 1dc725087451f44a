#pragma once
// The embedded pages and bundle icons, generated at build time.

#include <map>
#include <string>

#include "framework/context.h"

namespace trevani::config {

/// "/index.html" and "/update.html", Brotli-compressed.
fw::PageTable embedded_page_table();

/// Bundle icon file name ("32x32.png", ...) → PNG bytes.
std::map<std::string, std::string> embedded_icons();

}  // namespace trevani::config
