// The cover over a window's web view, in the real web engine: up from the
// moment a load leaves an embedded page, down once the new page has painted,
// or by the fallback when the new page never comes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <functional>

#include "config/page_table.h"
#include "framework/pages_origin.h"
#include "framework/qt/browser_window.h"
#include "framework/qt/page_scheme.h"
#include "framework/qt/view_cover.h"

namespace trevani {
namespace {

using fw::qt::BrowserWindow;
using fw::qt::ViewCover;

// Answers GET /page with a small page; never answers GET /hang.
class LocalServer {
 public:
  // No port is given, so the system picks a free one and url has to ask for it. The server lives
  // on the test's thread and answers only while events are being processed.
  LocalServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (auto* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          QByteArray request = socket->readAll();
          // A request for another path gets no reply and its connection stays open, which is what
          // keeps /hang loading. The prefix test also lets "/page?again" through.
          if (!request.startsWith("GET /page")) return;
          QByteArray body = "<!DOCTYPE html><body style='background:#eaebec'>page</body>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Closes only after the pending bytes have been written, so the reply is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
  QUrl url(const char* path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }

 private:
  QTcpServer server_;
};

// Keeps the event loop turning while it waits, so the window, the web engine and the local server
// can all make progress on this one thread.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeout_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asks once more, so a condition met during the last round of events still counts as success.
  return done();
}

// Fixture with one profile for the suite, but a new window and server for each test. A test calls
// open first, since navigate and the checks rely on the window_ and cover_ it sets.
class ViewCoverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    profile_ = new QWebEngineProfile(qApp);  // off the record
    profile_->installUrlSchemeHandler(fw::embedded_pages_scheme,
                                      new fw::qt::PageSchemeHandler(config::embedded_page_table(), profile_));
  }

  /// A shown window on its embedded page; navigations to refused are refused.
  void open(const QUrl& refused = QUrl()) {
    fw::WindowConfig config;
    config.label = "test";
    config.page_path = "index.html";
    config.inner_size = {800, 600};
    config.background = fw::Rgba{234, 235, 236, 255};
    // Held as a string and copied into the handler, which the window may call long after open has
    // returned. The comparison is on the whole href, so only that exact address is refused.
    std::string refused_href = refused.toString().toStdString();
    config.on_navigation = [refused_href](const net::Url& url) { return url.href() != refused_href; };
    window_ = new BrowserWindow(config, profile_, nullptr);
    window_->show();
    bool loaded = false;
    QObject::connect(window_->page(), &QWebEnginePage::loadFinished, window_, [&](bool) { loaded = true; });
    ASSERT_TRUE(wait_until([&] { return loaded; }, 20000)) << "the embedded page did not load";
    // Found by type among the window's children; the window owns it, so the pointer is good only
    // until TearDown.
    cover_ = window_->findChild<ViewCover*>();
    ASSERT_NE(cover_, nullptr);
  }

  /// Navigates; true when the cover was up as the load started.
  bool navigate(const QUrl& url) {
    bool started = false, up_at_start = false;
    // Connected before setUrl so that the start of the load cannot be missed.
    auto watch = QObject::connect(window_->page(), &QWebEnginePage::loadingChanged, window_,
                                  [&](const QWebEngineLoadingInfo& info) {
                                    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) return;
                                    started = true;
                                    // Sampled inside the signal, because by the time wait_until
                                    // returns the cover may already have changed.
                                    up_at_start = cover_->isVisible();
                                  });
    window_->page()->setUrl(url);
    EXPECT_TRUE(wait_until([&] { return started; }, 10000)) << "no load started";
    // The handler refers to local variables of this call, so it must be gone before they are.
    QObject::disconnect(watch);
    return up_at_start;
  }

  // Also fine when open never ran, since deleting a null pointer does nothing.
  void TearDown() override { delete window_; }

  static QWebEngineProfile* profile_;
  LocalServer server_;
  BrowserWindow* window_ = nullptr;
  ViewCover* cover_ = nullptr;
};

QWebEngineProfile* ViewCoverTest::profile_ = nullptr;

TEST_F(ViewCoverTest, UpWhenLeavingTheEmbeddedPageDownOnceTheNewPageHasPainted) {
  open();
  EXPECT_FALSE(cover_->isVisible()) << "the embedded page itself is not covered";
  // Started before the navigation, so the measured time includes the wait for the load to begin.
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(navigate(server_.url("/page")));
  // The cover must lie exactly over the web view, whose corner is translated to window coordinates
  // for the comparison.
  EXPECT_EQ(cover_->geometry(), QRect(window_->view()->mapTo(window_, QPoint(0, 0)), window_->view()->size()));
  ASSERT_TRUE(wait_until([&] { return !cover_->isVisible(); }, 10000));
  // The 1400 ms mark separates the two ways down: here the cover must be gone before it, while the
  // fallback test requires at least that long.
  EXPECT_LT(clock.elapsed(), 1400) << "lifted by the paint report, before the fallback";
  EXPECT_EQ(window_->page()->url(), server_.url("/page"));

  // From one outside page to another: the same kind of view, no cover.
  EXPECT_FALSE(navigate(server_.url("/page?again")));
}

TEST_F(ViewCoverTest, FallbackLiftsItWhenTheNewPageNeverComes) {
  open();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(navigate(server_.url("/hang")));
  // The condition is never true, so this is a plain 800 ms pause that still processes events.
  wait_until([] { return false; }, 800);
  EXPECT_TRUE(cover_->isVisible()) << "still waiting for the page";
  ASSERT_TRUE(wait_until([&] { return !cover_->isVisible(); }, 10000));
  EXPECT_GE(clock.elapsed(), 1400);
}

TEST_F(ViewCoverTest, RefusedNavigationLeavesThePageUncovered) {
  QUrl refused = server_.url("/page");
  open(refused);
  // navigate also expects a load-started report, so the refused load has to announce its start and
  // yet find the cover down.
  EXPECT_FALSE(navigate(refused));
  EXPECT_FALSE(cover_->isVisible());
}

}  // namespace
}  // namespace trevani
