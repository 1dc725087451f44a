#pragma once
// The main window's new-window, page-load and title handlers, and the two
// steps that bring it onto a gateway page with the access token.

#include <atomic>
#include <memory>
#include <string>

#include "base/json_text.h"
#include "framework/app.h"
#include "net/url.h"

namespace trevani {

/// Never opens a window: http and https go to the system browser.
fw::NewWindowResponse route_new_window(const fw::AppHandle& app, const net::Url& url);

struct PageLoadState {
  std::string start_address;
  std::atomic<bool> opened{false};
};

void handle_page_load(const fw::AppHandle& app, PageLoadState& state, fw::Window& window,
                      const net::Url& url, fw::PageLoadEvent event);

void follow_page_title(fw::Window& window, const std::string& title);

/// Sets the trevani_token cookie in the window's web view, then navigates it.
void install_cookie_and_open(fw::Window& window, const std::string& token, const net::Url& url);

/// One pass: cookie and navigation of the main window to address.
void open_gateway_page(const fw::AppHandle& app, const std::string& address);

void render_enterprise_origins(fw::Window& window, const Json& origins);

/// Whether url is one of the application's own pages.
bool is_app_page(const net::Url& url);

}  // namespace trevani
