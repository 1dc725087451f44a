#include "framework/qt/browser_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "base/panic.h"
#include "framework/pages_origin.h"
#include "framework/qt/view_cover.h"

namespace trevani::fw::qt {
namespace {

QColor to_qcolor(const Rgba& c) { return QColor(c.r, c.g, c.b, c.a); }

QUrl embedded_page_url(const std::string& page_path) {
  std::string path = page_path.rfind('/', 0) == 0 ? page_path : "/" + page_path;
  return QUrl(QString::fromUtf8(embedded_pages_origin) + QString::fromStdString(path));
}

}  // namespace

BrowserWindow::BrowserWindow(const WindowConfig& config, QWebEngineProfile* profile, Window* facade)
    : label_(config.label), facade_(facade) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(config.title));
  inner_size_ = QSize(static_cast<int>(config.inner_size.width), static_cast<int>(config.inner_size.height));
  if (config.min_inner_size)
    min_inner_size_ = QSize(static_cast<int>(config.min_inner_size->width),
                            static_cast<int>(config.min_inner_size->height));

  view_ = new QWebEngineView(this);
  page_ = new WebPage(profile, config.on_navigation, view_);
  view_->setPage(page_);
  setCentralWidget(view_);
  if (config.background) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, to_qcolor(*config.background));
    setPalette(palette);
    page_->setBackgroundColor(to_qcolor(*config.background));
    new ViewCover(this, view_, page_, to_qcolor(*config.background));
  }
  if (!config.main_frame_init_script.empty()) {
    QWebEngineScript script;
    script.setName(QStringLiteral("init"));
    script.setSourceCode(QString::fromStdString(config.main_frame_init_script));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page_->scripts().insert(script);
  }
  connect_view(config);
  fit_view_to(inner_size_);
  page_->setUrl(embedded_page_url(config.page_path));
}

// The inner size is the page's, as on the platform the sizes were chosen
// for, where the menu bar lies outside it.
void BrowserWindow::fit_view_to(QSize area) {
  if (!min_inner_size_.isEmpty())
    setMinimumSize(min_inner_size_.width(),
                   min_inner_size_.height() + menu_bar_height(min_inner_size_.width()));
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  resize(area.width(), area.height() + menu_bar_height(area.width()));
}

QSize BrowserWindow::view_area() const { return isVisible() ? view_->size() : inner_size_; }

// As the main window's layout measures the bar; a bar hidden on purpose
// (one the desktop shows elsewhere) takes no room.
int BrowserWindow::menu_bar_height(int width) const {
  QWidget* bar = menuWidget();
  if (!bar || (bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide))) return 0;
  int height = bar->heightForWidth(width);
  return height < 0 ? bar->sizeHint().height() : height;
}

void BrowserWindow::connect_view(const WindowConfig& config) {
  if (auto handler = config.on_page_load) {
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this, handler](const QWebEngineLoadingInfo& info) {
              bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
              // A navigation our handler refused still "finishes" as aborted: not a page.
              if (started) {
                if (page_->is_cancelled(info.url())) return;
              } else if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
                         page_->take_cancelled(info.url())) {
                return;
              }
              auto url = to_url(info.url());
              if (!url) return;
              run_or_exit_on_panic([&] {
                handler(*facade_, *url, started ? PageLoadEvent::started : PageLoadEvent::finished);
              });
            });
  }
  if (auto handler = config.on_title) {
    // The engine reports the address in place of a blank or missing title;
    // the handler is owed the document's own title, so read that.
    connect(page_, &QWebEnginePage::titleChanged, this, [this, handler](const QString&) {
      page_->runJavaScript(QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
                           [this, handler](const QVariant& title) {
                             // Not a text: the page went away before answering.
                             if (title.typeId() != QMetaType::QString) return;
                             run_or_exit_on_panic([&] { handler(*facade_, title.toString().toStdString()); });
                           });
    });
  }
  auto new_window = config.on_new_window;
  connect(page_, &QWebEnginePage::newWindowRequested, this,
          [new_window](QWebEngineNewWindowRequest& request) {
            // Ignoring the request opens nothing; the handler decides what else happens.
            auto url = to_url(request.requestedUrl());
            if (new_window && url) run_or_exit_on_panic([&] { new_window(*url); });
          });
}

BrowserWindow::~BrowserWindow() {
  close_devtools();
  emit_event(WindowEventKind::destroyed);
}

void BrowserWindow::emit_event(WindowEventKind kind) {
  auto listeners = listeners_;
  WindowEvent event{label_, kind};
  for (auto& listener : listeners) run_or_exit_on_panic([&] { listener(event); });
}

bool BrowserWindow::devtools_open() const { return devtools_ && devtools_->isVisible(); }

void BrowserWindow::open_devtools() {
  if (!devtools_) {
    devtools_ = new QWebEngineView();
    devtools_->setAttribute(Qt::WA_DeleteOnClose);
    devtools_->setWindowTitle(windowTitle() + QStringLiteral(" - 开发者工具"));
    devtools_->resize(900, 700);
    page_->setDevToolsPage(devtools_->page());
    connect(devtools_, &QObject::destroyed, page_, [page = page_] { page->setDevToolsPage(nullptr); });
  }
  devtools_->show();
  devtools_->raise();
}

void BrowserWindow::close_devtools() {
  if (!devtools_) return;
  page_->setDevToolsPage(nullptr);
  devtools_->close();
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
  emit_event(WindowEventKind::close_requested);
  close_devtools();
  event->accept();
}

void BrowserWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  emit_event(WindowEventKind::resized);
}

void BrowserWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  emit_event(WindowEventKind::moved);
}

void BrowserWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange)
    emit_event(isActiveWindow() ? WindowEventKind::focused : WindowEventKind::unfocused);
}

}  // namespace trevani::fw::qt
