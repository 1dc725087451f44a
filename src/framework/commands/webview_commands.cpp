// The webview facility. A window holds one web view, which carries the
// window's label.

#include "framework/commands/command_table.h"
#include "framework/commands/geometry_json.h"

namespace trevani::fw {
namespace {

Result<Json> get_all_webviews(CommandCall& call) {
  Json list = Json::array();
  for (const auto& label : call.services.host->window_labels())
    list.push_back({{"label", label}, {"window_label", label}});
  return list;
}

Result<Json> toggle_devtools(CommandCall& call) {
  auto window = call.window();
  if (!window) return fail(window.error());
  auto open = (*window)->is_devtools_open();
  if (!open) return fail(open.error());
  auto done = *open ? (*window)->close_devtools() : (*window)->open_devtools();
  if (!done) return fail(done.error());
  return Json(nullptr);
}

Result<Json> webview_position(CommandCall& call) {
  auto facts = call.facts();
  if (!facts) return fail(facts.error());
  return to_json(facts->webview_position);
}

Result<Json> webview_size(CommandCall& call) {
  auto facts = call.facts();
  if (!facts) return fail(facts.error());
  return to_json(facts->webview_size);
}

}  // namespace

void add_webview_commands(CommandTable& table) {
  table["plugin:webview|get_all_webviews"] = get_all_webviews;
  table["plugin:webview|internal_toggle_devtools"] = toggle_devtools;
  table["plugin:webview|webview_position"] = webview_position;
  table["plugin:webview|webview_size"] = webview_size;
}

}  // namespace trevani::fw
