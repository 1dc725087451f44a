#include "framework/qt/app_menu.h"

#include <QApplication>
#include <QMenuBar>
#include <QWebEngineView>

#include "framework/qt/browser_window.h"

namespace trevani::fw::qt {
namespace {

void page_action(QMainWindow& window, QWebEnginePage::WebAction action) {
  if (auto* browser = qobject_cast<BrowserWindow*>(&window)) browser->view()->triggerPageAction(action);
}

QAction* predefined(QMainWindow& window, QMenu& menu, const MenuItem& item) {
  auto* action = menu.addAction(QString::fromStdString(item.text));
  QObject* context = &window;
  auto on = [&](auto fn) { QObject::connect(action, &QAction::triggered, context, fn); };
  switch (item.predefined) {
    case PredefinedItem::quit:
      action->setShortcut(QKeySequence::Quit);
      on([] { QApplication::closeAllWindows(); });
      break;
    case PredefinedItem::undo:
      action->setShortcut(QKeySequence::Undo);
      on([&window] { page_action(window, QWebEnginePage::Undo); });
      break;
    case PredefinedItem::redo:
      action->setShortcut(QKeySequence::Redo);
      on([&window] { page_action(window, QWebEnginePage::Redo); });
      break;
    case PredefinedItem::cut:
      action->setShortcut(QKeySequence::Cut);
      on([&window] { page_action(window, QWebEnginePage::Cut); });
      break;
    case PredefinedItem::copy:
      action->setShortcut(QKeySequence::Copy);
      on([&window] { page_action(window, QWebEnginePage::Copy); });
      break;
    case PredefinedItem::paste:
      action->setShortcut(QKeySequence::Paste);
      on([&window] { page_action(window, QWebEnginePage::Paste); });
      break;
    case PredefinedItem::select_all:
      action->setShortcut(QKeySequence::SelectAll);
      on([&window] { page_action(window, QWebEnginePage::SelectAll); });
      break;
    case PredefinedItem::minimize:
      on([&window] { window.showMinimized(); });
      break;
    case PredefinedItem::maximize:
      on([&window] { window.isMaximized() ? window.showNormal() : window.showMaximized(); });
      break;
    case PredefinedItem::close_window:
      action->setShortcut(QKeySequence::Close);
      on([&window] { window.close(); });
      break;
  }
  return action;
}

}  // namespace

QList<QKeySequence> accelerator_keys(const std::string& accelerator) {
  QString text = QString::fromStdString(accelerator);
  text.replace(QStringLiteral("CmdOrCtrl"), QStringLiteral("Ctrl"));
  text.replace(QStringLiteral("CommandOrControl"), QStringLiteral("Ctrl"));
  QList<QKeySequence> keys;
  if (text.endsWith(QStringLiteral("+Plus"))) {
    QString mods = text.left(text.size() - 5);
    keys << QKeySequence(mods + QStringLiteral("++")) << QKeySequence(mods + QStringLiteral("+="));
  } else if (text.endsWith(QStringLiteral("+Minus"))) {
    keys << QKeySequence(text.left(text.size() - 6) + QStringLiteral("+-"));
  } else if (!text.isEmpty()) {
    keys << QKeySequence(text);
  }
  return keys;
}

void install_menu(QMainWindow& window, const MenuBar& menu,
                  const std::function<void(const std::string&)>& on_item) {
  QMenuBar* bar = window.menuBar();
  bar->clear();
  for (const auto& submenu : menu.submenus) {
    QMenu* qmenu = bar->addMenu(QString::fromStdString(submenu.text));
    for (const auto& item : submenu.items) {
      if (item.kind == MenuItem::Kind::separator) {
        qmenu->addSeparator();
      } else if (item.kind == MenuItem::Kind::predefined) {
        predefined(window, *qmenu, item);
      } else {
        QAction* action = qmenu->addAction(QString::fromStdString(item.text));
        action->setShortcuts(accelerator_keys(item.accelerator));
        QObject::connect(action, &QAction::triggered, &window, [on_item, id = item.id] { on_item(id); });
      }
    }
  }
}

}  // namespace trevani::fw::qt
