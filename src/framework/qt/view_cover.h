#pragma once
// A plain cover in the window's background colour over the web view, from
// the moment a load leaves an embedded page until the new page has painted
// (reported by a script in an isolated world the page cannot reach), or
// until a short fallback ends it.

#include <QColor>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "net/url.h"

class QWebEngineLoadingInfo;
class QWebEngineView;

namespace trevani::fw::qt {

class WebPage;

class ViewCover : public QWidget {
  Q_OBJECT
 public:
  /// A child of window, kept over view; page is view's page.
  ViewCover(QWidget* window, QWebEngineView* view, WebPage* page, const QColor& colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_loading(const QWebEngineLoadingInfo& info);
  void cover(const QUrl& target);
  void lift();
  void follow_view();

  QWebEngineView* view_;
  WebPage* page_;
  QTimer fallback_;
  std::optional<net::Url> last_target_;
  QUrl covered_;
};

}  // namespace trevani::fw::qt
