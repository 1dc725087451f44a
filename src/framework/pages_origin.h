#pragma once
// Where the framework serves the embedded pages to its web views. The
// pseudo-host never equals localhost or 127.0.0.1, so no gateway page can
// pass for one of ours.

namespace trevani::fw {

inline constexpr char embedded_pages_scheme[] = "trevani";
inline constexpr char embedded_pages_host[] = "app";
inline constexpr char embedded_pages_origin[] = "trevani://app";

}  // namespace trevani::fw
