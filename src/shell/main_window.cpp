#include "shell/main_window.h"

#include <cmath>
#include <limits>
#include <thread>

#include "base/panic.h"
#include "gateway/boot_log.h"
#include "gateway/control_lines.h"
#include "shell/app_menu.h"
#include "shell/boot_window.h"
#include "shell/core.h"
#include "shell/error_reporting.h"
#include "shell/gateway_addresses.h"
#include "shell/navigation_guard.h"
#include "shell/page_handlers.h"
#include "shell/settings_request.h"
#include "shell/window_config.h"
#include "shell/window_lifecycle.h"
#include "update/update_flow.h"

namespace trevani {
namespace {

std::string init_script(const std::string& base_url) {
  return "window.__TREVANI_PROXY__ = " + json_string_literal(base_url) +
         "; try { localStorage.removeItem('access'); } catch (e) {}";
}

fw::WindowConfig main_window_config(const fw::AppHandle& app, const std::string& base_url,
                                    std::string start_address) {
  auto config = base_window_config(main_window_label);
  config.main_frame_init_script = init_script(base_url);
  config.on_navigation = [app](const net::Url& url) { return guard_navigation(app, url); };
  config.on_new_window = [app](const net::Url& url) { return route_new_window(app, url); };
  auto state = std::make_shared<PageLoadState>();
  state->start_address = std::move(start_address);
  config.on_page_load = [app, state](fw::Window& window, const net::Url& url, fw::PageLoadEvent event) {
    handle_page_load(app, *state, window, url, event);
  };
  config.on_title = follow_page_title;
  return config;
}

// Steps 5 to 13: settings, start address and the window itself.
Status build_main_window(const fw::AppHandle& app, Core& core) {
  auto settings = fetch_settings(core.base_url, core.token);
  if (!settings) return fail(settings.error());
  core.origins.set(settings->origins);
  set_upstream(core, settings->default_origin);
  bool choosing = settings->default_origin.empty();
  core.mode_select = choosing;
  std::string start = choosing ? core.base_url + "/local/mode"
                               : rebase_on_gateway(core.base_url, settings->default_origin);
  if (auto parsed = net::Url::parse(start); !parsed) return fail(parsed.error());

  auto window = app.build_window(main_window_config(app, core.base_url, start));
  if (!window) return fail(error_text(Error{window.error()}));
  (*window)->on_window_event([app](const fw::WindowEvent& event) { exit_when_main_destroyed(app, event); });
  double zoom = core.zoom.get();
  if (std::fabs(zoom - 1.0) > std::numeric_limits<double>::epsilon()) (void)(*window)->set_zoom(zoom);
  return {};
}

}  // namespace

Status open_main_window(const fw::AppHandle& app, GatewayReady ready) {
  write_boot_log("打开主窗口 " + ready.base_url);
  app.manage(std::make_shared<Core>(ready.base_url, ready.token, std::move(ready.child)));
  auto core = app.try_state<Core>();

  if (auto menu = app.set_app_menu(build_app_menu(), handle_menu_event); !menu)
    return fail(error_text(Error{menu.error()}));
  if (!app.get_window(main_window_label)) {
    if (auto built = build_main_window(app, *core); !built) return built;
  }
  close_boot_window(app);
  write_boot_log("启动窗口已关闭");

  std::thread([lines = std::move(ready.lines), app]() mutable {
    run_catching_panic([&] { dispatch_gateway_lines(std::move(lines), app); });
  }).detach();
  app.async().spawn([app] { update_task(app); });
  return {};
}

}  // namespace trevani
