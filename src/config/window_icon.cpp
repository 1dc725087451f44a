#include "config/window_icon.h"

#include <png.h>

#include "config/page_table.h"

namespace trevani::config {

std::optional<fw::Image> load_window_icon() {
  auto icons = embedded_icons();
  auto found = icons.find("32x32.png");
  if (found == icons.end()) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, found->second.data(), found->second.size()))
    return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  fw::Image icon;
  icon.width = image.width;
  icon.height = image.height;
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

}  // namespace trevani::config
