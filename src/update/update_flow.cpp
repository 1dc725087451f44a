#include "update/update_flow.h"

#include <chrono>
#include "base/stderr_line.h"
#include "base/text.h"
#include "update/update_page.h"

namespace trevani {
namespace {

constexpr auto request_timeout = std::chrono::seconds(15);
constexpr char consent_title[] = "发现新版本 {}";
constexpr char accept_label[] = "更新";
constexpr char decline_label[] = "稍后";
constexpr char installing_text[] = "正在安装";
constexpr char failure_text[] = "更新失败：{}";
constexpr char failure_title[] = "澄屿";

void write_error_line(const std::string& text) { write_stderr_line(text); }

// The main window owns the dialogs when it exists and has a native handle.
std::optional<fw::NativeHandle> dialog_owner(const fw::AppHandle& app) {
  auto window = app.get_window("main");
  if (!window) return std::nullopt;
  return window->native_handle();
}

bool ask_consent(const fw::AppHandle& app, const fw::Update& update) {
  fw::MessageDialog dialog;
  dialog.title = format_text(consent_title, {update.version});
  dialog.text = std::string(trim_unicode_whitespace(update.notes.value_or("")));
  dialog.ok_label = accept_label;
  dialog.cancel_label = decline_label;
  dialog.owner = dialog_owner(app);
  return app.message(dialog).accepted;
}

void open_update_page(const fw::AppHandle& app, const std::string& version) {
  auto window = app.get_window("main");
  if (!window) return;
  auto url = update_page_url(version);
  if (url) (void)window->navigate(*url);
}

Status download_and_install(const fw::AppHandle& app, const fw::Update& update) {
  auto progress_app = app;
  auto finished_app = app;
  return update.download_and_install(
      [progress_app, downloaded = std::uint64_t{0}](std::size_t length,
                                                    std::optional<std::uint64_t> size) mutable {
        downloaded += length;
        push_update_state(progress_app, download_progress_text(downloaded, size), false);
      },
      [finished_app] { push_update_state(finished_app, installing_text, false); });
}

void report_failure(const fw::AppHandle& app, const std::string& error) {
  write_error_line(error);
  auto text = format_text(failure_text, {error});
  push_update_state(app, text, true);
  fw::MessageDialog dialog;
  dialog.title = failure_title;
  dialog.text = text;
  dialog.owner = dialog_owner(app);
  (void)app.message(dialog);
}

}  // namespace

std::uint64_t download_percentage(std::uint64_t downloaded, std::uint64_t size) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(downloaded, std::uint64_t{100}, &product)) product = UINT64_MAX;
  return product / size;
}

std::string download_progress_text(std::uint64_t downloaded, std::optional<std::uint64_t> size) {
  if (!size || *size == 0) return "正在下载";
  return format_text("正在下载 {}%", {std::to_string(download_percentage(downloaded, *size))});
}

void update_task(fw::AppHandle app) {
  if (auto status = run_update_check(app); !status) write_error_line(status.error());
}

Status run_update_check(const fw::AppHandle& app) {
  return run_update_check(app, fw::updater_builder(app));
}

Status run_update_check(const fw::AppHandle& app, fw::UpdaterBuilder builder) {
  auto updater = builder.timeout(request_timeout).build();
  if (!updater) return fail(updater.error());
  auto update = updater->check();
  if (!update) return fail(update.error());
  if (!*update) return {};
  if (!ask_consent(app, **update)) return {};
  open_update_page(app, (*update)->version);
  if (auto status = download_and_install(app, **update); !status) {
    report_failure(app, status.error());
    return {};
  }
  restart_after_update(app);
}

void restart_after_update(const fw::AppHandle& app) { app.restart(); }

}  // namespace trevani
