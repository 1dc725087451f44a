// The app with seams that only this test binary has: the real backend
// wrapped so that tests can make the build fail, the boot window fail, or a
// background thread panic. Each seam is chosen by an environment variable
// that only this binary reads.
//   TREVANI_SEAM_BUILD_ERROR=<text>      the application build fails with text
//   TREVANI_SEAM_WINDOW_ERROR=<label>    building that window fails
//   TREVANI_SEAM_BACKGROUND_PANIC=<ms>   a background thread panics after ms
//   TREVANI_SEAM_DIALOG_LOG=<file>       each message box shown is described there

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/panic.h"
#include "framework/qt/qt_backend.h"
#include "dialog_log.h"
#include "shell/run.h"

namespace trevani {
namespace {

const char* seam(const char* name) { return std::getenv(name); }

class SeamBackend : public fw::Backend {
 public:
  explicit SeamBackend(std::unique_ptr<fw::Backend> real) : real_(std::move(real)) {}

  bool on_main_thread() const override { return real_->on_main_thread(); }
  Status post(std::function<void()> task) override { return real_->post(std::move(task)); }
  int run_loop(std::function<void()> on_started, std::function<void()> on_termination) override {
    if (const char* delay = seam("TREVANI_SEAM_BACKGROUND_PANIC")) {
      int ms = std::atoi(delay);
      std::thread([ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        run_catching_panic([] { panic("seam: background panic"); });
      }).detach();
    }
    return real_->run_loop(std::move(on_started), std::move(on_termination));
  }
  void exit(int code) override { real_->exit(code); }
  void serve_until(const std::function<bool()>& done) override { real_->serve_until(done); }
  fw::DialogAnswer show_message(const fw::MessageDialog& d) override { return real_->show_message(d); }
  fw::FolderChoice pick_folder(const fw::FolderDialog& d) override { return real_->pick_folder(d); }
  void take_context(const fw::AppContext& context) override { real_->take_context(context); }
  Result<fw::WindowPtr> build_window(const fw::WindowConfig& config) override {
    const char* refused = seam("TREVANI_SEAM_WINDOW_ERROR");
    if (refused && config.label == refused) return fail("seam: window " + config.label + " refused");
    return real_->build_window(config);
  }
  Status set_app_menu(const fw::MenuBar& menu, std::function<void(const fw::MenuEvent&)> h) override {
    return real_->set_app_menu(menu, std::move(h));
  }
  Status open_external(const std::string& url) override { return real_->open_external(url); }
  Result<bool> claim_single_instance(
      const std::string& id, std::function<void(std::vector<std::string>, std::string)> cb) override {
    if (const char* error = seam("TREVANI_SEAM_BUILD_ERROR")) return fail(error);
    return real_->claim_single_instance(id, std::move(cb));
  }
  void release_single_instance() override { real_->release_single_instance(); }

 private:
  std::unique_ptr<fw::Backend> real_;
};

}  // namespace
}  // namespace trevani

int main() {
  trevani::fw::set_backend(std::make_unique<trevani::SeamBackend>(trevani::fw::qt::make_backend()));
  trevani::run([](const auto& failed) {
    trevani::fw::qt::prepare_toolkit(failed);
    if (const char* path = std::getenv("TREVANI_SEAM_DIALOG_LOG")) trevani::seams::log_dialogs_to(path);
  });
}
