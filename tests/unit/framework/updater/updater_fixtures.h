#pragma once
// Shared by the updater tests: a temporary folder, files, minisign keys and
// signatures made with the real minisign tool, and app folders packed with tar.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "framework/updater/updater.h"
#include "platform/process.h"
#include "support/read_file.h"

namespace trevani::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "upd-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& content, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
}

/// Runs a tool to its end; a failure fails the test with its output.
inline platform::Completed run_tool(std::string program, std::vector<std::string> args,
                                    std::optional<std::string> cwd = std::nullopt) {
  platform::Command command{std::move(program), std::move(args), std::move(cwd), {}, std::nullopt};
  auto done = platform::run_captured(command);
  EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error());
  if (!done.ok()) return {};
  EXPECT_TRUE(done->succeeded()) << command.program << ": " << done->err;
  return *done;
}

struct MinisignKeys {
  std::string public_file, secret_file;
};

/// A key pair without a password.
inline MinisignKeys make_minisign_keys(const TempDir& dir, const std::string& name) {
  MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
  run_tool("minisign", {"-G", "-W", "-f", "-p", keys.public_file, "-s", keys.secret_file});
  return keys;
}

/// Signs file; returns the text of its signature file.
inline std::string minisign_sign(const MinisignKeys& keys, const std::string& file,
                                 const std::string& trusted_comment, bool legacy = false) {
  std::string out = file + ".minisig";
  std::vector<std::string> args{"-S", "-s", keys.secret_file, "-m", file, "-x", out,
                                "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  run_tool("minisign", args);
  return read_file(out);
}

/// The update public key setting (base64 of the .pub text) for keys.
inline std::string pubkey_setting(const MinisignKeys& keys) {
  auto done = run_tool("bash", {std::string(TEST_SOURCE_DIR) + "/scripts/pubkey-setting.sh",
                                keys.public_file});
  return done.out;
}

inline std::string base64_of(const std::string& text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

/// Adds a top-level name to the install list of an app folder.
inline void add_to_install_list(const std::string& dir, const std::string& name) {
  std::ofstream(dir + "/installed-files.txt", std::ios::binary | std::ios::app) << name << "\n";
}

/// A small installed app folder: an executable "trevani", a gateway file, a
/// version marker and the install list naming them.
inline void make_app_folder(const std::string& dir, const std::string& version) {
  write_file(dir + "/trevani", "#!/bin/sh\necho " + version + "\n", 0755);
  write_file(dir + "/gateway/main/cli.js", "// gateway " + version + "\n");
  write_file(dir + "/VERSION", version);
  write_file(dir + "/installed-files.txt", "# what the install put here\ntrevani\ngateway\nVERSION\n");
}

/// Packs the contents of dir as a .tar.gz.
inline void pack_folder(const std::string& dir, const std::string& out,
                        std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"-C", dir, "-czf", out};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(".");
  run_tool("tar", args);
}

/// Every path below dir with its content ("<link> -> target" for links), sorted.
inline std::string folder_listing(const std::string& dir) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    auto rel = std::filesystem::relative(entry.path(), dir).string();
    if (entry.is_symlink()) lines.push_back(rel + " -> " + std::filesystem::read_symlink(entry.path()).string());
    else if (entry.is_regular_file()) lines.push_back(rel + ": " + read_file(entry.path().string()));
    else lines.push_back(rel + "/");
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// What the fake update service answers to one address.
struct FakeAnswer {
  Result<long> status = 200L;  // an error: the transport fails with that text
  std::string body;
  std::optional<std::uint64_t> content_length;  // as announced
  std::size_t chunk = 300;
  /// Piece sizes in order, in place of equal chunks.
  std::vector<std::size_t> pieces = {};
};

class FakeService {
 public:
  std::map<std::string, FakeAnswer> answers;
  std::vector<net::HttpRequest> requests;

  fw::HttpSend sender() {
    return [this](const net::HttpRequest& request) -> Result<net::HttpResponse> {
      requests.push_back(request);
      auto found = answers.find(request.url);
      if (found == answers.end()) return fail("Could not resolve host");
      const auto& answer = found->second;
      if (!answer.status) return fail(answer.status.error());
      auto pieces = answer.pieces;
      for (std::size_t at = pieces.empty() ? 0 : answer.body.size(); at < answer.body.size(); at += answer.chunk)
        pieces.push_back(std::min(answer.chunk, answer.body.size() - at));
      // Like the real client: a refused answer's body is never read.
      bool success = *answer.status >= 200 && *answer.status <= 299;
      if (request.body_only_on_success && !success) pieces.clear();
      std::size_t at = 0;
      for (auto size : pieces) {
        if (!request.on_chunk(std::string_view(answer.body).substr(at, size), answer.content_length))
          return fail("Callback aborted");
        at += size;
      }
      net::HttpResponse response;
      response.status = *answer.status;
      response.final_url = request.url;
      return response;
    };
  }
};

inline constexpr char manifest_url[] = "https://updates.test/download/linux/x86_64/latest.json";
inline constexpr char package_url[] = "https://updates.test/files/trevani-2.1.0-linux-x86_64.tar.gz";

/// An installed app 2.0.0, a signed package of 2.1.0 (with a MARKER file) and
/// a fake update service that offers it.
class ReleaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = make_minisign_keys(dir_, "release");
    make_app_folder(app(), "2.0.0");
    make_app_folder(dir_ / "new", "2.1.0");
    write_file(dir_ / "new/MARKER", "new build");
    add_to_install_list(dir_ / "new", "MARKER");
    pack_folder(dir_ / "new", dir_ / "package.tar.gz");
    package_ = read_file(dir_ / "package.tar.gz");
    old_listing_ = folder_listing(app());
    serve_release("2.1.0", sign("version:2.1.0"));
  }

  std::string app() const { return dir_ / "app"; }
  std::string sign(const std::string& comment, const MinisignKeys* keys = nullptr) {
    return base64_of(minisign_sign(keys ? *keys : keys_, dir_ / "package.tar.gz", comment));
  }
  void serve_release(const std::string& version, const std::string& signature,
                     const std::string& notes = "Fixes") {
    Json manifest = {{"version", version},
                     {"notes", notes},
                     {"pub_date", "2026-05-01T00:00:00Z"},
                     {"platforms", {{"linux-x86_64", {{"url", package_url}, {"signature", signature}}}}}};
    service_.answers[manifest_url] = {200L, manifest.dump(), std::nullopt, 4096};
    service_.answers[package_url] = {200L, package_, package_.size(), 300};
  }
  Json settings() const {
    return {{"endpoints", {"https://updates.test/download/{{target}}/{{arch}}/latest.json"}},
            {"pubkey", pubkey_setting(keys_)},
            {"requireSignedVersion", true}};
  }

  TempDir dir_;
  MinisignKeys keys_;
  std::string package_, old_listing_;
  FakeService service_;
};

}  // namespace trevani::test
