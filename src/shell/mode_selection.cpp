#include "shell/mode_selection.h"

#include "base/stderr_line.h"
#include "base/text.h"
#include "net/form_urlencoded.h"
#include "shell/core.h"
#include "shell/gateway_addresses.h"
#include "shell/local_api.h"
#include "shell/page_handlers.h"
#include "shell/settings_request.h"
#include "shell/window_config.h"

namespace trevani {
namespace {

void say(const std::string& line) { write_stderr_line(line); }

bool code_is_200(const Json& answer) {
  if (!answer.is_object()) return false;
  auto code = answer.find("code");
  // Only the JSON integer 200: not 200.0, 2e2 or "200".
  return code != answer.end() && code->is_number_integer() && *code == 200;
}

std::string failure_text(const Json& answer) {
  if (answer.is_object()) {
    auto remark = answer.find("remark");
    if (remark != answer.end() && remark->is_string()) return remark->get<std::string>();
  }
  return "保存失败";
}

void enter(const fw::AppHandle& app, Core& core, fw::Window& window, const std::string& target) {
  say("进入 " + target);
  core.mode_select = false;
  set_upstream(core, target);
  auto address = net::Url::parse(with_time_stamp(core.base_url, target));
  if (address) install_cookie_and_open(window, core.token, *address);
  (void)app;
}

void take_origins(Core& core, fw::Window& window, const Json& origins) {
  core.origins.set(origins);
  if (auto settings = fetch_settings(core.base_url, core.token)) {
    core.mode_select = settings->default_origin.empty();
    set_upstream(core, settings->default_origin);
  }
  render_enterprise_origins(window, origins);
}

// What the gateway answered, with the main window present.
void act_on_answer(const fw::AppHandle& app, Core& core, fw::Window& window, const Json& answer) {
  if (!code_is_200(answer)) {
    std::string message = failure_text(answer);
    say("选择应用失败 " + message);
    report_enter_failed(window, message);
    return;
  }
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return;
  if (auto navigate = data->find("navigate"); navigate != data->end() && navigate->is_string())
    return enter(app, core, window, navigate->get<std::string>());
  if (auto origins = data->find("origins"); origins != data->end()) take_origins(core, window, *origins);
}

Result<Json> post_selection(const Core& core, const std::string& query) {
  auto response = local_api_post(core.base_url, "/local/mode", core.token, selection_object(query));
  if (!response) return fail(response.error());
  return read_json_body(*response);
}

}  // namespace

Json selection_object(const std::string& query) {
  Json object = Json::object();
  for (auto& [name, value] : net::form_urlencoded_parse(query)) object[name] = value;
  return object;
}

void select_app(const fw::AppHandle& app, const std::string& query) {
  say("选择应用 " + query);
  auto core = app.try_state<Core>();
  if (!core) return;
  auto answer = post_selection(*core, query);
  auto window = app.get_window(main_window_label);
  if (!answer) {
    say("选择应用失败 " + answer.error());
    if (window) report_enter_failed(*window, answer.error());
    return;
  }
  if (window) act_on_answer(app, *core, *window, *answer);
}

void report_enter_failed(fw::Window& window, const std::string& message) {
  std::string literal = json_string_literal(message);
  (void)window.eval("if (window.trevaniEnterFailed) window.trevaniEnterFailed(" + literal +
                    "); else { var el = document.getElementById('err'); if (el) el.textContent = " +
                    literal + "; }");
}

void pick_workspace(const fw::AppHandle& app, const std::string& request_id) {
  fw::FolderDialog dialog{"选择工作目录", std::nullopt};
  if (auto window = app.get_window(main_window_label)) dialog.owner = window->native_handle();
  auto chosen = app.pick_folder(dialog);
  std::string path = chosen ? utf8_lossy(*chosen) : std::string();
  auto core = app.try_state<Core>();
  if (!core) return;
  // Members in the order id, then path; the answer is not read.
  Json body = {{"id", request_id}, {"path", path}};
  (void)local_api_post(core->base_url, "/local/workspace/picked", core->token, body);
}

}  // namespace trevani
