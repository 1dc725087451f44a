#pragma once
// A channel with room for one value: the sending side goes with a posted
// main-thread task, the receiving side waits for its result. The wait also
// ends when the sending side is dropped without a value.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace trevani {

template <class T>
class OneValueChannel {
  struct Slot {
    std::mutex lock;  // guards value and sender_alive
    std::condition_variable changed;
    std::optional<T> value;
    bool sender_alive = true;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    ~Sender() { drop(); }

    /// Sends the value once; false (the value discarded) when the receiver is gone.
    bool send(T value) {
      if (!slot_) return false;
      bool delivered;
      {
        std::lock_guard guard(slot_->lock);
        delivered = slot_->receiver_alive;
        if (delivered) slot_->value = std::move(value);
      }
      drop();
      return delivered;
    }

   private:
    void drop() {
      if (!slot_) return;
      {
        std::lock_guard guard(slot_->lock);
        slot_->sender_alive = false;
      }
      slot_->changed.notify_all();
      slot_.reset();
    }
    std::shared_ptr<Slot> slot_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() {
      if (!slot_) return;
      std::lock_guard guard(slot_->lock);
      slot_->receiver_alive = false;
    }

    /// Blocks until the value arrives; nothing when the sender was dropped without one.
    std::optional<T> receive() {
      std::unique_lock guard(slot_->lock);
      slot_->changed.wait(guard, [&] { return slot_->value || !slot_->sender_alive; });
      return std::exchange(slot_->value, std::nullopt);
    }

   private:
    std::shared_ptr<Slot> slot_;
  };

  static std::pair<Sender, Receiver> make() {
    auto slot = std::make_shared<Slot>();
    return {Sender(slot), Receiver(slot)};
  }
};

}  // namespace trevani
