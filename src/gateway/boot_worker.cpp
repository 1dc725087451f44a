#include "gateway/boot_worker.h"

#include <memory>

#include "gateway/boot_log.h"
#include "gateway/spawned_gateway.h"
#include "shell/boot_window.h"
#include "shell/error_reporting.h"
#include "shell/main_window.h"

namespace trevani {
namespace {

// What the open-main-window task carries: the posted function must be
// copyable, its load is not.
struct OpenMainWindowLoad {
  GatewayReady ready;
  OpenResultChannel::Sender sender;
};

}  // namespace

void post_fatal_error(const fw::AppHandle& app, std::string message) {
  (void)app.run_on_main_thread(
      [app, message = std::move(message)] { fail_boot_task(app, message); });
}

void fail_boot_task(const fw::AppHandle& app, const std::string& message) {
  close_boot_window(app);
  report_error(message);
  app.exit(1);
}

void open_main_window_task(const fw::AppHandle& app, GatewayReady ready,
                           OpenResultChannel::Sender sender) {
  Status opened = open_main_window(app, std::move(ready));
  // Core holds the gateway now, whatever the result; it ends from there.
  spawned_gateway(app)->let_go();
  (void)sender.send(std::move(opened));
}

void boot_worker(fw::AppHandle app) {
  auto ready = boot_gateway(app);
  if (!ready) {
    post_fatal_error(app, ready.error());
    return;
  }
  auto [sender, receiver] = OpenResultChannel::make();
  auto load = std::make_shared<OpenMainWindowLoad>(
      OpenMainWindowLoad{std::move(*ready), std::move(sender)});
  // Only the task holds the load, so a task dropped unrun ends the wait below.
  auto posted = app.run_on_main_thread([app, load = std::move(load)] {
    open_main_window_task(app, std::move(load->ready), std::move(load->sender));
  });
  if (!posted) {
    // The task and its load are gone with the post: the gateway's handles
    // close, the process keeps running.
    write_boot_log("主线程已退出，无法打开主窗口");
    return;
  }
  auto result = receiver.receive();
  if (result && !*result) post_fatal_error(app, result->error());
}

}  // namespace trevani
