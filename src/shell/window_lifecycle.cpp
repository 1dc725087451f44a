#include "shell/window_lifecycle.h"

#include "shell/core.h"
#include "shell/window_config.h"

namespace trevani {

void raise_existing_window(fw::AppHandle& app, std::vector<std::string>, std::string) {
  auto window = app.get_window(main_window_label);
  if (!window) window = app.get_window(boot_window_label);
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

void exit_when_main_destroyed(const fw::AppHandle& app, const fw::WindowEvent& event) {
  if (event.kind != fw::WindowEventKind::destroyed) return;
  auto core = app.try_state<Core>();
  if (core && core->mode_select.load()) app.exit(0);
}

}  // namespace trevani
