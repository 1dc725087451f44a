#include "gateway/boot_status.h"

#include <optional>

#include "base/guarded.h"
#include "base/json_text.h"
#include "base/text.h"

namespace trevani {
namespace {

/// The last status shown, registered with the application on first use.
struct LatestBootStatus {
  Guarded<std::optional<std::string>> text;
};

std::shared_ptr<LatestBootStatus> latest_of(const fw::AppHandle& app) {
  return app.state_on_first_use<LatestBootStatus>();
}

}  // namespace

std::string boot_status_script(std::string_view text) {
  return format_text("var el=document.getElementById('status');if(el)el.textContent={};",
                     {json_string_literal(text)});
}

void show_boot_status(const fw::AppHandle& app, const std::string& text) {
  auto window = app.get_window("setup");
  if (!window) return;
  // Statuses run on the event-loop thread in the order they were posted, as
  // do page loads: the one kept here is never older than one on the page.
  latest_of(app)->text.set(text);
  (void)window->eval(boot_status_script(text));
}

void reshow_boot_status(const fw::AppHandle& app, fw::Window& window, fw::PageLoadEvent event) {
  if (event != fw::PageLoadEvent::finished) return;
  auto text = latest_of(app)->text.get();
  if (text) (void)window.eval(boot_status_script(*text));
}

void set_boot_status(const fw::AppHandle& app, std::string text) {
  (void)app.run_on_main_thread(
      [app, text = std::move(text)] { show_boot_status(app, text); });
}

}  // namespace trevani
