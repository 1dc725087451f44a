#pragma once
// Running work on the event-loop thread from any thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <functional>

namespace trevani::fw::qt {

inline bool on_gui_thread() { return QThread::currentThread() == qApp->thread(); }

/// Runs fn on the event-loop thread and waits for it (at once when already there).
template <class Fn>
auto run_on_gui_blocking(Fn fn) -> decltype(fn()) {
  if (on_gui_thread()) return fn();
  using R = decltype(fn());
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(qApp, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

/// Runs fn on the event-loop thread without waiting (at once when already there).
inline void run_on_gui(std::function<void()> fn) {
  if (on_gui_thread()) fn();
  else QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

}  // namespace trevani::fw::qt
