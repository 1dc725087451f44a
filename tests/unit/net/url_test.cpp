#include "net/url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace trevani::net {
namespace {

Url parse_ok(std::string_view input, const Url* base = nullptr) {
  auto url = Url::parse(input, base);
  EXPECT_TRUE(url.ok()) << input << ": " << (url.ok() ? "" : url.error());
  return url.ok() ? url.value() : Url::parse("invalid:").value();
}

TEST(Url, ComponentsAreTheStandardsOnes) {
  Url url = parse_ok("HTTPS://User:Pa%73s@EXAMPLE.com:8443/a/./b/../c?q=1#frag");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_TRUE(url.is_special());
  EXPECT_EQ(url.username(), "User");
  EXPECT_EQ(url.password(), "Pa%73s");
  EXPECT_EQ(url.host(), "example.com");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/a/c");
  EXPECT_EQ(url.query(), "q=1");
  EXPECT_EQ(url.fragment(), "frag");
  EXPECT_EQ(url.href(), "https://User:Pa%73s@example.com:8443/a/c?q=1#frag");
  EXPECT_EQ(url.host_getter(), "example.com:8443");
  EXPECT_EQ(url.search(), "?q=1");
  EXPECT_EQ(url.hash(), "#frag");
}

TEST(Url, HostIsNullEmptyOrText) {
  EXPECT_EQ(parse_ok("mailto:a@b").host(), std::nullopt);
  EXPECT_EQ(parse_ok("sc:/x").host(), std::nullopt);
  EXPECT_EQ(parse_ok("file:///x").host(), "");
  EXPECT_EQ(parse_ok("sc:///x").host(), "");
  EXPECT_EQ(parse_ok("http://[0:0::1]/").host(), "[::1]");
  EXPECT_EQ(parse_ok("http://0x7f.1/").host(), "127.0.0.1");
  EXPECT_TRUE(parse_ok("mailto:a@b").has_opaque_path());
  EXPECT_EQ(parse_ok("mailto:a@b").hostname(), "");
}

TEST(Url, DefaultPortIsDroppedAndStillKnown) {
  struct Case {
    const char* input;
    std::optional<std::uint16_t> port, port_or_default;
  } cases[] = {
      {"http://h:80/", std::nullopt, 80},
      {"http://h:0080/", std::nullopt, 80},
      {"http://h:8787/", 8787, 8787},
      {"https://h/", std::nullopt, 443},
      {"https://h:80/", 80, 80},
      {"ws://h/", std::nullopt, 80},
      {"wss://h:443/", std::nullopt, 443},
      {"ftp://h/", std::nullopt, 21},
      {"file:///x", std::nullopt, std::nullopt},
      {"sc://h:80/", 80, 80},
      {"sc://h/", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Url url = parse_ok(c.input);
    EXPECT_EQ(url.port(), c.port) << c.input;
    EXPECT_EQ(url.port_or_default(), c.port_or_default) << c.input;
  }
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("HTTP"), std::nullopt);
}

TEST(Url, QueryAndFragmentKeepEmptyApartFromNone) {
  Url none = parse_ok("http://h/p");
  EXPECT_EQ(none.query(), std::nullopt);
  EXPECT_EQ(none.fragment(), std::nullopt);
  Url empty = parse_ok("http://h/p?#");
  EXPECT_EQ(empty.query(), "");
  EXPECT_EQ(empty.fragment(), "");
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.hash(), "");
  EXPECT_EQ(empty.href(), "http://h/p?#");
}

TEST(Url, OriginSerialisation) {
  struct Case {
    const char* input;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8787/x?y#z", "http://127.0.0.1:8787"},
      {"https://EXAMPLE.org:443/", "https://example.org"},
      {"http://[::1]:80/", "http://[::1]"},
      {"ws://h:81/", "ws://h:81"},
      {"ftp://u:p@h/", "ftp://h"},
      {"file:///etc/hosts", "null"},
      {"data:text/plain,x", "null"},
      {"about:blank", "null"},
      {"sc://h/", "null"},
      {"blob:https://whatwg.org/d0360e2f-caee-469f-9a2f-87d5b0456f6f", "https://whatwg.org"},
      {"blob:http://h:81/x", "http://h:81"},
      {"blob:file:///x", "null"},
      {"blob:ws://h/", "null"},
      {"blob:blob:https://h/", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ok(c.input).origin(), c.origin) << c.input;
}

TEST(Url, ErrorsAreShortTexts) {
  struct Case {
    const char* input;
    const char* error;
  } cases[] = {
      {"example", "invalid URL: missing scheme"},
      {"http://", "invalid URL: missing host"},
      {"http://u@/", "invalid URL: missing host"},
      {"http://h:70000/", "invalid URL: port out of range"},
      {"http://h:7z/", "invalid URL: invalid port"},
      {"http://[::1/", "invalid URL: invalid IPv6 address"},
      {"http://1.2.3.4.5/", "invalid URL: invalid IPv4 address"},
      {"http://a b/", "invalid URL: invalid domain"},
      {"sc://a b/", "invalid URL: invalid host"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_FALSE(url.ok()) << c.input;
    EXPECT_EQ(url.error(), c.error) << c.input;
  }
}

TEST(Url, RelativeToBase) {
  Url base = parse_ok("http://example.org/foo/bar?q#f");
  EXPECT_EQ(parse_ok("baz", &base).href(), "http://example.org/foo/baz");
  EXPECT_EQ(parse_ok("../x", &base).href(), "http://example.org/x");
  EXPECT_EQ(parse_ok("?y", &base).href(), "http://example.org/foo/bar?y");
  EXPECT_EQ(parse_ok("#g", &base).href(), "http://example.org/foo/bar?q#g");
  EXPECT_EQ(parse_ok("", &base).href(), "http://example.org/foo/bar?q");
  EXPECT_EQ(parse_ok("//other/p", &base).href(), "http://other/p");
  Url opaque = parse_ok("mailto:x?y");
  EXPECT_EQ(parse_ok("#z", &opaque).href(), "mailto:x?y#z");
  EXPECT_FALSE(Url::parse("z", &opaque).ok());
}

TEST(Url, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(parse_ok("http://h/a\xffz?\xc3#\xe2\x82").href(),
            "http://h/a%EF%BF%BDz?%EF%BF%BD#%EF%BF%BD");
  EXPECT_EQ(parse_ok("sc://\xfe/").host(), "%EF%BF%BD");
  EXPECT_FALSE(Url::parse("http://\xfe/").ok());
  EXPECT_FALSE(Url::parse("http://%fe/").ok());
  EXPECT_EQ(parse_ok(std::string_view("http://h/\0x", 11)).path(), "/%00x");
  // Decoding comes before tabs are dropped: the tab still splits the bytes.
  EXPECT_EQ(parse_ok("http://h/\xc3\t\xa9x").path(), "/%EF%BF%BD%EF%BF%BDx");
}

TEST(Url, RebasesPathQueryAndFragment) {
  Url base = parse_ok("http://127.0.0.1:8787/base?b#b");
  struct Case {
    const char* other;
    const char* href;
  } cases[] = {
      {"https://example.com/p?q=1#f", "http://127.0.0.1:8787/p?q=1#f"},
      {"http://localhost:8787/x", "http://127.0.0.1:8787/x"},
      {"https://example.com", "http://127.0.0.1:8787/"},
      {"sc://h", "http://127.0.0.1:8787/"},
      {"sc://h/a//b?", "http://127.0.0.1:8787/a//b?"},
      {"mailto:someone", "http://127.0.0.1:8787/someone"},
  };
  for (const auto& c : cases) {
    Url url = base;
    url.set_path_query_fragment_from(parse_ok(c.other));
    EXPECT_EQ(url.href(), c.href) << c.other;
    EXPECT_EQ(parse_ok(url.href()).href(), url.href()) << c.other;
  }
}

TEST(Url, SetQueryTakesEncodedText) {
  Url url = parse_ok("http://127.0.0.1:8787/p#f");
  url.set_query("__trevani=1");
  EXPECT_EQ(url.href(), "http://127.0.0.1:8787/p?__trevani=1#f");
  url.set_query(*url.query() + "&__trevani=2");
  EXPECT_EQ(url.href(), "http://127.0.0.1:8787/p?__trevani=1&__trevani=2#f");
  url.set_query(std::nullopt);
  EXPECT_EQ(url.href(), "http://127.0.0.1:8787/p#f");
}

TEST(Url, SerialisingAndParsingAgainGivesTheSame) {
  for (const char* input :
       {"web+demo:/.//not-a-host/", "web+demo:/path/..//not-a-host/", "http://h/a%2e/%2E%2e/x",
        "file:///C|/x/../..", "sc:a  ?b", "http://[::ffff:1.2.3.4]/", "http://xn--zca.ß/",
        "http://faß.example/", "sc://ñ/", "http://0300.0250.0.1/"}) {
    std::string once = parse_ok(input).href();
    EXPECT_EQ(parse_ok(once).href(), once) << input;
  }
}

TEST(Url, HugeInputsStayLinear) {
  auto seconds = [](const std::string& input) {
    auto start = std::chrono::steady_clock::now();
    (void)Url::parse(input);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto repeat = [](std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::size_t n = 1 << 19;
  for (const std::string& input :
       {"http://h/" + repeat("../", n), "http://" + repeat("a@", n) + "h/",
        "http://" + repeat("1.", n) + "1/", "http://h:" + repeat("9", n),
        "http://" + repeat("\xc3\xa9.", n) + "/", "http://[" + repeat("1:", n) + "]/",
        "sc:" + repeat(" ", n) + "?", repeat("a", n) + ":", repeat("\t", n) + "x",
        "http://" + repeat("%41", n) + "/"}) {
    EXPECT_LT(seconds(input), 2.0) << input.substr(0, 20);
  }
}

}  // namespace
}  // namespace trevani::net
