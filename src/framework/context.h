#pragma once
// The generated configuration the application is built from.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/access.h"
#include "framework/json.h"
#include "framework/semver.h"
#include "net/url.h"

namespace trevani::fw {

/// Embedded pages: key "/index.html" → Brotli-compressed UTF-8 text.
struct PageTable {
  std::map<std::string, std::string> pages;
  std::vector<std::string> csp_global_hashes;                      // empty: no policy
  std::map<std::string, std::vector<std::string>> csp_page_hashes; // empty: no policy
};

struct Settings {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<net::Url> dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  /// Plug-in name → its settings, e.g. "updater".
  std::map<std::string, Json> plugins;
};

struct PackageInfo {
  std::string name;
  Semver version;
  std::string description;
  std::string package_name;
};

/// An image in RGBA form, rows top to bottom.
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

struct AppContext {
  Settings settings;
  PageTable pages;
  std::optional<Image> default_window_icon;
  PackageInfo package;
  std::shared_ptr<const Authority> authority;
};

}  // namespace trevani::fw
