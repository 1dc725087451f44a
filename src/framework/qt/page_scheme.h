#pragma once
// Serves the embedded pages under the framework's own scheme.

#include <QWebEngineUrlSchemeHandler>

#include "framework/context.h"

namespace trevani::fw::qt {

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const PageTable& table, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), table_(table) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  /// Before the application object exists.
  static void register_scheme();

 private:
  PageTable table_;
};

}  // namespace trevani::fw::qt
