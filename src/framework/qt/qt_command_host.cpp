/*
 * Answers the page commands' questions about windows, screens and the pointer, and opens their
 * file dialogs. The queries block the caller while the work runs on the event-loop thread, and
 * return plain values, so no widget pointer leaves that thread. Windows are looked up by label
 * among weak pointers, and one that has been destroyed counts as missing. Qt measures in logical
 * pixels; the helpers multiply by a scale factor to report physical ones.
 */
#include "framework/qt/qt_command_host.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "framework/qt/main_thread.h"

namespace trevani::fw::qt {
namespace {

// The cast cuts toward zero: at scale 1.25 the point (101, -3) becomes 126.25 and -3.75, and so
// (126, -3).
PhysicalPosition physical(QPoint point, double scale) {
  return {static_cast<std::int32_t>(point.x() * scale),
          static_cast<std::int32_t>(point.y() * scale)};
}

// An invalid QSize holds -1 by -1. Negative sides are raised to 0 first, because casting a
// negative double to an unsigned type is undefined.
PhysicalSize physical(QSize size, double scale) {
  return {static_cast<std::uint32_t>(std::max(0, size.width()) * scale),
          static_cast<std::uint32_t>(std::max(0, size.height()) * scale)};
}

Monitor monitor_of(const QScreen& screen) {
  double scale = screen.devicePixelRatio();
  return {screen.name().toStdString(), physical(screen.geometry().topLeft(), scale),
          physical(screen.geometry().size(), scale), scale};
}

// Qt 6.4 has no colour-scheme query: a dark window background means a dark theme.
Theme theme_of(const QWidget& widget) {
  // Lightness runs from 0 to 255, so a window grey of 32 is dark and one of 240 is light.
  return widget.palette().color(QPalette::Window).lightness() < 128 ? Theme::dark : Theme::light;
}

// A window that does not customise its title bar counts as having every button; only with
// CustomizeWindowHint does the single flag decide.
bool has_hint(const QWidget& widget, Qt::WindowType hint) {
  Qt::WindowFlags flags = widget.windowFlags();
  return !(flags & Qt::CustomizeWindowHint) || (flags & hint);
}

WindowFacts facts_of(BrowserWindow& w) {
  WindowFacts f;
  double scale = w.devicePixelRatioF();
  f.title = w.windowTitle().toStdString();
  // The corner of the window's content on the screen; frameGeometry() below also takes in the
  // title bar and borders.
  f.inner_position = physical(w.mapToGlobal(QPoint(0, 0)), scale);
  f.outer_position = physical(w.frameGeometry().topLeft(), scale);
  f.inner_size = physical(w.size(), scale);
  f.outer_size = physical(w.frameGeometry().size(), scale);
  // Relative to the window, unlike the two positions above, so a menu bar over the view shows up
  // as a vertical offset.
  f.webview_position = physical(w.view()->mapTo(&w, QPoint(0, 0)), scale);
  f.webview_size = physical(w.view()->size(), scale);
  f.scale_factor = scale;
  f.always_on_top = w.windowFlags() & Qt::WindowStaysOnTopHint;
  f.closable = has_hint(w, Qt::WindowCloseButtonHint);
  f.decorated = !(w.windowFlags() & Qt::FramelessWindowHint);
  f.enabled = w.isEnabled();
  f.focused = w.isActiveWindow();
  f.fullscreen = w.isFullScreen();
  // A fixed size is recognised by equal minimum and maximum sizes, not by a flag, and such a
  // window is not maximizable either.
  f.resizable = w.minimumSize() != w.maximumSize();
  f.maximizable = f.resizable && has_hint(w, Qt::WindowMaximizeButtonHint);
  f.maximized = w.isMaximized();
  f.minimizable = has_hint(w, Qt::WindowMinimizeButtonHint);
  f.minimized = w.isMinimized();
  f.visible = w.isVisible();
  f.theme = theme_of(w);
  if (QScreen* screen = w.screen()) f.current_monitor = monitor_of(*screen);
  return f;
}

// A filter "Images" with png and jpg becomes "Images (*.png *.jpg)", and ";;" separates one filter
// from the next. Without filters the string is empty and the dialog shows all files.
QString name_filters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const auto& filter : filters) {
    QStringList patterns;
    for (const auto& ext : filter.extensions)
      patterns << QStringLiteral("*.") + QString::fromStdString(ext);
    list << QString::fromStdString(filter.name) + QStringLiteral(" (") + patterns.join(' ') +
                QStringLiteral(")");
  }
  return list.join(QStringLiteral(";;"));
}

// Gives the name as the file system's bytes; reveal_in_file_browser() turns such bytes back with
// decodeName().
std::string local_path(const QString& path) {
  QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// An entry stays after its window is destroyed, but its QPointer turns null, so each walk over
// windows_ has to test for that.
void QtCommandHost::track(BrowserWindow* window) { windows_.emplace_back(window); }

// Null entries are skipped, so a new window may reuse the label of a destroyed one and is the one
// found.
BrowserWindow* QtCommandHost::find(const std::string& label) const {
  for (const auto& window : windows_)
    if (window && window->label() == label) return window;
  return nullptr;
}

// The handle is only compared with live windows' addresses; no match means a dialog without a
// parent.
QWidget* QtCommandHost::owner(const std::optional<NativeHandle>& handle) const {
  if (!handle) return nullptr;
  for (const auto& window : windows_)
    if (window && reinterpret_cast<std::uintptr_t>(window.data()) == handle->value) return window;
  return nullptr;
}

std::optional<WindowFacts> QtCommandHost::window_facts(const std::string& label) {
  // Capturing by reference works because the caller waits here until the lambda has returned.
  return run_on_gui_blocking([&]() -> std::optional<WindowFacts> {
    BrowserWindow* window = find(label);
    if (!window) return std::nullopt;
    return facts_of(*window);
  });
}

std::vector<std::string> QtCommandHost::window_labels() {
  return run_on_gui_blocking([&] {
    std::vector<std::string> labels;
    for (const auto& window : windows_)
      if (window) labels.push_back(window->label());
    return labels;
  });
}

std::vector<Monitor> QtCommandHost::monitors() {
  return run_on_gui_blocking([] {
    std::vector<Monitor> list;
    for (QScreen* screen : QGuiApplication::screens()) list.push_back(monitor_of(*screen));
    return list;
  });
}

std::optional<Monitor> QtCommandHost::primary_monitor() {
  return run_on_gui_blocking([]() -> std::optional<Monitor> {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return monitor_of(*screen);
  });
}

PhysicalPosition QtCommandHost::cursor_position() {
  return run_on_gui_blocking([] {
    QPoint point = QCursor::pos();
    // The scale is that of the screen under the pointer, or 1.0 when the point lies on no screen.
    QScreen* screen = QGuiApplication::screenAt(point);
    return physical(point, screen ? screen->devicePixelRatio() : 1.0);
  });
}

Status QtCommandHost::toggle_maximize(const std::string& label) {
  return run_on_gui_blocking([&]() -> Status {
    BrowserWindow* window = find(label);
    // The window may have closed by the time the call reaches this thread.
    if (!window) return fail("window \"" + label + "\" no longer exists");
    window->isMaximized() ? window->showNormal() : window->showMaximized();
    return {};
  });
}

std::vector<std::string> QtCommandHost::open_files(const FileDialog& dialog) {
  // The calling thread waits until the user closes the dialog, whose own loop keeps the windows
  // responsive.
  return run_on_gui_blocking([&] {
    QWidget* parent = owner(dialog.owner);
    QString title = QString::fromStdString(dialog.title),
            start = QString::fromStdString(dialog.default_path);
    QString filters = name_filters(dialog.filters);
    QStringList chosen;
    // Both branches fill the same list, and cancelling leaves it empty in either.
    if (dialog.multiple) {
      chosen = QFileDialog::getOpenFileNames(parent, title, start, filters);
    } else if (QString one = QFileDialog::getOpenFileName(parent, title, start, filters);
               !one.isEmpty()) {
      chosen << one;
    }
    std::vector<std::string> paths;
    for (const auto& path : chosen) paths.push_back(local_path(path));
    return paths;
  });
}

std::optional<std::string> QtCommandHost::save_file(const FileDialog& dialog) {
  return run_on_gui_blocking([&]() -> std::optional<std::string> {
    QString path = QFileDialog::getSaveFileName(
        owner(dialog.owner), QString::fromStdString(dialog.title),
        QString::fromStdString(dialog.default_path), name_filters(dialog.filters));
    // Cancelling gives an empty path, returned as nullopt, where open_files() returns an empty
    // list.
    if (path.isEmpty()) return std::nullopt;
    return local_path(path);
  });
}

// Without a file manager's D-Bus interface to select the item, the folder
// that holds it is opened.
Status QtCommandHost::reveal_in_file_browser(const std::string& path) {
  // For /data/logs/a.txt this is /data/logs, worked out from the path's text, so the file itself
  // need not exist.
  QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
  QUrl url = QUrl::fromLocalFile(folder);
  // The url is captured by value, since off the event-loop thread the call is queued and runs
  // after this function may have returned; the status says nothing about the opening.
  run_on_gui([url] { QDesktopServices::openUrl(url); });
  return {};
}

}  // namespace trevani::fw::qt
