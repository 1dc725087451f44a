#include "gateway/boot_status.h"

#include "base/json_text.h"
#include "base/text.h"

namespace trevani {

std::string boot_status_script(std::string_view text) {
  return format_text("var el=document.getElementById('status');if(el)el.textContent={};",
                     {json_string_literal(text)});
}

void show_boot_status(const fw::AppHandle& app, const std::string& text) {
  auto window = app.get_window("setup");
  if (!window) return;
  (void)window->eval(boot_status_script(text));
}

void set_boot_status(const fw::AppHandle& app, std::string text) {
  (void)app.run_on_main_thread(
      [app, text = std::move(text)] { show_boot_status(app, text); });
}

}  // namespace trevani
