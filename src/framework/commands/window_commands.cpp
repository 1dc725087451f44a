// The window facility. Every command acts on the calling window: a page
// reads and changes only the window it runs in.

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"
#include "framework/commands/geometry_json.h"

namespace trevani::fw {
namespace {

using FactReader = Json (*)(const WindowFacts&);

Command read_fact(FactReader reader) {
  return [reader](CommandCall& call) -> Result<Json> {
    auto facts = call.facts();
    if (!facts) return fail(facts.error());
    return reader(*facts);
  };
}

Command window_action(Status (Window::*action)()) {
  return [action](CommandCall& call) -> Result<Json> {
    auto window = call.window();
    if (!window) return fail(window.error());
    if (auto done = ((**window).*action)(); !done) return fail(done.error());
    return Json(nullptr);
  };
}

bool contains(const Monitor& monitor, std::int32_t x, std::int32_t y) {
  return x >= monitor.position.x && y >= monitor.position.y &&
         x - monitor.position.x < static_cast<std::int64_t>(monitor.size.width) &&
         y - monitor.position.y < static_cast<std::int64_t>(monitor.size.height);
}

Result<Json> monitor_from_point(CommandCall& call) {
  auto x = i32_arg(call.args(), "x");
  if (!x) return fail(x.error());
  auto y = i32_arg(call.args(), "y");
  if (!y) return fail(y.error());
  for (const auto& monitor : call.services.host->monitors())
    if (contains(monitor, *x, *y)) return to_json(monitor);
  return Json(nullptr);
}

Result<Json> available_monitors(CommandCall& call) {
  Json list = Json::array();
  for (const auto& monitor : call.services.host->monitors()) list.push_back(to_json(monitor));
  return list;
}

Result<Json> get_all_windows(CommandCall& call) {
  return Json(call.services.host->window_labels());
}

Result<Json> toggle_maximize(CommandCall& call) {
  auto facts = call.facts();
  if (!facts) return fail(facts.error());
  if (!facts->maximizable && !facts->maximized) return Json(nullptr);
  if (auto done = call.services.host->toggle_maximize(call.window_label()); !done)
    return fail(done.error());
  return Json(nullptr);
}

// Concepts of other platforms (an Android activity, an iOS scene): none here.
Result<Json> none_here(CommandCall&) { return Json(nullptr); }

}  // namespace

void add_window_commands(CommandTable& table) {
  auto add = [&](const char* command, Command fn) {
    table["plugin:window|" + std::string(command)] = std::move(fn);
  };
  add("activity_name", none_here);
  add("scene_identifier", none_here);
  add("available_monitors", available_monitors);
  add("current_monitor",
      read_fact([](const WindowFacts& f) { return to_json(f.current_monitor); }));
  add("primary_monitor", [](CommandCall& call) -> Result<Json> {
    return to_json(call.services.host->primary_monitor());
  });
  add("monitor_from_point", monitor_from_point);
  add("cursor_position", [](CommandCall& call) -> Result<Json> {
    return to_json(call.services.host->cursor_position());
  });
  add("get_all_windows", get_all_windows);
  add("inner_position", read_fact([](const WindowFacts& f) { return to_json(f.inner_position); }));
  add("outer_position", read_fact([](const WindowFacts& f) { return to_json(f.outer_position); }));
  add("inner_size", read_fact([](const WindowFacts& f) { return to_json(f.inner_size); }));
  add("outer_size", read_fact([](const WindowFacts& f) { return to_json(f.outer_size); }));
  add("scale_factor", read_fact([](const WindowFacts& f) { return Json(f.scale_factor); }));
  add("title", read_fact([](const WindowFacts& f) { return Json(f.title); }));
  add("theme", read_fact([](const WindowFacts& f) {
        return Json(f.theme == Theme::dark ? "dark" : "light");
      }));
  add("is_always_on_top", read_fact([](const WindowFacts& f) { return Json(f.always_on_top); }));
  add("is_closable", read_fact([](const WindowFacts& f) { return Json(f.closable); }));
  add("is_decorated", read_fact([](const WindowFacts& f) { return Json(f.decorated); }));
  add("is_enabled", read_fact([](const WindowFacts& f) { return Json(f.enabled); }));
  add("is_focused", read_fact([](const WindowFacts& f) { return Json(f.focused); }));
  add("is_fullscreen", read_fact([](const WindowFacts& f) { return Json(f.fullscreen); }));
  add("is_maximizable", read_fact([](const WindowFacts& f) { return Json(f.maximizable); }));
  add("is_maximized", read_fact([](const WindowFacts& f) { return Json(f.maximized); }));
  add("is_minimizable", read_fact([](const WindowFacts& f) { return Json(f.minimizable); }));
  add("is_minimized", read_fact([](const WindowFacts& f) { return Json(f.minimized); }));
  add("is_resizable", read_fact([](const WindowFacts& f) { return Json(f.resizable); }));
  add("is_visible", read_fact([](const WindowFacts& f) { return Json(f.visible); }));
  add("internal_toggle_maximize", toggle_maximize);
  add("close", window_action(&Window::close));
  add("set_focus", window_action(&Window::set_focus));
  add("show", window_action(&Window::show));
  add("unminimize", window_action(&Window::unminimize));
}

}  // namespace trevani::fw
