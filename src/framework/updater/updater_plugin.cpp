// The updater plug-in: at start-up it cleans up after an install that was
// interrupted, and it makes updater builders from the application settings.

#include <filesystem>

#include "build_settings.h"
#include "framework/app.h"
#include "framework/updater/package_install.h"
#include "framework/updater/updater.h"
#include "platform/paths.h"

namespace trevani::fw {
namespace {

Result<InstallTarget> install_target_of(const AppHandle& app) {
  auto dir = app.resource_dir();
  if (!dir) return fail(dir.error());
  auto executable = platform::executable_path();
  if (!executable) return fail(executable.error());
  return InstallTarget{*dir, std::filesystem::path(*executable).filename().string()};
}

class UpdaterPlugin : public Plugin {
 public:
  std::string name() const override { return "updater"; }
  Status on_build(AppHandle& app) override {
    if (auto dir = app.resource_dir())
      app.async().spawn_blocking([dir = *dir] { (void)recover_install_folder(dir); });
    return {};
  }
};

}  // namespace

UpdaterBuilder updater_builder(const AppHandle& app) {
  const auto& plugins = app.context().settings.plugins;
  auto settings = plugins.find("updater");
  UpdaterBuilder builder(settings == plugins.end() ? Json() : settings->second,
                         app.context().package.version);
  builder.ca_file(build::update_ca_file).install_target(install_target_of(app));
  return builder;
}

std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace trevani::fw
