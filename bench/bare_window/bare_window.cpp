// The yardstick of the start-up benchmark (bench/startup/run.sh): a bare Qt
// WebEngine window of the same Qt that starts the same gateway the app
// starts and shows the same page, and nothing else: no boot page, menu,
// page handlers, single-instance socket or update check.
//
//   bench_bare_window NODE SCRIPT
//
// The gateway gets a fresh token and TREVANI_PACKAGED=1 like the app's; the
// page is the gateway's mode page, requested with the token cookie. Runs
// until it is ended.
#include <QApplication>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>

namespace {

QByteArray make_token() {
  QByteArray bytes(32, '\0');
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return bytes.toHex();
}

void open_page(QWebEngineProfile& profile, QWebEnginePage& page, const QByteArray& token,
               const QString& base) {
  QNetworkCookie cookie("trevani_token", token);
  cookie.setDomain(QStringLiteral("127.0.0.1"));
  cookie.setPath(QStringLiteral("/"));
  cookie.setHttpOnly(true);
  cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
  profile.cookieStore()->setCookie(cookie, QUrl(QStringLiteral("http://127.0.0.1/")));
  page.setUrl(QUrl(base + QStringLiteral("/local/mode")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NODE SCRIPT\n", argv[0]);
    return 2;
  }
  QString node = QString::fromLocal8Bit(argv[1]);
  QString script = QString::fromLocal8Bit(argv[2]);
  QApplication app(argc, argv);
  QByteArray token = make_token();

  // A persistent profile in the user's data folder, as the app has.
  QWebEngineProfile profile(QStringLiteral("bare"));
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  profile.setPersistentStoragePath(data + QStringLiteral("/bench-bare-window/webview"));
  profile.setCachePath(data + QStringLiteral("/bench-bare-window/webview/cache"));
  QWebEnginePage page(&profile);
  page.setBackgroundColor(QColor(234, 235, 236));
  QWebEngineView view;
  view.setPage(&page);
  view.resize(1320, 880);
  view.setWindowTitle(QStringLiteral("bare"));
  view.show();

  QProcess gateway;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TREVANI_GATEWAY_TOKEN"), QString::fromLatin1(token));
  if (!env.contains(QStringLiteral("TREVANI_PACKAGED"))) env.insert(QStringLiteral("TREVANI_PACKAGED"), "1");
  gateway.setProcessEnvironment(env);
  gateway.setWorkingDirectory(QFileInfo(script).absolutePath());
  gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(&gateway, &QProcess::readyReadStandardOutput, [&] {
    while (gateway.canReadLine()) {
      QByteArray line = gateway.readLine().trimmed();
      if (line.startsWith("trevani-ready "))
        open_page(profile, page, token, QString::fromUtf8(line.mid(14)));
    }
  });
  gateway.start(node, {QStringLiteral("--preserve-symlinks-main"), script});

  int code = app.exec();
  gateway.kill();
  gateway.waitForFinished();
  return code;
}
