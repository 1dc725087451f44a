/*
 * Puts main-frame navigations to the handler and remembers the latest refused address, so that
 * load events following a refusal can be told from real loads. Console messages pass the listener
 * before Qt logs them.
 */
#include "framework/qt/web_page.h"

#include "base/panic.h"

namespace trevani::fw::qt {

std::optional<net::Url> to_url(const QUrl& url) {
  auto parsed = net::Url::parse(url.toString(QUrl::FullyEncoded).toStdString());
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

WebPage::WebPage(QWebEngineProfile* profile, NavigationHandler on_navigation, QObject* parent)
    : QWebEnginePage(profile, parent), on_navigation_(std::move(on_navigation)) {}

bool WebPage::take_cancelled(const QUrl& url) {
  if (cancelled_.isEmpty() || cancelled_ != url) return false;
  cancelled_.clear();
  return true;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  if (!on_navigation_ || !is_main_frame) return true;
  auto parsed = to_url(url);
  bool allow = false;
  // An address our parser refuses never reaches the handler; allow stays false and the navigation
  // is refused. Subframes were let through above.
  if (parsed) run_or_exit_on_panic([&] { allow = on_navigation_(*parsed); });
  if (!allow) cancelled_ = url;
  return allow;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int line, const QString& source) {
  if (console_listener_ && console_listener_(message)) return;
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

}  // namespace trevani::fw::qt
