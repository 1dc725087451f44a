#pragma once
// The page: navigation decisions and new-window requests, translated to the
// framework's handlers.

#include <QWebEnginePage>
#include <functional>

#include "framework/window.h"

namespace trevani::fw::qt {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  WebPage(QWebEngineProfile* profile, NavigationHandler on_navigation, QObject* parent);

  /// True once, for the load that follows a navigation this page refused.
  bool take_cancelled(const QUrl& url);
  bool is_cancelled(const QUrl& url) const { return !cancelled_.isEmpty() && cancelled_ == url; }

  /// Sees each console message first; a message it returns true for is
  /// taken and not logged.
  void set_console_listener(std::function<bool(const QString&)> listener) {
    console_listener_ = std::move(listener);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;

 private:
  NavigationHandler on_navigation_;
  QUrl cancelled_;
  std::function<bool(const QString&)> console_listener_;
};

/// Our URL type from Qt's; nothing when our parser refuses it.
std::optional<net::Url> to_url(const QUrl& url);

}  // namespace trevani::fw::qt
