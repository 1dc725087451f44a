/*
 * Stores shared values under numeric ids, each bound to the window that added it and to a C++
 * type. One lock guards the entries and the id counter. Lookup needs the window, the type and the
 * id to match, closing only the window and the id.
 */
#include "framework/commands/resource_table.h"

namespace trevani::fw {

std::uint32_t ResourceTable::add_any(const std::string& window, std::type_index type,
                                     std::shared_ptr<void> value) {
  std::lock_guard guard(lock_);
  std::uint32_t rid = next_++;
  entries_.emplace(rid, Entry{window, type, std::move(value)});
  return rid;
}

std::shared_ptr<void> ResourceTable::get_any(const std::string& window, std::type_index type,
                                             std::uint32_t rid) const {
  std::lock_guard guard(lock_);
  auto found = entries_.find(rid);
  if (found == entries_.end() || found->second.window != window || found->second.type != type)
    return nullptr;
  // Returns a shared copy, so a value closed meanwhile lives on until the caller lets go of it.
  return found->second.value;
}

bool ResourceTable::close(const std::string& window, std::uint32_t rid) {
  // Must stay declared before guard: locals are destroyed in reverse order, so the lock is gone
  // when the value's destructor may run.
  std::shared_ptr<void> dropped;  // released outside the lock
  std::lock_guard guard(lock_);
  auto found = entries_.find(rid);
  if (found == entries_.end() || found->second.window != window) return false;
  dropped = std::move(found->second.value);
  entries_.erase(found);
  return true;
}

}  // namespace trevani::fw
