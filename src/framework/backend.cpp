/*
 * Keeps one process-wide backend; asking for it before installation panics, and installing another
 * destroys the old one, invalidating earlier references.
 */
#include "framework/backend.h"

#include "base/panic.h"

namespace trevani::fw {
namespace {
std::unique_ptr<Backend>& slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}
}  // namespace

Backend& backend() {
  if (!slot()) panic("no framework backend installed");
  return *slot();
}

void set_backend(std::unique_ptr<Backend> backend) { slot() = std::move(backend); }

}  // namespace trevani::fw
