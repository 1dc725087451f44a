#pragma once
// One value under its own lock, held only to copy the value in or out.

#include <mutex>
#include <utility>

namespace trevani {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  T get() const {
    std::lock_guard guard(lock_);
    return value_;
  }
  void set(T value) {
    std::lock_guard guard(lock_);
    value_ = std::move(value);
  }
  /// Runs fn on the value under the lock; for the rare step that must hold it.
  template <class Fn>
  auto with(Fn fn) {
    std::lock_guard guard(lock_);
    return fn(value_);
  }

 private:
  mutable std::mutex lock_;
  T value_{};
};

}  // namespace trevani
