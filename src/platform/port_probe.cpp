#include "platform/port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/fd.h"

namespace trevani::platform {
namespace {

PortProbe failure(int code) {
  if (code == EADDRINUSE) return {PortState::in_use, std::strerror(code)};
  return {PortState::failed, std::strerror(code)};
}

PortProbe probe_once(std::uint16_t port) {
  Fd socket_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket_fd.valid()) return failure(errno);
  int on = 1;
  if (::setsockopt(socket_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return failure(errno);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return failure(errno);
  }
  // Listen too, so the answer is the one the gateway's own listener would get.
  if (::listen(socket_fd.get(), 128) != 0) return failure(errno);
  return {PortState::free, {}};
}

}  // namespace

PortProbe probe_loopback_port(std::uint16_t port) {
  // Another copy started at the same moment holds its own probe for a few
  // microseconds; a port still taken after a few looks is really taken.
  constexpr int looks = 5;
  constexpr auto pause = std::chrono::milliseconds(10);
  PortProbe probe = probe_once(port);
  for (int look = 1; look < looks && probe.state == PortState::in_use; ++look) {
    std::this_thread::sleep_for(pause);
    probe = probe_once(port);
  }
  return probe;
}

}  // namespace trevani::platform
