#include "shell/boot_window.h"

#include <thread>

#include "base/panic.h"
#include "gateway/boot_log.h"
#include "gateway/boot_status.h"
#include "gateway/boot_worker.h"
#include "shell/error_reporting.h"
#include "shell/window_config.h"

namespace trevani {

fw::WindowConfig boot_window_config(const fw::AppHandle& app) {
  fw::WindowConfig config = base_window_config(boot_window_label);
  config.on_page_load = [app](fw::Window& window, const net::Url&, fw::PageLoadEvent event) {
    reshow_boot_status(app, window, event);
  };
  return config;
}

Status on_setup(fw::AppHandle& app) {
  write_boot_log("打开启动窗口");
  if (!app.get_window(boot_window_label)) {
    auto built = app.build_window(boot_window_config(app));
    if (!built) {
      std::string text = error_text(Error{built.error()});
      report_error(text);
      return fail(text);
    }
  }
  std::thread([app] { run_catching_panic([&] { boot_worker(app); }); }).detach();
  return {};
}

void close_boot_window(const fw::AppHandle& app) {
  if (auto window = app.get_window(boot_window_label)) (void)window->close();
}

}  // namespace trevani
