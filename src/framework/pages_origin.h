#pragma once
// Where the framework serves the embedded pages to its web views. The
// pseudo-host never equals localhost or 127.0.0.1, so no gateway page can
// pass for one of ours.

#include "net/url.h"

namespace trevani::fw {

inline constexpr char embedded_pages_scheme[] = "trevani";
inline constexpr char embedded_pages_host[] = "app";
inline constexpr char embedded_pages_origin[] = "trevani://app";

/// A page the framework serves itself.
inline bool is_embedded_page(const net::Url& url) {
  return url.scheme() == embedded_pages_scheme && url.host() == std::string(embedded_pages_host);
}

}  // namespace trevani::fw
