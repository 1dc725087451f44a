/*
 * Carries a page's command from an XMLHttpRequest to the dispatcher and the result back as JSON.
 * Attaching a window gives its page a random id, an interceptor that writes that id and the
 * top-level origin into its requests, and the entry script. The scheme handler passes each request
 * to serve(), which turns the id back into a window and hands key, query and origin to the
 * dispatcher.
 */
#include "framework/qt/command_channel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "framework/commands/command_wire.h"
#include "framework/pages_origin.h"

namespace trevani::fw::qt {
namespace {

const QByteArray page_header = "X-Trevani-Page";
const QByteArray top_origin_header = "X-Trevani-Top-Origin";

// "scheme://host[:port]" of an address; "" for none.
QByteArray origin_of(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return {};
  QByteArray origin = url.scheme().toUtf8() + "://" + url.host(QUrl::FullyEncoded).toUtf8();
  // QUrl reports -1 when the address names no port; an explicit 8080 is kept as ":8080".
  if (url.port() != -1) origin += ":" + QByteArray::number(url.port());
  return origin;
}

// Four 32-bit words from the system's random source make 16 bytes, written as 32 hex digits that
// fit a header value unchanged.
QByteArray new_page_id() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// Names the page in every request it makes to the channel, over whatever
// the page itself wrote there, and lets nothing but its own requests
// through: a frame, image or form cannot reach the channel.
class PageInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  PageInterceptor(QByteArray page_id, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), page_id_(std::move(page_id)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.requestUrl().scheme() != QLatin1String(command_scheme)) return;
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr) {
      info.block(true);
      return;
    }
    info.setHttpHeader(page_header, page_id_);
    // The first party is the top-level page, while the job's initiator is the document that sent
    // the request; serve() compares both.
    info.setHttpHeader(top_origin_header, origin_of(info.firstPartyUrl()));
  }

 private:
  QByteArray page_id_;
};

class CommandSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  CommandSchemeHandler(CommandChannel* channel, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), channel_(channel) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override { channel_->serve(job); }

 private:
  CommandChannel* channel_;
};

void answer(QWebEngineUrlRequestJob* job, const std::string& body) {
  // The job reads the buffer after this function returns, so the buffer is made its child and is
  // freed with it.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(body));
  buffer->open(QIODevice::ReadOnly);
  job->reply("application/json", buffer);
}

// Runs before the page's own scripts and in their JavaScript world, so that they can use what it
// defines.
QWebEngineScript entry_point() {
  QWebEngineScript script;
  script.setName(QStringLiteral("trevani-invoke"));
  script.setSourceCode(QString::fromStdString(invoke_entry_script()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

void CommandChannel::register_scheme() {
  QWebEngineUrlScheme scheme(command_scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // CORS-enabled: the engine lets XMLHttpRequest reach a custom scheme only then.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// host_ is declared before dispatcher_, so it already exists when the dispatcher receives it.
CommandChannel::CommandChannel(QWebEngineProfile* profile, const AppHandle& app, QObject* parent)
    : QObject(parent), host_(std::make_shared<QtCommandHost>()), dispatcher_(app, host_) {
  profile->installUrlSchemeHandler(command_scheme, new CommandSchemeHandler(this, this));
}

void CommandChannel::attach(BrowserWindow* window) {
  QByteArray id = new_page_id();
  pages_[id] = window;
  // Once the window is destroyed its id is unknown, and a late request bearing it is refused by
  // serve().
  connect(window, &QObject::destroyed, this, [this, id] { pages_.erase(id); });
  host_->track(window);
  window->page()->setUrlRequestInterceptor(new PageInterceptor(id, window->page()));
  window->page()->scripts().insert(entry_point());
}

void CommandChannel::serve(QWebEngineUrlRequestJob* job) {
  // A missing header reads as an empty id, which attach() never stores.
  auto page = pages_.find(job->requestHeaders().value(page_header));
  if (page == pages_.end() || !page->second) {
    answer(job, wire_answer(fail("command request from no page of this application")));
    return;
  }
  QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(command_host)) {
    answer(job, wire_answer(fail("malformed command request")));
    return;
  }
  // The key is the path without its leading slash, passed on still percent-encoded.
  auto key = parse_wire_key(url.path(QUrl::FullyEncoded).mid(1).toStdString());
  if (!key) {
    answer(job, wire_answer(fail(key.error())));
    return;
  }
  QByteArray origin = origin_of(job->initiator());
  QByteArray top_origin = job->requestHeaders().value(top_origin_header);
  CommandRequest caller;
  caller.key = std::move(*key);
  caller.window_label = page->second->label();
  // Both must match: an embedded page framed by a remote one is not local, nor is a remote frame
  // inside an embedded page.
  caller.local = origin == embedded_pages_origin && top_origin == embedded_pages_origin;
  caller.origin = origin.toStdString();
  std::optional<std::string> query;
  // An absent query stays nullopt, while an address ending in a bare "?" gives an empty string.
  if (url.hasQuery()) query = url.query(QUrl::FullyEncoded).toStdString();

  // The answer may come from another thread, after the page has gone.
  QPointer<QWebEngineUrlRequestJob> pending(job);
  dispatcher_.dispatch_encoded(std::move(caller), query, [pending](Result<Json> result) {
    std::string body = wire_answer(result);
    QMetaObject::invokeMethod(
        qApp,
        [pending, body = std::move(body)] {
          // Tested here, on the thread the job lives on, so that the job cannot be deleted between
          // the test and the reply.
          if (pending) answer(pending, body);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace trevani::fw::qt
