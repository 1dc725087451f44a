#pragma once
// minisign public keys and signatures, checked with libsodium.
//
// Public key file: "untrusted comment: ..." then base64 of
//   "Ed" | key id (8) | Ed25519 public key (32).
// Signature file: "untrusted comment: ...", base64 of
//   "Ed" (over the message) or "ED" (over its BLAKE2b-512) | key id (8) | signature (64),
// "trusted comment: ...", base64 of the global signature (64) over
//   signature | trusted comment.

#include <array>
#include <string>
#include <string_view>

#include "base/result.h"

namespace trevani::fw {

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

/// The key from the key line of a public-key file's text (comment lines are
/// skipped, so the file's text and the bare key line both work).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

/// The update client's key setting: base64 of the public-key file's text.
/// The file's own text (or its key line) is taken as well.
Result<MinisignPublicKey> parse_public_key_setting(std::string_view setting);

Result<MinisignSignature> parse_minisign_signature(std::string_view text);

/// A key id as minisign prints it: 16 upper-case hex digits, last byte first.
std::string key_id_text(const MinisignKeyId& id);

/// Checks the key id, the signature of the message and the global signature
/// over the signature and the trusted comment.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view message);

/// The same for the content of a file. The prehashed form is streamed; the
/// legacy form needs the whole file in memory.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::string& path);

}  // namespace trevani::fw
