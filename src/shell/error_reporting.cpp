#include "shell/error_reporting.h"

#include <atomic>

#include "framework/backend.h"
#include "gateway/boot_log.h"

namespace trevani {
namespace {

std::atomic<bool> first_report_shown{false};

}  // namespace

void report_error(std::string_view message) {
  write_boot_log(message);
  if (first_report_shown.exchange(true)) return;
  fw::MessageDialog dialog;
  dialog.title = "澄屿";
  dialog.text = std::string(message);
  dialog.level = fw::MessageLevel::error;
  fw::backend().show_message(dialog);
}

void report_panic(const PanicInfo& info, const PanicHook& previous) {
  report_error("程序异常：" + info.description());
  if (previous) previous(info);
}

void install_panic_reporting() {
  auto previous = std::make_shared<PanicHook>(take_panic_hook());
  set_panic_hook([previous](const PanicInfo& info) { report_panic(info, *previous); });
}

std::string error_text(Error error) { return std::move(error.text); }

}  // namespace trevani
