#include "shell/page_actions.h"

#include "base/text.h"
#include "shell/core.h"
#include "shell/gateway_addresses.h"
#include "shell/page_handlers.h"
#include "shell/settings_request.h"
#include "shell/window_config.h"

namespace trevani {
namespace {

void open_target(const fw::AppHandle& app, Core& core, const std::string& target) {
  core.mode_select = false;
  set_upstream(core, target);
  auto window = app.get_window(main_window_label);
  if (!window) return;
  auto address = net::Url::parse(with_time_stamp(core.base_url, target));
  if (address) install_cookie_and_open(*window, core.token, *address);
}

void back_to_mode_page(const fw::AppHandle& app, Core& core) {
  core.mode_select = true;
  set_upstream(core, "");
  if (auto settings = fetch_settings(core.base_url, core.token)) core.origins.set(settings->origins);
  auto window = app.get_window(main_window_label);
  if (!window) return;
  auto address = net::Url::parse(core.base_url + "/local/mode");
  if (address) install_cookie_and_open(*window, core.token, *address);
}

}  // namespace

void navigate_command(const fw::AppHandle& app, const std::string& target) {
  auto core = app.try_state<Core>();
  if (!core) return;
  std::string trimmed(trim_unicode_whitespace(target));
  if (trimmed.empty()) back_to_mode_page(app, *core);
  else open_target(app, *core, trimmed);
}

void refresh_chat(const fw::AppHandle& app) {
  if (auto window = app.get_window(main_window_label))
    (void)window->eval("window.dispatchEvent && window.dispatchEvent(new Event('chat:refresh'))");
}

}  // namespace trevani
