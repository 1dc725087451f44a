/*
 * Answers requests to the embedded pages' scheme from the page table, with index.html for the root
 * path and a not-found failure for another host or a page that cannot be loaded.
 */
#include "framework/qt/page_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "framework/page_source.h"
#include "framework/pages_origin.h"

namespace trevani::fw::qt {

void PageSchemeHandler::register_scheme() {
  QWebEngineUrlScheme scheme(embedded_pages_scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(embedded_pages_host)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Decoded, so that a request with %20 finds a page whose name has a space.
  std::string path = url.path(QUrl::FullyDecoded).toStdString();
  if (path.empty() || path == "/") path = "/index.html";
  auto page = load_embedded_page(table_, path);
  if (!page) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // QByteArray copies the page's bytes, and the job owns the buffer, which is read after this
  // function returns.
  auto* body = new QBuffer(job);
  body->setData(QByteArray(page->data(), static_cast<qsizetype>(page->size())));
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(page_mime_type(path)), body);
}

}  // namespace trevani::fw::qt
