// The update page's own script, run in the real web engine.

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "config/page_table.h"
#include "framework/pages_origin.h"
#include "framework/qt/page_scheme.h"
#include "framework/qt/qt_backend.h"

namespace trevani {
namespace {

// Fixture that loads the page afresh for every open and reads it through scripts. Loading and
// script calls are asynchronous in the web engine, so open and eval each spin a local event loop
// until the answer or a timeout arrives, which lets the tests read as straight-line code.
class UpdatePage : public ::testing::Test {
 protected:
  // Runs once before the first test, so the tests share one profile. The scheme handler has to be
  // in place before a page loads, since the address that open builds is served through it.
  static void SetUpTestSuite() {
    profile_ = new QWebEngineProfile(qApp);  // off the record
    profile_->installUrlSchemeHandler(fw::embedded_pages_scheme,
                                      new fw::qt::PageSchemeHandler(config::embedded_page_table(), profile_));
  }

  void open(const QString& query) {
    // Replacing the page drops the previous one with its script state, so cases in a loop do not
    // affect each other.
    page_ = std::make_unique<QWebEnginePage>(profile_);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(page_.get(), &QWebEnginePage::loadFinished, &loop, [&](bool done) {
      ok = done;
      loop.quit();
    });
    // Without a loadFinished signal the loop ends after 20 seconds with ok still false, and the
    // assertion below reports it instead of the test hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    page_->setUrl(QUrl(QStringLiteral("trevani://app.invalid/update.html") + query));
    loop.exec();
    ASSERT_TRUE(ok) << "the update page did not load";
  }

  QVariant eval(const QString& script) {
    QEventLoop loop;
    QVariant result;
    page_->runJavaScript(script, [&](const QVariant& value) {
      result = value;
      loop.quit();
    });
    // If no value comes within 10 seconds, result stays an invalid QVariant, which converts to an
    // empty string, 0 or false.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
  }

  // The id is pasted into a single-quoted script string, so it must not contain a quote or a
  // backslash.
  QString text(const char* id) {
    return eval(QStringLiteral("document.getElementById('%1').textContent").arg(id)).toString();
  }

  static QWebEngineProfile* profile_;
  std::unique_ptr<QWebEnginePage> page_;
};

QWebEngineProfile* UpdatePage::profile_ = nullptr;

TEST_F(UpdatePage, ShowsTheVersionFromTheQuery) {
  // The cases pin query decoding: a plus becomes a space, percent escapes are read as UTF-8, a
  // missing or empty version shows nothing, and the first of two versions wins.
  struct Case {
    const char* query;
    const char* shown;
  } cases[] = {
      {"?version=2.1.0", "2.1.0"}, {"?version=a+b", "a b"}, {"?version=%E6%96%B0", "新"},
      {"", ""}, {"?version=", ""}, {"?version=1&version=2", "1"},
  };
  for (const auto& c : cases) {
    open(QString::fromUtf8(c.query));
    EXPECT_EQ(text("version"), QString::fromUtf8(c.shown)) << c.query;
  }
  EXPECT_EQ(page_->title(), QStringLiteral("澄屿"));
  // No update has been sent to this page, so this is the status it starts with.
  EXPECT_EQ(text("status"), QStringLiteral("正在下载"));
  EXPECT_GT(eval("document.getElementById('version').getBoundingClientRect().height").toDouble(), 0.0)
      << "the empty version line keeps its height";
}

TEST_F(UpdatePage, StatesChangeTheTextAndDoneRemovesTheSpinner) {
  open("?version=2.1.0");
  eval(R"(window.trevaniUpdate({"done":false,"text":"正在安装"}))");
  EXPECT_EQ(text("status"), QStringLiteral("正在安装"));
  // The double negation turns the element or null into a boolean, which crosses into QVariant
  // where a DOM element would not.
  EXPECT_TRUE(eval("!!document.getElementById('spin')").toBool());
  eval(R"(window.trevaniUpdate({"done":true,"text":"更新失败：boom"}))");
  EXPECT_FALSE(eval("!!document.getElementById('spin')").toBool());
  // A second done update finds the spinner already removed. The script catches any exception and
  // returns its text, so a failure shows the error instead of "fine".
  EXPECT_EQ(eval(R"((function(){ try { window.trevaniUpdate({"done":true,"text":"again"}); return 'fine'; }
                     catch (e) { return String(e); } })())")
                .toString(),
            QStringLiteral("fine"));
  EXPECT_EQ(text("status"), QStringLiteral("again"));
}

TEST_F(UpdatePage, MarkupIsShownAsText) {
  open("?version=%3Cb%3Ev%3C%2Fb%3E");
  EXPECT_EQ(text("version"), QStringLiteral("<b>v</b>"));
  eval(R"(window.trevaniUpdate({"done":false,"text":"<img src=x onerror=alert(1)> \"q\" \\ "}))");
  EXPECT_EQ(text("status"), QStringLiteral("<img src=x onerror=alert(1)> \"q\" \\ "));
  // Counting elements proves that neither the query nor the update was parsed as markup.
  EXPECT_EQ(eval("document.querySelectorAll('img, b').length").toInt(), 0);
}

}  // namespace
}  // namespace trevani

// A main of its own is needed because the fixture uses qApp, so the toolkit must be prepared
// before the tests run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  trevani::fw::qt::prepare_toolkit([](const std::string& error) {
    std::fprintf(stderr, "no toolkit: %s\n", error.c_str());
    std::_Exit(1);
  });
  return RUN_ALL_TESTS();
}
