#include "net/idna.h"

#include <gtest/gtest.h>

#include "net/url.h"

namespace trevani::net {
namespace {

std::optional<std::string> host_of(std::string_view input) {
  auto url = Url::parse(input);
  if (!url) return std::nullopt;
  return url->host();
}

TEST(Idna, ToAsciiWithTheStandardsSettings) {
  struct Case {
    const char* domain;
    std::optional<std::string> ascii;
  } cases[] = {
      {"faß.de", "xn--fa-hia.de"},  // nontransitional
      {"ς.gr", "xn--3xa.gr"},
      {"a\u00adb", "ab"},                // ignored code point
      {"≠", "xn--1ch"},                  // UseSTD3ASCIIRules off
      {"-†", "xn----xhn"},               // CheckHyphens off
      {"x..ß", "x..xn--zca"},            // empty labels allowed
      {"\u200d.example", std::nullopt},  // CheckJoiners
      {"يa", std::nullopt},              // CheckBidi
      {"1.\u064a", std::nullopt},        // a digit-led label in a Bidi domain name
      {"\ufffd.com", std::nullopt},
      {"xn--a.ß", std::nullopt},  // invalid Punycode
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_to_ascii(c.domain), c.ascii) << c.domain;
}

// ICU 72 carries Unicode 15.0's table and an older UTS #46; the current
// table and rules win.
TEST(Idna, CurrentTableOverIcu72) {
  EXPECT_EQ(unicode_to_ascii("ẞ.de"), "xn--zca.de");        // mapped to ß, not "ss"
  EXPECT_EQ(unicode_to_ascii("a\u180eb.é"), "ab.xn--9ca");  // ignored now
  EXPECT_EQ(unicode_to_ascii("a\u206bb\u2061.é"), "ab.xn--9ca");
  EXPECT_EQ(unicode_to_ascii("\u10a0.é"), unicode_to_ascii("\u2d00.é"));  // mapped now
  EXPECT_EQ(unicode_to_ascii("xn--.ß"), std::nullopt);                    // decodes to nothing
  EXPECT_EQ(unicode_to_ascii("xn--abc-.ß"), std::nullopt);                // decodes to ASCII only
  EXPECT_EQ(unicode_to_ascii("xn--xn--a-ecp.ß"), std::nullopt);           // decodes to "xn--" again
  // U+1806 is valid now; ICU 72 refuses it, so it travels as a stand-in.
  EXPECT_EQ(unicode_to_ascii("a\u1806b"), "xn--ab-h0o");
  EXPECT_EQ(unicode_to_ascii("\u064a\u1806\u064a"), "xn--mhba337k");
  EXPECT_EQ(unicode_to_ascii("\u1806\u2e1a.\u00df"), "xn--c6e814i.xn--zca");
  EXPECT_EQ(unicode_to_ascii("\u1e9e\u1806"), "xn--zca869i");
  EXPECT_EQ(unicode_to_ascii("a\u200c\u1806b"), std::nullopt);  // CheckJoiners still applies
  EXPECT_EQ(unicode_to_ascii("xn--zca.ß"), "xn--zca.xn--zca");
}

TEST(Idna, AsciiDomainsAreOnlyLowercased) {
  EXPECT_EQ(host_of("http://XN--A/"), "xn--a");
  EXPECT_EQ(host_of("http://xn--1ug.example/"), "xn--1ug.example");
  EXPECT_EQ(host_of("http://xn--/"), "xn--");
  EXPECT_EQ(host_of("http://EXAMPLE.com/"), "example.com");
  EXPECT_EQ(host_of("http://a^b/"), std::nullopt);  // forbidden domain code point
  EXPECT_EQ(host_of("http://xn--zca.ß/"), "xn--zca.xn--zca");
}

}  // namespace
}  // namespace trevani::net
