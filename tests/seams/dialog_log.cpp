/*
 * Writes a JSON line for each message box as it appears, by watching the application's events. The
 * event filter notices the show event and queues the work, and once the event loop gets to it, the
 * box's non-empty labels are described and appended to the file.
 */
#include "dialog_log.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace trevani::seams {
namespace {

const char* format_name(Qt::TextFormat format) {
  switch (format) {
    case Qt::PlainText: return "plain";
    case Qt::RichText: return "rich";
    case Qt::MarkdownText: return "markdown";
    default: return "auto";
  }
}

// What a label shows, in the toolkit's own words: the text it hands to
// assistive technology, read while the dialog is on screen.
nlohmann::json describe(QLabel& label) {
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&label);
  // Pairs that each begin with a string make nlohmann build an object here, not an array.
  return {{"name", label.objectName().toStdString()},
          {"text", label.text().toStdString()},
          {"format", format_name(label.textFormat())},
          {"shown", access ? access->text(QAccessible::Name).toStdString() : std::string()}};
}

class DialogLog : public QObject {
 public:
  DialogLog(std::string path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

  // Installed on the application, so it sees the events of every widget. The filter runs before
  // the box handles its own show event, hence the zero timer; with box as its context, the call is
  // dropped if the box is destroyed first. Returning false lets the event continue.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched))
        QTimer::singleShot(0, box, [this, box] { write(*box); });
    return false;
  }

 private:
  void write(QMessageBox& box) {
    nlohmann::json labels = nlohmann::json::array();
    for (QLabel* label : box.findChildren<QLabel*>())
      if (!label->text().isEmpty()) labels.push_back(describe(*label));
    nlohmann::json entry = {{"title", box.windowTitle().toStdString()}, {"labels", labels}};
    // The temporary stream closes at the end of the statement, so a reader finds the entry on disk
    // at once. dump escapes line breaks inside texts, which keeps an entry on one line.
    std::ofstream(path_, std::ios::app) << entry.dump() << "\n";
  }

  std::string path_;
};

}  // namespace

void log_dialogs_to(const char* path) {
  qApp->installEventFilter(new DialogLog(path, qApp));
}

}  // namespace trevani::seams
