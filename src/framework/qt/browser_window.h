#pragma once
// One top-level window with its web view: the chrome and the view's signals,
// translated to the framework's handlers and window events.

#include <QMainWindow>
#include <QPointer>
#include <QWebEngineView>
#include <functional>
#include <vector>

#include "framework/qt/web_page.h"
#include "framework/window.h"

namespace trevani::fw::qt {

class BrowserWindow : public QMainWindow {
  Q_OBJECT
 public:
  BrowserWindow(const WindowConfig& config, QWebEngineProfile* profile, Window* facade);
  ~BrowserWindow() override;

  QWebEngineView* view() const { return view_; }
  WebPage* page() const { return page_; }
  const std::string& label() const { return label_; }

  void add_listener(WindowEventHandler handler) { listeners_.push_back(std::move(handler)); }
  void emit_event(WindowEventKind kind);

  /// Sizes the window so that the web view, below the menu bar, gets this
  /// area, and so that the view's minimum area holds. After the bar changes.
  void fit_view_to(QSize area);
  /// The web view's area: the one asked for until the window is shown.
  QSize view_area() const;

  bool devtools_open() const;
  void open_devtools();
  void close_devtools();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void connect_view(const WindowConfig& config);
  int menu_bar_height(int width) const;

  std::string label_;
  Window* facade_;
  QSize inner_size_;
  QSize min_inner_size_;
  QWebEngineView* view_;
  WebPage* page_;
  QPointer<QWebEngineView> devtools_;
  std::vector<WindowEventHandler> listeners_;
};

}  // namespace trevani::fw::qt
