#include "shell/app_menu.h"

#include "shell/core.h"
#include "shell/page_handlers.h"
#include "shell/settings_request.h"
#include "shell/window_config.h"

namespace trevani {
namespace {

using fw::MenuItem;
using fw::PredefinedItem;

constexpr double zoom_step = 0.1;

void toggle_devtools(fw::Window& window) {
  auto open = window.is_devtools_open();
  if (open && *open) (void)window.close_devtools();
  else (void)window.open_devtools();
}

void toggle_fullscreen(fw::Window& window) {
  auto full = window.is_fullscreen();
  (void)window.set_fullscreen(full ? !*full : true);
}

void step_zoom(const fw::AppHandle& app, double step) {
  auto core = app.try_state<Core>();
  if (!core) return;
  set_zoom(app, core->zoom.get() + step);
}

void open_on_gateway(const fw::AppHandle& app, const Core& core, std::string_view path) {
  auto window = app.get_window(main_window_label);
  if (!window) return;
  auto url = net::Url::parse(core.base_url + std::string(path));
  if (!url) return;
  install_cookie_and_open(*window, core.token, *url);
}

}  // namespace

fw::MenuBar build_app_menu() {
  fw::Submenu run{"运行",
                  {MenuItem::own("switch-app", "应用管理"), MenuItem::own("switch-framework", "框架管理"),
                   MenuItem::own("switch-skills", "技能插件"), MenuItem::own("local-models", "本地模型"),
                   MenuItem::own("devtools", "开发者工具", "CmdOrCtrl+Alt+I")}};
  fw::Submenu view{"查看",
                   {MenuItem::own("reload", "重新加载", "CmdOrCtrl+R"), MenuItem::separator(),
                    MenuItem::own("zoom-reset", "实际大小", "CmdOrCtrl+0"),
                    MenuItem::own("zoom-in", "放大", "CmdOrCtrl+Plus"),
                    MenuItem::own("zoom-out", "缩小", "CmdOrCtrl+Minus"), MenuItem::separator(),
                    MenuItem::own("fullscreen", "切换全屏")}};
  fw::Submenu edit{"编辑",
                   {MenuItem::native(PredefinedItem::undo, "撤销"), MenuItem::native(PredefinedItem::redo, "重做"),
                    MenuItem::separator(), MenuItem::native(PredefinedItem::cut, "剪切"),
                    MenuItem::native(PredefinedItem::copy, "复制"), MenuItem::native(PredefinedItem::paste, "粘贴"),
                    MenuItem::separator(), MenuItem::native(PredefinedItem::select_all, "全选")}};
  fw::Submenu window{"窗口",
                     {MenuItem::native(PredefinedItem::minimize, "最小化"),
                      MenuItem::native(PredefinedItem::maximize, "缩放"), MenuItem::separator(),
                      MenuItem::native(PredefinedItem::close_window, "关闭窗口")}};
  fw::Submenu file{"文件", {MenuItem::native(PredefinedItem::quit, "退出")}};
  return fw::MenuBar{{file, edit, run, view, window}};
}

void handle_menu_event(fw::AppHandle& app, const fw::MenuEvent& event) {
  const std::string& id = event.id;
  if (id == "zoom-in") return step_zoom(app, zoom_step);
  if (id == "zoom-out") return step_zoom(app, -zoom_step);
  if (id == "zoom-reset") return set_zoom(app, 1.0);
  if (id == "switch-app") return switch_app(app);
  if (id == "local-models") return open_local_page(app, "/local/models");
  if (id == "switch-skills") return open_local_page(app, "/local/skills");
  if (id == "switch-framework") return open_local_page(app, "/local/framework");
  auto window = app.get_window(main_window_label);
  if (!window) return;
  if (id == "reload") (void)window->eval("location.reload()");
  else if (id == "devtools") toggle_devtools(*window);
  else if (id == "fullscreen") toggle_fullscreen(*window);
}

void set_zoom(const fw::AppHandle& app, double factor) {
  auto core = app.try_state<Core>();
  if (!core) return;
  if (factor < 0.5) factor = 0.5;
  if (factor > 3.0) factor = 3.0;
  core->zoom.set(factor);
  if (auto window = app.get_window(main_window_label)) (void)window->set_zoom(factor);
}

void open_local_page(const fw::AppHandle& app, std::string_view path) {
  auto core = app.try_state<Core>();
  if (!core) return;
  open_on_gateway(app, *core, path);
}

void switch_app(const fw::AppHandle& app) {
  auto core = app.try_state<Core>();
  if (!core) return;
  if (auto settings = fetch_settings(core->base_url, core->token)) {
    if (settings->default_origin.empty()) core->mode_select = true;
    core->origins.set(settings->origins);
  }
  open_on_gateway(app, *core, "/local/mode");
}

}  // namespace trevani
