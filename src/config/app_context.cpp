#include "config/app_context.h"

#include "base/panic.h"
#include "build_settings.h"
#include "config/capability.h"
#include "config/page_table.h"
#include "config/window_icon.h"

namespace trevani::config {
namespace {

fw::Settings make_settings() {
  fw::Settings settings;
  settings.product_name = product_name;
  settings.version = version;
  settings.identifier = identifier;
  auto dev = net::Url::parse(dev_url);
  if (!dev) panic("invalid development address: " + dev.error());
  settings.dev_url = std::move(dev).value();
  settings.frontend_dist = "../ui";
  settings.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  settings.plugins["updater"] = updater_settings();
  return settings;
}

fw::PackageInfo make_package_info() {
  auto parsed = fw::Semver::parse(version);
  if (!parsed) panic("invalid version");
  return fw::PackageInfo{product_name, *parsed, product_name, "Trevani"};
}

}  // namespace

fw::Json updater_settings() {
  return fw::Json{{"endpoints", fw::Json::array({build::update_endpoint})},
                  {"pubkey", build::update_pubkey},
                  {"requireSignedVersion", true}};
}

fw::AppContext make_app_context(fw::PageTable pages) {
  fw::AppContext context;
  context.settings = make_settings();
  context.pages = std::move(pages);
  context.default_window_icon = load_window_icon();
  context.package = make_package_info();
  context.authority = make_main_window_authority();
  return context;
}

}  // namespace trevani::config
