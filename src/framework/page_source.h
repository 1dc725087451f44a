#pragma once
// Serves the embedded page table: decompressed each time a page is asked for.

#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/context.h"

namespace trevani::fw {

/// The page whose key equals path ("/index.html"), decompressed.
Result<std::string> load_embedded_page(const PageTable& table, std::string_view path);

/// The MIME type the framework serves a page path with.
std::string page_mime_type(std::string_view path);

}  // namespace trevani::fw
