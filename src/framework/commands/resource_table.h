#pragma once
// Native objects that pages refer to by a resource id (an update found by
// `check`, for one). Each belongs to the window whose page made it; only
// that window reaches or closes it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

namespace trevani::fw {

class ResourceTable {
 public:
  template <class T>
  std::uint32_t add(const std::string& window, std::shared_ptr<T> value) {
    return add_any(window, typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  /// The resource, when rid names one of window's of type T; else null.
  template <class T>
  std::shared_ptr<T> get(const std::string& window, std::uint32_t rid) const {
    return std::static_pointer_cast<T>(get_any(window, typeid(T), rid));
  }
  /// False when window has no resource rid.
  bool close(const std::string& window, std::uint32_t rid);

 private:
  struct Entry {
    std::string window;
    std::type_index type;
    std::shared_ptr<void> value;
  };
  std::uint32_t add_any(const std::string& window, std::type_index type,
                        std::shared_ptr<void> value);
  std::shared_ptr<void> get_any(const std::string& window, std::type_index type,
                                std::uint32_t rid) const;

  mutable std::mutex lock_;  // guards entries_ and next_
  std::map<std::uint32_t, Entry> entries_;
  std::uint32_t next_ = 1;
};

}  // namespace trevani::fw
