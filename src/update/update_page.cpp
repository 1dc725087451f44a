#include "update/update_page.h"

#include "base/json_text.h"
#include "base/text.h"
#include "framework/pages_origin.h"
#include "net/form_urlencoded.h"

namespace trevani {

Result<net::Url> update_page_url(std::string_view version) {
  auto url = net::Url::parse(std::string(fw::embedded_pages_origin) + "/update.html");
  if (!url) return fail(url.error());
  url->set_query(net::form_urlencoded_serialize({{"version", std::string(version)}}));
  return url;
}

std::string update_state_script(std::string_view text, bool done) {
  Json state = {{"done", done}, {"text", std::string(text)}};
  return format_text("window.trevaniUpdate && window.trevaniUpdate({})", {compact_json(state)});
}

void push_update_state(const fw::AppHandle& app, std::string_view text, bool done) {
  auto window = app.get_window("main");
  if (!window) return;
  (void)window->eval(update_state_script(text, done));
}

}  // namespace trevani
