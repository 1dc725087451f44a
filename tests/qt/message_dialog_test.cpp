// The backend's message dialogs, shown for real: every kind the application
// uses shows its text as typed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "framework/backend.h"
#include "framework/qt/qt_backend.h"

namespace trevani {
namespace {

struct Seen {
  Qt::TextFormat format = Qt::AutoText;
  std::string text;
  std::string shown;  // what the label hands to assistive technology: its text as displayed
  std::string informative;
};

// Reads the dialog once it is up, then answers it with its first button.
void read_then_answer(Seen& seen, int tries = 200) {
  QTimer::singleShot(20, qApp, [&seen, tries] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (tries > 0) read_then_answer(seen, tries - 1);
      return;
    }
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
      seen.format = label->textFormat();
      seen.text = label->text().toStdString();
      if (auto* access = QAccessible::queryAccessibleInterface(label))
        seen.shown = access->text(QAccessible::Name).toStdString();
    }
    seen.informative = box->informativeText().toStdString();
    box->buttons().first()->click();
  });
}

TEST(MessageDialog, EveryKindShowsItsTextAsTyped) {
  const std::string typed = "trevani-error <b>x</b> &amp; a < b\n<a href=\"https://example.test/\">link</a>";
  struct Kind {
    const char* name;
    fw::MessageDialog dialog;
  } kinds[] = {
      {"error report", {"澄屿", typed, fw::MessageLevel::error, std::nullopt, std::nullopt, std::nullopt}},
      {"port dialog", {"澄屿", "端口 8787 已被占用：\n" + typed, fw::MessageLevel::warning, "强制关闭", "退出",
                       std::nullopt}},
      {"update consent", {"发现新版本 2.1.0", typed, fw::MessageLevel::info, "更新", "稍后", std::nullopt}},
      {"update failure", {"澄屿", "更新失败：" + typed, fw::MessageLevel::info, std::nullopt, std::nullopt,
                          std::nullopt}},
  };
  auto backend = fw::qt::make_backend();
  for (const auto& kind : kinds) {
    Seen seen;
    read_then_answer(seen);
    backend->show_message(kind.dialog);
    EXPECT_EQ(seen.format, Qt::PlainText) << kind.name;
    EXPECT_EQ(seen.text, kind.dialog.text) << kind.name;
    EXPECT_EQ(seen.shown, kind.dialog.text) << kind.name;
    EXPECT_EQ(seen.informative, "") << kind.name;
  }
}

}  // namespace
}  // namespace trevani
