#pragma once
// The framework's Window over a BrowserWindow: every operation is carried
// out on the event-loop thread; a window that is gone makes it a no-op.

#include <QPointer>
#include <atomic>
#include <memory>

#include "framework/qt/browser_window.h"
#include "framework/window.h"

class QWebEngineProfile;

namespace trevani::fw::qt {

class QtWindow : public Window, public std::enable_shared_from_this<QtWindow> {
 public:
  QtWindow(std::string label, QWebEngineProfile* profile) : label_(std::move(label)), profile_(profile) {}
  /// On the event-loop thread.
  void attach(BrowserWindow* window);
  BrowserWindow* widget() const { return window_; }

  const std::string& label() const override { return label_; }
  Status navigate(const net::Url& url) override;
  Status eval(std::string script) override;
  Status set_cookie(const Cookie& cookie) override;
  Status set_title(std::string title) override;
  Status set_zoom(double factor) override;
  Result<bool> is_devtools_open() override;
  Status open_devtools() override;
  Status close_devtools() override;
  Result<bool> is_fullscreen() override;
  Status set_fullscreen(bool on) override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status close() override;
  std::optional<NativeHandle> native_handle() override;
  void on_window_event(WindowEventHandler handler) override;

 private:
  /// Posts fn to run against the live window, in call order.
  Status act(std::function<void(BrowserWindow&)> fn);
  template <class R>
  Result<R> ask(std::function<R(BrowserWindow&)> fn);

  std::string label_;
  QWebEngineProfile* profile_;
  QPointer<BrowserWindow> window_;  // touched on the event-loop thread only
  std::atomic<bool> alive_{false};
};

}  // namespace trevani::fw::qt
