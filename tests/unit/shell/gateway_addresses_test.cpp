#include "shell/gateway_addresses.h"

#include <gtest/gtest.h>

namespace trevani {
namespace {

constexpr const char* base = "http://127.0.0.1:8787";

TEST(RebaseOnGateway, CarriesOtherOriginsOver) {
  struct Case {
    const char* base;
    const char* address;
    const char* expected;
  } cases[] = {
      {base, "https://site.example/p?q=1#f", "http://127.0.0.1:8787/p?q=1#f"},
      {base, "http://127.0.0.1:8787/x", "http://127.0.0.1:8787/x"},
      {base, "http://localhost:8787/x", "http://127.0.0.1:8787/x"},
      {base, "http://127.0.0.1:80/x", "http://127.0.0.1:8787/x"},
      {"http://127.0.0.1:8787/prefix", "https://site/a", "http://127.0.0.1:8787/a"},
      {base, "", base},
      {base, "not a url", base},
      {"127.0.0.1:8787", "https://site/a", "127.0.0.1:8787"},
      {base, "HTTP://127.0.0.1:8787/a/../b", "http://127.0.0.1:8787/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(rebase_on_gateway(c.base, c.address), c.expected) << c.address;
}

TEST(WithTimeStamp, AppendsThePairToTheQuery) {
  struct Case {
    const char* address;
    const char* expected;
  } cases[] = {
      {"https://s/p?a=1", "http://127.0.0.1:8787/p?a=1&__trevani=42"},
      {"https://s/p?", "http://127.0.0.1:8787/p?__trevani=42"},
      {"https://s/p#frag", "http://127.0.0.1:8787/p?__trevani=42#frag"},
      {"https://s/p?__trevani=1", "http://127.0.0.1:8787/p?__trevani=1&__trevani=42"},
      {"", "http://127.0.0.1:8787/?__trevani=42"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_time_stamp_at(base, c.address, "42"), c.expected) << c.address;
  EXPECT_EQ(with_time_stamp_at("nonsense", "https://s/", "42"), "nonsense");
}

TEST(WithTimeStamp, StampsWithTheCurrentMilliseconds) {
  std::string stamped = with_time_stamp(base, "https://s/p");
  auto stamp = stamped.substr(stamped.find("__trevani=") + 10);
  EXPECT_GE(stamp.size(), 13u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
}

TEST(OriginText, DropsDefaultPortsAndOpaqueOrigins) {
  EXPECT_EQ(origin_text("https://host:443/path"), "https://host");
  EXPECT_EQ(origin_text("https://host:8443/x"), "https://host:8443");
  EXPECT_EQ(origin_text("file:///tmp/x"), "");
  EXPECT_EQ(origin_text("data:text/plain,hi"), "");
  EXPECT_EQ(origin_text(""), "");
  EXPECT_EQ(origin_text("::"), "");
}

}  // namespace
}  // namespace trevani
