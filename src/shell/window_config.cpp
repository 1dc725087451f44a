#include "shell/window_config.h"

namespace trevani {

fw::WindowConfig base_window_config(const char* label) {
  fw::WindowConfig config;
  config.label = label;
  config.page_path = "index.html";
  config.title = display_name;
  config.inner_size = {1320, 880};
  config.min_inner_size = fw::LogicalSize{960, 640};
  config.background = fw::Rgba{234, 235, 236, 255};
  return config;
}

}  // namespace trevani
