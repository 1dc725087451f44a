#include "update/update_page.h"

#include <memory>
#include <optional>

#include "base/guarded.h"
#include "base/json_text.h"
#include "base/text.h"
#include "framework/pages_origin.h"
#include "net/form_urlencoded.h"

namespace trevani {
namespace {

constexpr char update_page_path[] = "/update.html";

/// The script of the last state shown, registered with the application on first use.
struct LatestUpdateState {
  Guarded<std::optional<std::string>> script;
};

std::shared_ptr<LatestUpdateState> latest_of(const fw::AppHandle& app) {
  return app.state_on_first_use<LatestUpdateState>();
}

void show_update_state(const fw::AppHandle& app, std::string script) {
  auto window = app.get_window("main");
  if (!window) return;
  // States run on the event-loop thread in the order they were posted, as do
  // page loads: the one kept here is never older than one on the page.
  latest_of(app)->script.set(script);
  (void)window->eval(std::move(script));
}

}  // namespace

Result<net::Url> update_page_url(std::string_view version) {
  auto url = net::Url::parse(std::string(fw::embedded_pages_origin) + update_page_path);
  if (!url) return fail(url.error());
  url->set_query(net::form_urlencoded_serialize({{"version", std::string(version)}}));
  return url;
}

bool is_update_page(const net::Url& url) {
  return fw::is_embedded_page(url) && url.path() == update_page_path;
}

std::string update_state_script(std::string_view text, bool done) {
  Json state = {{"done", done}, {"text", std::string(text)}};
  return format_text("window.trevaniUpdate && window.trevaniUpdate({})", {compact_json(state)});
}

void push_update_state(const fw::AppHandle& app, std::string_view text, bool done) {
  (void)app.run_on_main_thread(
      [app, script = update_state_script(text, done)] { show_update_state(app, script); });
}

void reshow_update_state(const fw::AppHandle& app, fw::Window& window) {
  auto script = latest_of(app)->script.get();
  if (script) (void)window.eval(std::move(*script));
}

}  // namespace trevani
