/*
 * Checks the reading of minisign keys and signatures, the verification built on them, and the
 * base64 decoder. MinisignTest makes two key pairs and a package file; its helpers sign that file
 * and parse the result, and the tests then change one thing at a time and look at which error
 * comes back. The plain tests after it need no keys and work on fixed texts.
 */
#include "framework/updater/minisign.h"

#include <gtest/gtest.h>

#include "framework/updater/base64.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using test::TempDir;

class MinisignTest : public ::testing::Test {
 protected:
  // sign() reads the package from disk while verify_minisign is given message_, so both must hold
  // the same bytes.
  void SetUp() override {
    keys_ = test::make_minisign_keys(dir_, "release");
    other_ = test::make_minisign_keys(dir_, "other");
    // The space after \x02 matters: a hex escape takes in every hex digit that follows, so an "a"
    // directly behind it would become part of the number.
    message_ = "package bytes \x01\x02 and more\n";
    test::write_file(dir_ / "package", message_);
  }
  MinisignPublicKey key(const test::MinisignKeys& keys) {
    auto parsed = parse_minisign_public_key(test::read_file(keys.public_file));
    // ASSERT works only in functions returning void, so a failure is recorded with EXPECT and an
    // empty key is returned in place of a dereferenced error.
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
    return parsed.ok() ? *parsed : MinisignPublicKey{};
  }
  MinisignSignature sign(const test::MinisignKeys& keys, bool legacy,
                         const std::string& comment = "version:2.1.0") {
    auto parsed = parse_minisign_signature(test::minisign_sign(keys, dir_ / "package", comment, legacy));
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
    return parsed.ok() ? *parsed : MinisignSignature{};
  }

  TempDir dir_;
  test::MinisignKeys keys_, other_;
  std::string message_;
};

TEST_F(MinisignTest, AcceptsBothAlgorithmsOfTheTool) {
  for (bool legacy : {false, true}) {
    auto sig = sign(keys_, legacy);
    // The legacy form signs the message itself and the other form signs its hash, so prehashed
    // must be the opposite of legacy.
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_EQ(sig.trusted_comment, "version:2.1.0");
    EXPECT_TRUE(verify_minisign(key(keys_), sig, message_).ok()) << legacy;
    // The same signature must also hold when the package is read from disk instead of memory.
    auto from_file = verify_minisign_file(key(keys_), sig, dir_ / "package");
    EXPECT_TRUE(from_file.ok()) << legacy << ": " << from_file.error();
  }
}

TEST_F(MinisignTest, RefusesTamperedBytesOtherKeysAndAlteredComments) {
  for (bool legacy : {false, true}) {
    auto sig = sign(keys_, legacy);
    std::string tampered = message_;
    // Flipping one bit keeps the length the same, so the refusal has to come from the content; the
    // longer message below covers the other case.
    tampered[3] ^= 1;
    EXPECT_EQ(verify_minisign(key(keys_), sig, tampered).error(),
              "the package does not match its signature");
    EXPECT_FALSE(verify_minisign(key(keys_), sig, message_ + "x").ok());

    auto by_other = sign(other_, legacy);
    auto refused = verify_minisign(key(keys_), by_other, message_);
    // A foreign key id gets its own message, which tells a wrong key apart from a damaged package.
    EXPECT_NE(refused.error().find("signed with another key"), std::string::npos) << refused.error();

    // The package bytes stay right here, so the refusal shows that the trusted comment is covered
    // by a signature too.
    auto altered = sig;
    altered.trusted_comment = "version:9.9.9";
    EXPECT_EQ(verify_minisign(key(keys_), altered, message_).error(),
              "the signature's trusted comment does not match the signature");

    // The other key's signature made to look like ours: its key id copied over.
    by_other.key_id = sig.key_id;
    // With the ids now equal, the check of the key id passes and the signature itself has to fail.
    EXPECT_EQ(verify_minisign(key(keys_), by_other, message_).error(),
              "the package does not match its signature");
  }
}

TEST_F(MinisignTest, AlgorithmSwitchBreaksTheSignature) {
  auto sig = sign(keys_, false);
  sig.prehashed = false;  // "ED" read as "Ed": the signature is over the hash, not the bytes
  EXPECT_FALSE(verify_minisign(key(keys_), sig, message_).ok());
}

TEST_F(MinisignTest, PublicKeySettingFormsAllGiveTheSameKey) {
  auto expected = key(keys_);
  auto pub_text = test::read_file(keys_.public_file);
  // Cutting after the first line break drops the comment line and leaves the bare key.
  auto key_line = pub_text.substr(pub_text.find('\n') + 1);
  std::string setting = test::pubkey_setting(keys_);
  // 114 bytes make 38 groups of three, and each group becomes four characters: 38 * 4 = 152.
  ASSERT_EQ(setting.size(), 152u);  // 114 bytes, no padding
  for (const std::string& form : {setting, pub_text, key_line, test::base64_of(pub_text)}) {
    auto parsed = parse_public_key_setting(form);
    ASSERT_TRUE(parsed.ok()) << form << ": " << parsed.error();
    EXPECT_EQ(parsed->key, expected.key);
    EXPECT_EQ(parsed->key_id, expected.key_id);
  }
  // minisign prints the key id in its comment line.
  EXPECT_NE(pub_text.find("key " + key_id_text(expected.key_id) + "\n"), std::string::npos);
}

TEST(MinisignKeyIdText, IsWrittenAsMinisignWritesIt) {
  // The id's bytes are stored little-endian; minisign prints them as one
  // hexadecimal number without leading zeros.
  EXPECT_EQ(key_id_text({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}), "123456789ABCDEF");
  // Read from the last byte to the first, this is F0, six zero bytes and 10. Zeros inside the
  // number stay; only leading ones are dropped.
  EXPECT_EQ(key_id_text({0x10, 0, 0, 0, 0, 0, 0, 0xF0}), "F000000000000010");
  EXPECT_EQ(key_id_text({}), "0");
}

TEST(MinisignParse, RefusesMalformedTexts) {
  // The last text is valid base64, but four characters carry at most three bytes, fewer than the
  // eight of a key id alone.
  const char* keys[] = {"", "untrusted comment: x\n", "untrusted comment: x\nnot base64!\n",
                        "untrusted comment: x\nQUJD\n"};
  for (const char* text : keys) EXPECT_FALSE(parse_minisign_public_key(text).ok()) << text;

  // The third text has the right four lines with data that is too short; the fourth has the two
  // comment prefixes swapped.
  const char* sigs[] = {
      "", "untrusted comment: x\n",
      "untrusted comment: x\nQUJD\ntrusted comment: t\nQUJD\n",
      "trusted comment: x\nQUJD\nuntrusted comment: t\nQUJD\n",
  };
  for (const char* text : sigs) EXPECT_FALSE(parse_minisign_signature(text).ok()) << text;
}

TEST(Base64, TakesPaddedAndUnpaddedText) {
  EXPECT_EQ(decode_base64("QUI="), "AB");
  EXPECT_EQ(decode_base64("QUI"), "AB");
  EXPECT_EQ(decode_base64(""), "");
  // One character carries 6 bits, not enough for a byte.
  EXPECT_EQ(decode_base64("Q"), std::nullopt);
  EXPECT_EQ(decode_base64("QU I="), std::nullopt);
  // The - and _ of the URL-safe alphabet are not accepted.
  EXPECT_EQ(decode_base64("QU-_"), std::nullopt);
}

}  // namespace
}  // namespace trevani::fw
