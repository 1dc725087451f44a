#pragma once
// What both windows share: size, minimum size, title and background.

#include "framework/window.h"

namespace trevani {

inline constexpr char boot_window_label[] = "setup";
inline constexpr char main_window_label[] = "main";
inline constexpr char display_name[] = "澄屿";

/// 1320 by 880, at least 960 by 640, titled "澄屿", #EAEBEC, on the boot page.
fw::WindowConfig base_window_config(const char* label);

}  // namespace trevani
