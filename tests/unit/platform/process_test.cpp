#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace trevani::platform {
namespace {

// A child holding the parent's descriptors keeps what they lead to alive: the
// web engine's helpers wait on such a socket and outlive the app.
TEST(Spawn, ChildrenGetOnlyTheirStandardStreams) {
  int inherited = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(inherited, 3);
  auto shell = [&](std::string script) {
    return Command{.program = "/bin/sh", .args = {"-c", std::move(script)}};
  };
  std::string probe = "ls /proc/self/fd/" + std::to_string(inherited) + " 2>/dev/null || echo closed";
  auto captured = run_captured(shell(probe));
  ASSERT_TRUE(captured) << captured.error();
  EXPECT_EQ(captured->out, "closed\n");

  auto child = spawn_with_pipes(shell(probe));
  ASSERT_TRUE(child) << child.error();
  Fd out = child->take_stdout();
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  EXPECT_EQ(text, "closed\n");
  EXPECT_TRUE(child->wait());
  ::close(inherited);
}

}  // namespace
}  // namespace trevani::platform
