#include "shell/page_handlers.h"

#include "base/stderr_line.h"
#include "base/text.h"
#include "framework/pages_origin.h"
#include "shell/core.h"
#include "shell/window_config.h"
#include "update/update_page.h"

namespace trevani {
namespace {

constexpr std::uint16_t dev_server_port = 1420;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

fw::NewWindowResponse route_new_window(const fw::AppHandle& app, const net::Url& url) {
  if (url.scheme() == "http" || url.scheme() == "https") (void)app.open_url(url.href());
  return fw::NewWindowResponse::deny;
}

void handle_page_load(const fw::AppHandle& app, PageLoadState& state, fw::Window& window,
                      const net::Url& url, fw::PageLoadEvent event) {
  if (event != fw::PageLoadEvent::finished) return;
  if (is_update_page(url)) reshow_update_state(app, window);
  auto core = app.try_state<Core>();
  if (url.path() == "/local/mode" && core) render_enterprise_origins(window, core->origins.get());
  if (!is_app_page(url) || state.opened.exchange(true)) return;
  auto start = net::Url::parse(state.start_address);
  if (!start || !core) return;
  install_cookie_and_open(window, core->token, *start);
}

void follow_page_title(fw::Window& window, const std::string& title) {
  auto trimmed = trim_unicode_whitespace(title);
  if (trimmed.empty()) return;
  (void)window.set_title(std::string(trimmed));
}

void install_cookie_and_open(fw::Window& window, const std::string& token, const net::Url& url) {
  fw::Cookie cookie;
  cookie.name = "trevani_token";
  cookie.value = token;
  cookie.domain = "127.0.0.1";
  cookie.path = "/";
  cookie.http_only = true;
  cookie.same_site = fw::Cookie::SameSite::lax;
  if (auto set = window.set_cookie(cookie); !set) write_stderr_line("网关令牌未能写入页面：" + set.error());
  (void)window.navigate(url);
}

void open_gateway_page(const fw::AppHandle& app, const std::string& address) {
  auto window = app.get_window(main_window_label);
  if (!window) return;
  auto url = net::Url::parse(address);
  if (!url) return;
  auto core = app.try_state<Core>();
  if (!core) return;
  install_cookie_and_open(*window, core->token, *url);
}

void render_enterprise_origins(fw::Window& window, const Json& origins) {
  (void)window.eval("window.renderEnterpriseOrigins && window.renderEnterpriseOrigins(" +
                    compact_json(origins) + ")");
}

bool is_app_page(const net::Url& url) {
  if (ends_with(url.path(), "/update.html")) return false;
  if (url.port() == dev_server_port) return true;
  if (url.host() == std::string(fw::embedded_pages_host)) return true;
  return url.scheme() == fw::embedded_pages_scheme;
}

}  // namespace trevani
