#include <cstdio>
#include <cstdlib>

#include "framework/app.h"
#include "framework/backend.h"

namespace trevani::fw {
namespace {

class SingleInstancePlugin : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondStartCallback callback) : callback_(std::move(callback)) {}
  std::string name() const override { return "single-instance"; }

  Status on_build(AppHandle& app) override {
    auto callback = callback_;
    auto claimed = backend().claim_single_instance(
        app.context().settings.identifier,
        [app, callback](std::vector<std::string> args, std::string cwd) mutable {
          if (callback) callback(app, std::move(args), std::move(cwd));
        });
    if (!claimed) return fail(claimed.error());
    if (!*claimed) {
      // Another instance runs and has been told: this copy ends here.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    return {};
  }

 private:
  SecondStartCallback callback_;
};

// Plug-ins whose services the application handle offers directly.
class ServicePlugin : public Plugin {
 public:
  explicit ServicePlugin(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  Status on_build(AppHandle&) override { return {}; }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondStartCallback callback) {
  return std::make_unique<SingleInstancePlugin>(std::move(callback));
}
std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<ServicePlugin>("dialog"); }
std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<ServicePlugin>("opener"); }

}  // namespace trevani::fw
