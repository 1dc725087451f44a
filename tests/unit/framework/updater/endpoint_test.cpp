/*
 * Checks how endpoint_url fills the placeholders of an update address and which addresses it
 * refuses.
 */
#include "framework/updater/endpoint.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

TEST(Endpoint, ReplacesPlainAndPercentEncodedPlaceholders) {
  EndpointValues values;
  // The version is the one value set here; linux, x86_64 and tar.gz in the expected addresses come
  // from the defaults of EndpointValues.
  values.current_version = "2.0.0";
  struct Case {
    const char* endpoint;
    const char* url;
  } cases[] = {
      {"https://u.test/download/{{target}}/{{arch}}/latest.json",
       "https://u.test/download/linux/x86_64/latest.json"},
      {"https://u.test/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d/{{bundle_type}}?v={{current_version}}",
       "https://u.test/linux/x86_64/tar.gz?v=2.0.0"},
      {"https://u.test/{{target}}/{{other}}", "https://u.test/linux/%7B%7Bother%7D%7D"},
      {"https://u.test/{{target", "https://u.test/%7B%7Btarget"},
  };
  // An unknown or unclosed placeholder is no error: its braces are percent-encoded, so {{other}}
  // becomes %7B%7Bother%7D%7D.
  for (const auto& c : cases) {
    auto url = endpoint_url(c.endpoint, values);
    ASSERT_TRUE(url.ok()) << c.endpoint << ": " << url.error();
    EXPECT_EQ(*url, c.url) << c.endpoint;
  }
}

TEST(Endpoint, OnlyHttpsIsAllowed) {
  EndpointValues values;
  for (const char* endpoint : {"http://u.test/latest.json", "ftp://u.test/x", "file:///tmp/latest.json"}) {
    auto url = endpoint_url(endpoint, values);
    ASSERT_FALSE(url.ok()) << endpoint;
    EXPECT_EQ(url.error(), std::string("the update endpoint must use https: ") + endpoint);
  }
  // The scheme is right here, but no host follows it.
  EXPECT_FALSE(endpoint_url("https://", values).ok());
}

}  // namespace
}  // namespace trevani::fw
