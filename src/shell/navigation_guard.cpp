#include "shell/navigation_guard.h"

#include "framework/pages_origin.h"
#include "shell/core.h"
#include "shell/gateway_addresses.h"
#include "shell/mode_selection.h"
#include "shell/page_handlers.h"

namespace trevani {
namespace {

bool is_selection_link(const net::Url& url) {
  return url.scheme() == "https" && url.host() == std::string(selection_host) &&
         url.path() == "/start";
}

bool matches_origin_entry(const Json& entry, const std::string& host) {
  std::string text;
  if (entry.is_object()) {
    auto origin = entry.find("origin");
    if (origin != entry.end() && origin->is_string()) text = origin->get<std::string>();
  }
  return host_of(text) == host;
}

}  // namespace

std::optional<std::string> host_of(std::string_view text) {
  auto url = net::Url::parse(text);
  if (!url || !url->host()) return std::nullopt;
  return *url->host();
}

bool is_trusted_host(const Core& core, const net::Url& url) {
  if (!url.host()) return false;
  const std::string& host = *url.host();
  if (host == "127.0.0.1" || host == "localhost" || host == selection_host) return false;
  if (host_of(core.upstream.get()) == host) return true;
  Json origins = core.origins.get();
  if (!origins.is_array()) return false;
  for (const auto& entry : origins)
    if (matches_origin_entry(entry, host)) return true;
  return false;
}

bool is_allowed_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "about" ||
         scheme == "blob" || scheme == fw::embedded_pages_scheme;
}

bool guard_navigation(const fw::AppHandle& app, const net::Url& url) {
  if (is_selection_link(url)) {
    std::string query = url.query().value_or("");
    app.async().spawn_blocking([app, query] { select_app(app, query); });
    return false;
  }
  if (auto core = app.try_state<Core>(); core && is_trusted_host(*core, url)) {
    std::string target = with_time_stamp(core->base_url, url.href());
    app.async().spawn([app, target] { open_gateway_page(app, target); });
    return false;
  }
  return is_allowed_scheme(url.scheme());
}

}  // namespace trevani
