/*
 * Starts the Qt application and runs the framework's windows, dialogs, menu and exit on its event
 * loop. prepare_toolkit() comes first; take_context() then creates the web profile that windows
 * and the command channel need. serve_commands() has to come before build_window(), because a
 * window is attached to the channel only while it is built. Dialog and exit calls move to the
 * event-loop thread, where the dialog count and the pending exit code are kept without locks. An
 * ordinary exit waits for the last open dialog, while a termination signal closes the dialogs.
 */
#include "framework/qt/qt_backend.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineProfile>
#include <malloc.h>

#include <atomic>
#include <set>

#include "base/panic.h"
#include "framework/pages_origin.h"
#include "framework/qt/app_menu.h"
#include "framework/qt/command_channel.h"
#include "framework/qt/main_thread.h"
#include "framework/qt/page_scheme.h"
#include "framework/qt/qt_window.h"
#include "framework/qt/scene_graph.h"
#include "framework/qt/single_instance.h"
#include "framework/qt/termination.h"
#include "framework/qt/toolkit_start_watch.h"
#include "platform/paths.h"

namespace trevani::fw::qt {
namespace {

// Tells a dialog call whether there is an application object to hand its work to; atomic because
// the call may come from another thread.
std::atomic<bool> toolkit_started{false};

QMessageBox::Icon icon_of(MessageLevel level) {
  switch (level) {
    case MessageLevel::warning: return QMessageBox::Warning;
    case MessageLevel::error: return QMessageBox::Critical;
    default: return QMessageBox::Information;
  }
}

class QtBackend : public Backend {
 public:
  bool on_main_thread() const override { return on_gui_thread(); }

  // The task is queued even when the caller is on the event-loop thread, so it never runs inside
  // the caller as it would with run_on_gui(). After the loop has returned nothing would run it,
  // hence the failure.
  Status post(std::function<void()> task) override {
    if (loop_ended_) return fail("the event loop has ended");
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    return {};
  }

  int run_loop(std::function<void()> on_started, std::function<void()> on_termination) override {
    watch_termination_signals([this, on_termination] {
      // A signal asks for the exit whatever is open: no dialog holds it back.
      ending_ = true;
      close_open_dialogs();
      run_or_exit_on_panic(on_termination);
    });
    // A zero timer fires only when events are processed, so on_started runs inside exec() and may
    // itself call exit().
    QTimer::singleShot(0, qApp, [on_started] { run_or_exit_on_panic(on_started); });
    int code = qApp->exec();
    loop_ended_ = true;
    return code;
  }

  // With a dialog open the code is only stored, and the last DialogScope to end passes it on. A
  // later call replaces it: exit(1) and then exit(2) behind the same dialog ends with 2.
  void exit(int code) override {
    run_on_gui([this, code] {
      // Quitting inside a dialog's own loop would close it unanswered.
      if (dialogs_open_ > 0 && !ending_) pending_exit_ = code;
      else qApp->exit(code);
    });
  }

  // done is asked before the first round, so a condition already met processes no events; after
  // that it is asked between rounds of up to 20 ms.
  void serve_until(const std::function<bool()>& done) override {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // Without a toolkit, or once a signal ends the application, a dialog is
  // closed unanswered at once.
  DialogAnswer show_message(const MessageDialog& dialog) override {
    if (!toolkit_started) return {"", false};
    return run_on_gui_blocking([&]() -> DialogAnswer {
      // Read on the event-loop thread, because the signal may have come while this call waited for
      // its turn.
      if (ending_) return {"", false};
      return show_message_here(dialog);
    });
  }

  FolderChoice pick_folder(const FolderDialog& dialog) override {
    if (!toolkit_started) return std::nullopt;
    return run_on_gui_blocking([&]() -> FolderChoice {
      if (ending_) return std::nullopt;
      DialogScope scope(*this);
      QString dir = QFileDialog::getExistingDirectory(owner_of(dialog.owner),
                                                      QString::fromStdString(dialog.title));
      if (dir.isEmpty()) return std::nullopt;
      // The path leaves as the file system's own bytes, which need not be the same as the text on
      // display.
      QByteArray bytes = QFile::encodeName(dir);
      return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
  }

  void take_context(const AppContext& context) override {
    if (context.default_window_icon) {
      const Image& icon = *context.default_window_icon;
      // QImage only borrows the icon's buffer, read as four bytes a pixel without gaps between
      // rows: a 32 by 32 icon takes 4096 bytes. copy() below makes an image with its own pixels.
      QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                   QImage::Format_RGBA8888);
      QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
    auto data = platform::user_data_dir();
    profile_ = new QWebEngineProfile(QStringLiteral("default"), qApp);
    // Without a user data directory the profile stays on Qt WebEngine's default paths.
    if (data) {
      QString base = QString::fromStdString(*data + "/" + context.settings.identifier + "/webview");
      profile_->setPersistentStoragePath(base);
      profile_->setCachePath(base + "/cache");
    }
    profile_->installUrlSchemeHandler(embedded_pages_scheme,
                                      new PageSchemeHandler(context.pages, profile_));
  }

  Result<WindowPtr> build_window(const WindowConfig& config) override {
    // take_context() sets the profile, so it has to run before the first window is built.
    if (!profile_) return fail("the application has not been built");
    auto window = std::make_shared<QtWindow>(config.label, profile_);
    auto* widget = new BrowserWindow(config, profile_, window.get());
    window->attach(widget);
    if (channel_) channel_->attach(widget);
    widgets_.insert(widget);
    // By the time destroyed is emitted the BrowserWindow part is already gone, so the pointer
    // serves only as a key for the erase and must not be followed.
    QObject::connect(widget, &QObject::destroyed, qApp, [this, widget] {
      widgets_.erase(widget);
      return_freed_memory_soon();
    });
    if (menu_) {
      install_menu(*widget, *menu_, menu_handler_);
      // The window is not shown yet, so view_area() still gives the area asked for, even with the
      // menu bar already in place.
      widget->fit_view_to(widget->view_area());
    }
    widget->show();
    return WindowPtr(window);
  }

  Status set_app_menu(const MenuBar& menu, std::function<void(const MenuEvent&)> handler) override {
    return run_on_gui_blocking([&]() -> Status {
      menu_ = menu;
      // The handler is captured by value because menu_handler_ outlives this call and is also
      // given to windows built later.
      menu_handler_ = [handler](const std::string& id) {
        run_or_exit_on_panic([&] { handler(MenuEvent{id}); });
      };
      for (auto* widget : widgets_) {
        // Read before the menu is installed: a shown window reports its live area, which a new bar
        // of another height would change.
        QSize area = widget->view_area();
        install_menu(*widget, *menu_, menu_handler_);
        widget->fit_view_to(area);
      }
      return {};
    });
  }

  // Success means that the address is valid; whether anything opened it is not reported.
  Status open_external(const std::string& url) override {
    QUrl target(QString::fromStdString(url));
    if (!target.isValid()) return fail("invalid address");
    run_on_gui([target] { QDesktopServices::openUrl(target); });
    return {};
  }

  void serve_commands(const AppHandle& app) override {
    // The profile is the channel's parent and deletes it, so channel_ does not own it.
    if (profile_) channel_ = new CommandChannel(profile_, app, profile_);
  }

  Result<bool> claim_single_instance(
      const std::string& identifier,
      std::function<void(std::vector<std::string>, std::string)> callback) override {
    single_ = new SingleInstance();
    return single_->claim(identifier, std::move(callback));
  }

  void release_single_instance() override {
    if (single_) single_->release();
  }

 private:
  // Counts a dialog for as long as it is open. With one dialog open over another, the first to
  // close takes the count from 2 to 1 and a stored exit code keeps waiting; the second takes it to
  // 0 and the exit happens.
  struct DialogScope {
    explicit DialogScope(QtBackend& b) : backend(b) { ++backend.dialogs_open_; }
    ~DialogScope() {
      if (--backend.dialogs_open_ == 0 && backend.pending_exit_) {
        int code = *backend.pending_exit_;
        backend.pending_exit_.reset();
        qApp->exit(code);
      }
    }
    QtBackend& backend;
  };

  // Each dialog's own loop ends as unanswered.
  static void close_open_dialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
        dialog->reject();
    }
  }

  // A closed window leaves megabytes of freed heap (software-rendering
  // buffers) that glibc keeps unless asked; give it back once things settle.
  void return_freed_memory_soon() {
    QTimer::singleShot(1000, qApp, [] { malloc_trim(0); });
  }

  // The handle's number is compared with the addresses of live widgets and never turned back into
  // a pointer, so a handle whose window is gone gives null, and the dialog opens without an owner.
  QWidget* owner_of(const std::optional<NativeHandle>& handle) const {
    if (!handle) return nullptr;
    for (auto* widget : widgets_)
      if (reinterpret_cast<std::uintptr_t>(widget) == handle->value) return widget;
    return nullptr;
  }

  DialogAnswer show_message_here(const MessageDialog& dialog) {
    DialogScope scope(*this);
    QMessageBox box(icon_of(dialog.level), QString::fromStdString(dialog.title), QString(),
                    QMessageBox::NoButton, owner_of(dialog.owner));
    // Texts come from gateways, release notes and command lines: shown as
    // typed, never read as markup or links. The format goes first, so the
    // label never holds the text as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(dialog.text));
    QAbstractButton* ok = nullptr;
    // A cancel label counts only together with an ok label; without one the box has just the
    // standard OK button.
    if (dialog.ok_label) {
      ok = box.addButton(QString::fromStdString(*dialog.ok_label), QMessageBox::AcceptRole);
      if (dialog.cancel_label)
        box.setEscapeButton(box.addButton(QString::fromStdString(*dialog.cancel_label),
                                          QMessageBox::RejectRole));
    } else {
      ok = box.addButton(QMessageBox::Ok);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(ok));
    box.exec();
    // Null when the box ended without a button, as when close_open_dialogs() rejects it; the
    // answer is then the same as without a toolkit.
    QAbstractButton* pressed = box.clickedButton();
    if (!pressed) return {"", false};
    // With the labels "Replace" and "Keep" the answer is {"Replace", true} or {"Keep", false}.
    return {pressed->text().toStdString(), pressed == ok};
  }

  // Atomic because post() reads it on whatever thread it is called from.
  std::atomic<bool> loop_ended_{false};
  bool ending_ = false;  // a termination signal came; on the event-loop thread only
  int dialogs_open_ = 0;
  std::optional<int> pending_exit_;
  QWebEngineProfile* profile_ = nullptr;
  CommandChannel* channel_ = nullptr;
  // Not owned; an entry leaves when its widget's destroyed signal fires.
  std::set<BrowserWindow*> widgets_;
  std::optional<MenuBar> menu_;
  std::function<void(const std::string&)> menu_handler_;
  SingleInstance* single_ = nullptr;
};

}  // namespace

void prepare_toolkit(const std::function<void(const std::string&)>& failed) {
  PageSchemeHandler::register_scheme();
  CommandChannel::register_scheme();
  // Like the schemes, this attribute has to be set before the application object is made.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  apply_scene_graph_choice();
  // QApplication keeps referring to argc and argv for its whole life, so they are static and not
  // locals.
  static int argc = 1;
  static char name[] = "trevani";
  static char* argv[] = {name, nullptr};
  QApplication* app = nullptr;
  {
    // The inner scope ends the watch as soon as the constructor returns, so it covers the
    // toolkit's start and nothing later.
    ToolkitStartWatch watch(failed);
    app = new QApplication(argc, argv);
  }
  toolkit_started = true;
  // Closing the last window leaves the event loop running; it ends through exit().
  app->setQuitOnLastWindowClosed(false);
  app->setApplicationName(QStringLiteral("trevani"));
  app->setDesktopFileName(QStringLiteral("com.calderwyn.agent"));
}

std::unique_ptr<Backend> make_backend() { return std::make_unique<QtBackend>(); }

}  // namespace trevani::fw::qt
