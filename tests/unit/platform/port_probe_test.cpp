#include "platform/port_probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/fd.h"

namespace trevani::platform {

void PrintTo(PortState state, std::ostream* out) {
  *out << (state == PortState::free ? "free" : state == PortState::in_use ? "in_use" : "failed");
}

namespace {

sockaddr_in loopback(std::uint16_t port, in_addr_t host = htonl(INADDR_LOOPBACK)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = host;
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

// A listener of the test's own on a port the system picks.
Fd listen_on(std::uint16_t port, in_addr_t host = htonl(INADDR_LOOPBACK)) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  auto address = loopback(port, host);
  EXPECT_EQ(::bind(fd.get(), as_sockaddr(address), sizeof address), 0) << std::strerror(errno);
  EXPECT_EQ(::listen(fd.get(), 8), 0);
  return fd;
}

std::uint16_t port_of(const Fd& fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

TEST(PortProbe, FreePortIsFreeAndLeftFree) {
  std::uint16_t port;
  {
    Fd picked = listen_on(0);
    port = port_of(picked);
  }
  EXPECT_EQ(probe_loopback_port(port).state, PortState::free);
  EXPECT_EQ(probe_loopback_port(port).state, PortState::free);  // the probe closed its socket
  Fd after = listen_on(port);
  EXPECT_TRUE(after.valid());
}

TEST(PortProbe, PortZeroIsFree) { EXPECT_EQ(probe_loopback_port(0).state, PortState::free); }

TEST(PortProbe, ListenerOnLoopbackOrAnyAddressIsInUse) {
  for (in_addr_t host : {htonl(INADDR_LOOPBACK), htonl(INADDR_ANY)}) {
    Fd held = listen_on(0, host);
    auto probe = probe_loopback_port(port_of(held));
    EXPECT_EQ(probe.state, PortState::in_use);
    EXPECT_EQ(probe.error, std::strerror(EADDRINUSE));
  }
}

TEST(PortProbe, AListenerThatGoesAtOnceDoesNotCountAsTaken) {
  // As another copy's probe, started at the same moment, would hold it.
  auto held = std::make_unique<Fd>(listen_on(0));
  std::uint16_t port = port_of(*held);
  std::thread closer([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held.reset();
  });
  auto probe = probe_loopback_port(port);
  closer.join();
  EXPECT_EQ(probe.state, PortState::free);
}

TEST(PortProbe, ConnectionInTimeWaitDoesNotCountAsTaken) {
  Fd listener = listen_on(0);
  std::uint16_t port = port_of(listener);
  Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto address = loopback(port);
  ASSERT_EQ(::connect(client.get(), as_sockaddr(address), sizeof address), 0);
  Fd served(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(served.valid());
  // The server side closes first, so its end (on our port) waits in TIME_WAIT.
  served.reset();
  char byte;
  pollfd wait_eof{client.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait_eof, 1, 5000), 1);
  ASSERT_EQ(::read(client.get(), &byte, 1), 0);
  client.reset();
  listener.reset();

  // Without SO_REUSEADDR the port still looks taken: the TIME_WAIT is real.
  Fd plain(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_NE(::bind(plain.get(), as_sockaddr(address), sizeof address), 0);
  ASSERT_EQ(errno, EADDRINUSE);
  plain.reset();

  EXPECT_EQ(probe_loopback_port(port).state, PortState::free);
}

}  // namespace
}  // namespace trevani::platform
