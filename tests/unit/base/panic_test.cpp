/*
 * Checks how a panic is described, passed to the hook and unwound, and what the default hook
 * writes to stderr.
 */
#include "base/panic.h"

#include <gtest/gtest.h>

namespace trevani {
namespace {

TEST(PanicInfo, DescribesPositionAndMessage) {
  PanicInfo with{"src/shell/run.cpp", 12, 5, "启动澄屿失败: boom"};
  EXPECT_EQ(with.description(), "panicked at src/shell/run.cpp:12:5:\n启动澄屿失败: boom");
  PanicInfo without{"a.cpp", 1, 2, std::nullopt};
  EXPECT_EQ(without.description(), "panicked at a.cpp:1:2");
}

TEST(Panic, RunsTheHookThenUnwinds) {
  std::string seen;
  auto previous = take_panic_hook();
  set_panic_hook([&](const PanicInfo& info) { seen = info.description(); });
  bool unwound = false;
  run_catching_panic([&] {
    try {
      panic("broken");
    } catch (const PanicUnwind& unwind) {
      unwound = unwind.info.message == "broken";
      throw;
    }
  });
  // The hook refers to the local variable seen, so it must be replaced before this test returns.
  set_panic_hook(previous);
  EXPECT_TRUE(unwound);
  EXPECT_NE(seen.find("panic_test.cpp:"), std::string::npos);
  EXPECT_NE(seen.find(":\nbroken"), std::string::npos);
}

TEST(Panic, DefaultHookWritesTheWholeMessage) {
  testing::internal::CaptureStderr();
  default_panic_hook(PanicInfo{"a.cpp", 1, 2, std::string("before\0after", 12)});
  const std::string written = testing::internal::GetCapturedStderr();
  // 40 bytes through the first line break, 12 of message with its zero byte, and 1 final line
  // break make 53; without the explicit length the string would end at the zero.
  EXPECT_EQ(written, std::string("thread panicked: panicked at a.cpp:1:2:\nbefore\0after\n", 53));
}

}  // namespace
}  // namespace trevani
