/*
 * Wraps window operations in closures that run on the GUI thread against the attached widget.
 * Commands go through act, whose success means only that the closure was handed over; queries go
 * through ask, which waits for a value. Both test alive_ on the calling thread and window_ again
 * on the GUI thread, because the widget can vanish in between. Until attach has run, alive_ is
 * false and both fail.
 */
#include "framework/qt/qt_window.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "framework/qt/main_thread.h"

namespace trevani::fw::qt {
namespace {
const char* gone = "window not found";
}

void QtWindow::attach(BrowserWindow* window) {
  window_ = window;
  alive_ = true;
  window->add_listener([this](const WindowEvent& event) {
    // Lets later calls from other threads fail early without reading window_, which belongs to the
    // GUI thread.
    if (event.kind == WindowEventKind::destroyed) alive_ = false;
  });
}

Status QtWindow::act(std::function<void(BrowserWindow&)> fn) {
  if (!alive_) return fail(gone);
  // The closure's own reference keeps this object alive until it has run, even if the caller lets
  // go first. It requires the object to be owned by a shared_ptr.
  auto self = shared_from_this();
  run_on_gui([self, fn = std::move(fn)] {
    // If the widget went away after the alive_ check, fn is skipped and the caller still sees
    // success.
    if (self->window_) fn(*self->window_);
  });
  return {};
}

template <class R>
Result<R> QtWindow::ask(std::function<R(BrowserWindow&)> fn) {
  if (!alive_) return fail(gone);
  auto self = shared_from_this();
  // The optional separates "no window" from a real answer: a window that is not full screen gives
  // an engaged optional holding false, so the caller gets false and not an error.
  std::optional<R> answer = run_on_gui_blocking([self, fn]() -> std::optional<R> {
    if (!self->window_) return std::nullopt;
    return fn(*self->window_);
  });
  if (!answer) return fail(gone);
  return *answer;
}

Status QtWindow::navigate(const net::Url& url) {
  QUrl target(QString::fromStdString(url.href()));
  return act([target](BrowserWindow& w) { w.page()->setUrl(target); });
}

Status QtWindow::eval(std::string script) {
  return act([script = std::move(script)](BrowserWindow& w) {
    w.page()->runJavaScript(QString::fromStdString(script));
  });
}

Status QtWindow::set_cookie(const Cookie& cookie) {
  QNetworkCookie c(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
  c.setDomain(QString::fromStdString(cookie.domain));
  c.setPath(QString::fromStdString(cookie.path));
  c.setHttpOnly(cookie.http_only);
  c.setSecure(cookie.secure);
  // With no same_site given, no policy is set and Qt's default for the cookie stays.
  if (cookie.same_site) {
    switch (*cookie.same_site) {
      case Cookie::SameSite::lax: c.setSameSitePolicy(QNetworkCookie::SameSite::Lax); break;
      case Cookie::SameSite::strict: c.setSameSitePolicy(QNetworkCookie::SameSite::Strict); break;
      case Cookie::SameSite::none: c.setSameSitePolicy(QNetworkCookie::SameSite::None); break;
    }
  }
  QUrl origin(QStringLiteral("http://") + QString::fromStdString(cookie.domain) + QStringLiteral("/"));
  return act([c, origin](BrowserWindow& w) {
    w.page()->profile()->cookieStore()->setCookie(c, origin);
  });
}

Status QtWindow::set_title(std::string title) {
  return act([title = std::move(title)](BrowserWindow& w) {
    w.setWindowTitle(QString::fromStdString(title));
  });
}

Status QtWindow::set_zoom(double factor) {
  return act([factor](BrowserWindow& w) { w.page()->setZoomFactor(factor); });
}

Result<bool> QtWindow::is_devtools_open() {
  return ask<bool>([](BrowserWindow& w) { return w.devtools_open(); });
}
Status QtWindow::open_devtools() {
  return act([](BrowserWindow& w) { w.open_devtools(); });
}
Status QtWindow::close_devtools() {
  return act([](BrowserWindow& w) { w.close_devtools(); });
}
Result<bool> QtWindow::is_fullscreen() {
  return ask<bool>([](BrowserWindow& w) { return w.isFullScreen(); });
}
Status QtWindow::set_fullscreen(bool on) {
  return act([on](BrowserWindow& w) { on ? w.showFullScreen() : w.showNormal(); });
}

Status QtWindow::unminimize() {
  return act([](BrowserWindow& w) {
    // Clears the minimized bit alone, so a window that was maximized before comes back maximized.
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
  });
}
Status QtWindow::show() {
  return act([](BrowserWindow& w) { w.show(); });
}
Status QtWindow::set_focus() {
  return act([](BrowserWindow& w) {
    w.raise();
    w.activateWindow();
  });
}
Status QtWindow::close() {
  return act([](BrowserWindow& w) { w.close(); });
}

std::optional<NativeHandle> QtWindow::native_handle() {
  if (!alive_) return std::nullopt;
  // The handle is the BrowserWindow's address as an integer, so it means something only while that
  // widget lives.
  auto answer = ask<std::uintptr_t>(
      [](BrowserWindow& w) { return reinterpret_cast<std::uintptr_t>(&w); });
  if (!answer) return std::nullopt;
  return NativeHandle{*answer};
}

void QtWindow::on_window_event(WindowEventHandler handler) {
  auto self = shared_from_this();
  // Blocks, so the handler is registered by the time this returns; without a window it is dropped.
  run_on_gui_blocking([self, handler = std::move(handler)] {
    if (self->window_) self->window_->add_listener(handler);
  });
}

}  // namespace trevani::fw::qt
