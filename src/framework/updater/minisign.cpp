/*
 * Parses minisign keys and signatures and verifies a message or a file against them. The parsers
 * check the decoded lengths before cutting fields out, so the structures they return are
 * completely filled. Both verify functions end in check_signatures, the one place where the key
 * id, the signature and the global signature are compared; they differ in how they obtain the
 * bytes that were signed, which depends on the prehashed flag.
 */
#include "framework/updater/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/updater/base64.h"
#include "platform/fd.h"

namespace trevani::fw {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::size_t public_key_bytes = 2 + 8 + 32;
constexpr std::size_t signature_bytes = 2 + 8 + 64;

// The returned views point into text, which must outlive them. Trailing empty lines are dropped,
// so a final blank line does not change the line count, while empty lines in the middle stay.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// sodium_init returns 0 the first time, 1 when already done and -1 on failure. The static runs it
// once, so a failure holds for the rest of the process.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Copies exactly N bytes without looking at the size of bytes; callers must have checked the
// decoded length first.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

// The message is what was signed: the content itself in the legacy form, its 64-byte hash in the
// prehashed one.
Status check_signatures(const MinisignPublicKey& key, const MinisignSignature& sig,
                        const unsigned char* message, std::size_t length) {
  if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
  // Compared first so that a package signed with another key gets an error naming both ids instead
  // of a plain mismatch. The id only selects the message; the proof is in the two verifications
  // below.
  if (sig.key_id != key.key_id)
    return fail("the package was signed with another key (key id " + key_id_text(sig.key_id) +
                ", expected " + key_id_text(key.key_id) + ")");
  if (crypto_sign_verify_detached(sig.signature.data(), message, length, key.key.data()) != 0)
    return fail("the package does not match its signature");
  // The 64 signature bytes come first, then the comment without its prefix: a 20-byte comment
  // makes 84 bytes to verify. This ties the comment to this signature, so one taken from another
  // signature fails.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return fail("the signature's trusted comment does not match the signature");
  return {};
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  // The first line that is neither empty nor a comment decides the result, good or bad; later
  // lines are not read.
  for (auto line : lines_of(text)) {
    if (line.empty() || line.starts_with(untrusted_prefix)) continue;
    auto bytes = decode_base64(line);
    if (!bytes || bytes->size() != public_key_bytes)
      return fail("the update public key is not valid: its key line is not a minisign key");
    if (bytes->compare(0, 2, "Ed") != 0)
      return fail("the update public key is not valid: unknown key algorithm");
    MinisignPublicKey key;
    // Offsets within the 42 bytes: algorithm at 0, key id at 2, key at 10.
    copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
  }
  return fail("the update public key is not valid: no key line");
}

Result<MinisignPublicKey> parse_public_key_setting(std::string_view setting) {
  while (!setting.empty() && (setting.back() == '\n' || setting.back() == ' '))
    setting.remove_suffix(1);
  // A newline left after the trimming means several lines, hence the key file's own text. A single
  // line is either that text in base64 or the bare key line, and the decoded size tells which.
  if (setting.find('\n') != std::string_view::npos) return parse_minisign_public_key(setting);
  auto decoded = decode_base64(setting);
  // A bare key line is itself base64 of the 42 key bytes.
  if (!decoded || decoded->size() == public_key_bytes) return parse_minisign_public_key(setting);
  return parse_minisign_public_key(*decoded);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix))
    return fail("the signature is not valid: not a minisign signature file");
  auto bytes = decode_base64(lines[1]);
  if (!bytes || bytes->size() != signature_bytes)
    return fail("the signature is not valid: bad signature line");
  MinisignSignature sig;
  // The two forms differ only in the case of the second letter. The key's own algorithm is "Ed"
  // for both.
  auto algorithm = bytes->substr(0, 2);
  if (algorithm == "ED")
    sig.prehashed = true;
  else if (algorithm != "Ed")
    return fail("the signature is not valid: unknown signature algorithm");
  copy_into(sig.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(sig.signature, std::string_view(*bytes).substr(10, 64));
  // Kept byte for byte, since the global signature covers it; trimming it would make the
  // verification fail.
  sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64)
    return fail("the signature is not valid: bad global signature line");
  copy_into(sig.global_signature, *global);
  return sig;
}

std::string key_id_text(const MinisignKeyId& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // The last byte is the most significant. An id of bytes 2A 01 followed by six zero bytes builds
  // "000000000000012A", which is returned as "12A".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += digits[*it >> 4];
    out += digits[*it & 15];
  }
  // minisign writes the id without leading zeros; the same form lets a user
  // find it in a key file's comment line.
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view message) {
  auto data = reinterpret_cast<const unsigned char*>(message.data());
  if (!signature.prehashed) return check_signatures(key, signature, data, message.size());
  if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
  // The hash length is part of BLAKE2b's result, so it must be the full 64 bytes here and in
  // verify_minisign_file; a shorter hash is not a prefix of the longer one.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash(hash, sizeof hash, data, message.size(), nullptr, 0);
  return check_signatures(key, signature, hash, sizeof hash);
}

Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::string& path) {
  if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
  platform::Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail("cannot read the package: " + std::string(std::strerror(errno)));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::string whole;
  std::vector<char> buffer(1 << 16);
  // Reads 64 KiB at a time until the end; an interrupted read is repeated, and any other error
  // fails before a signature is looked at.
  while (true) {
    ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read the package: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    if (signature.prehashed)
      crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buffer.data()),
                                static_cast<std::size_t>(n));
    else
      whole.append(buffer.data(), static_cast<std::size_t>(n));
  }
  // The hash state was never fed in this case; verify_minisign takes its legacy branch with the
  // collected bytes.
  if (!signature.prehashed) return verify_minisign(key, signature, whole);
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  return check_signatures(key, signature, hash, sizeof hash);
}

}  // namespace trevani::fw
