/*
 * Shows a coloured child widget over the web view while one page replaces another. A started load
 * reaches on_loading, which decides whether to cover. The cover is lifted by the injected script's
 * paint report, by the covered load failing or stopping, or by the timer, whichever comes first.
 * The script reports through the console, so the page's console listener is the way back.
 */
#include "framework/qt/view_cover.h"

#include <QEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "framework/qt/web_page.h"
#include "framework/view_cover_rule.h"

namespace trevani::fw::qt {
namespace {

// The first paint, then two animation frames so that the frame has reached
// the window; in the application world, out of the page's reach.
constexpr char paint_report_script[] = R"JS((function () {
  var done = false;
  function report() { console.log(%1 + location.href); }
  function afterFrames() {
    if (done) return;
    done = true;
    requestAnimationFrame(function () { requestAnimationFrame(report); });
  }
  try {
    new PerformanceObserver(function (list, observer) {
      observer.disconnect();
      afterFrames();
    }).observe({type: 'paint', buffered: true});
  } catch (e) {
    afterFrames();
  }
})();)JS";

// Long enough for a gateway page to paint on a loaded machine, short enough
// that a page that never reports does not look stuck.
constexpr int fallback_ms = 1500;

QWebEngineScript make_paint_report_script() {
  QString prefix = QString::fromUtf8(paint_report_prefix.data(),
                                     static_cast<qsizetype>(paint_report_prefix.size()));
  QWebEngineScript script;
  script.setName(QStringLiteral("paint-report"));
  // Puts the quoted prefix in place of %1, so a report reads as the prefix followed by the page's
  // address. The prefix must hold no single quote, which would end the script's string.
  script.setSourceCode(QString::fromUtf8(paint_report_script)
                           .arg(QStringLiteral("'") + prefix + QStringLiteral("'")));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  // A painted subframe says nothing about the page as a whole, so only the main frame reports.
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

ViewCover::ViewCover(QWidget* window, QWebEngineView* view, WebPage* page, const QColor& colour)
    : QWidget(window), view_(view), page_(page) {
  // Clicks go through to the view even while it is covered.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colour);
  setPalette(palette);
  hide();

  fallback_.setSingleShot(true);
  fallback_.setInterval(fallback_ms);
  connect(&fallback_, &QTimer::timeout, this, &ViewCover::lift);
  view_->installEventFilter(this);
  page_->scripts().insert(make_paint_report_script());
  connect(page_, &QWebEnginePage::loadingChanged, this, &ViewCover::on_loading);
  page_->set_console_listener([this](const QString& message) {
    if (!message.startsWith(QLatin1String(paint_report_prefix.data(),
                                          static_cast<qsizetype>(paint_report_prefix.size()))))
      return false;
    // Any message with the prefix is taken out of the log, but only one that counts as the new
    // page's paint lifts the cover.
    if (reports_new_page_painted(message.toStdString())) lift();
    return true;
  });
}

void ViewCover::on_loading(const QWebEngineLoadingInfo& info) {
  if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
    // The covered load failed or stopped: no new page to wait for.
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus && info.url() == covered_)
      lift();
    return;
  }
  // Leaves last_target_ alone too, so the next load is still compared with the page that stayed.
  if (page_->is_cancelled(info.url())) return;  // refused: the page stays
  auto target = to_url(info.url());
  if (target && leaves_embedded_page(last_target_, *target)) cover(info.url());
  last_target_ = target;
}

void ViewCover::cover(const QUrl& target) {
  covered_ = target;
  // Placed before it is shown, because the view may have moved while the cover was hidden.
  follow_view();
  show();
  raise();
  // Starting a running timer restarts it, so a newly covered load gets the full interval.
  fallback_.start();
}

void ViewCover::lift() {
  fallback_.stop();
  covered_.clear();
  hide();
}

void ViewCover::follow_view() {
  // The view may sit deeper in the window's widget tree, so its corner is mapped to the cover's
  // parent.
  setGeometry(QRect(view_->mapTo(parentWidget(), QPoint(0, 0)), view_->size()));
}

bool ViewCover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    follow_view();
  return QWidget::eventFilter(watched, event);
}

}  // namespace trevani::fw::qt
