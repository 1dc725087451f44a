#pragma once
// The command channel between pages and the native side. A local page's
// entry point sends a request to the channel's own scheme; the page's
// request interceptor, which only the native side controls, names the page
// in it, and the engine names the document that sent it (its initiator).
// So the window and the origin of every request are known natively, never
// taken from the page.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "framework/commands/dispatcher.h"
#include "framework/qt/browser_window.h"
#include "framework/qt/qt_command_host.h"

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace trevani::fw::qt {

class CommandChannel : public QObject {
 public:
  /// Before the application object exists.
  static void register_scheme();

  CommandChannel(QWebEngineProfile* profile, const AppHandle& app, QObject* parent);

  /// Gives the window's page its identity and the entry point. On the
  /// event-loop thread, before the page's first load.
  void attach(BrowserWindow* window);

  /// A request to the channel's scheme, from the scheme handler.
  void serve(QWebEngineUrlRequestJob* job);

 private:
  std::map<QByteArray, QPointer<BrowserWindow>> pages_;  // page id → its window
  std::shared_ptr<QtCommandHost> host_;
  CommandDispatcher dispatcher_;
};

}  // namespace trevani::fw::qt
