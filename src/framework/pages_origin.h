#pragma once
// Where the framework serves the embedded pages to its web views. The
// pseudo-host lies under the reserved top-level domain "invalid", which no
// real host can have: the navigation guard compares hosts only, so a gateway
// origin on a plain name such as "app" must never match one of our pages.

#include "net/url.h"

namespace trevani::fw {

inline constexpr char embedded_pages_scheme[] = "trevani";
inline constexpr char embedded_pages_host[] = "app.invalid";
inline constexpr char embedded_pages_origin[] = "trevani://app.invalid";

/// A page the framework serves itself.
inline bool is_embedded_page(const net::Url& url) {
  return url.scheme() == embedded_pages_scheme && url.host() == std::string(embedded_pages_host);
}

}  // namespace trevani::fw
