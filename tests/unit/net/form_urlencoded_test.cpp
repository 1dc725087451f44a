/*
 * Checks parsing and serializing of form-encoded pairs, including the way back from one to the
 * other. Pairs keep their order and repeated names, and bytes that are not UTF-8 turn into U+FFFD
 * in both directions.
 */
#include "net/form_urlencoded.h"

#include <gtest/gtest.h>

namespace trevani::net {
namespace {

TEST(FormUrlencoded, ParsesPairsInOrder) {
  // Pieces between & are skipped when empty, and the first = splits name from value, so "a=b=c"
  // gives "a" and "b=c". A broken escape such as %zz stays as it is, and ? and # have no special
  // meaning.
  struct Case {
    const char* input;
    FormPairs pairs;
  } cases[] = {
      {"app=a&app=b", {{"app", "a"}, {"app", "b"}}},
      {"x", {{"x", ""}}},
      {"a+b%21", {{"a b!", ""}}},
      {"k=a+b%21", {{"k", "a b!"}}},
      {"", {}},
      {"&&&", {}},
      {"=", {{"", ""}}},
      {"=x", {{"", "x"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a=%zz%4", {{"a", "%zz%4"}}},
      {"%2B=%2b+", {{"+", "+ "}}},
      {"k=%E4%BD%A0%E5%A5%BD", {{"k", "你好"}}},
      {"?a=b", {{"?a", "b"}}},
      {"a=b#c&d", {{"a", "b#c"}, {"d", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urlencoded_parse(c.input), c.pairs) << c.input;
}

TEST(FormUrlencoded, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(form_urlencoded_parse("%ff=%c3"), (FormPairs{{"\uFFFD", "\uFFFD"}}));
  // A character cut off after three bytes gives one replacement, while the two bytes of %c0%80
  // cannot start or continue one and give two.
  EXPECT_EQ(form_urlencoded_parse("a=%F0%9F%92"), (FormPairs{{"a", "\uFFFD"}}));
  EXPECT_EQ(form_urlencoded_parse("a=%c0%80"), (FormPairs{{"a", "\uFFFD\uFFFD"}}));
  EXPECT_EQ(form_urlencoded_parse("\xff=1"), (FormPairs{{"\uFFFD", "1"}}));
}

TEST(FormUrlencoded, SerializesWithItsByteSet) {
  EXPECT_EQ(form_urlencoded_serialize({{"version", "1.0 beta+1"}}), "version=1.0+beta%2B1");
  EXPECT_EQ(form_urlencoded_serialize({{"version", "2.1.0"}}), "version=2.1.0");
  EXPECT_EQ(form_urlencoded_serialize({{"a", "b"}, {"c", ""}}), "a=b&c=");
  EXPECT_EQ(form_urlencoded_serialize({}), "");
  EXPECT_EQ(form_urlencoded_serialize({{"", ""}}), "=");
  EXPECT_EQ(form_urlencoded_encode("*-._AZaz09"), "*-._AZaz09");
  EXPECT_EQ(
      form_urlencoded_encode(" !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"),
      "+%21%22%23%24%25%26%27%28%29%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E");
  EXPECT_EQ(form_urlencoded_encode("é中\n\x7f"), "%C3%A9%E4%B8%AD%0A%7F");
  EXPECT_EQ(form_urlencoded_encode("a\xff"), "a%EF%BF%BD");
}

TEST(FormUrlencoded, SerializingThenParsingGivesThePairsBack) {
  // Holds the separators themselves and a literal "%25", which must travel as "%2525" to come back
  // unchanged.
  FormPairs pairs = {{"a b", "c+d"}, {"é&=", "%25"}, {"", "x"}, {"k", ""}};
  EXPECT_EQ(form_urlencoded_parse(form_urlencoded_serialize(pairs)), pairs);
}

}  // namespace
}  // namespace trevani::net
