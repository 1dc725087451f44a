#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace trevani::platform {

Status fill_random(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Reads of more than 256 bytes may come back short; keep going.
    ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace trevani::platform
