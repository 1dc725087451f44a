#pragma once
// The updater plug-in's client: asks the update service for its release
// manifest, and downloads, verifies (minisign) and installs a newer release.
//
// Settings (the plug-in's entry "updater"): `endpoints` (https addresses with
// {{current_version}}, {{target}}, {{arch}}, {{bundle_type}}), `pubkey`
// (base64 of the minisign public-key file) and `requireSignedVersion`.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/json.h"
#include "framework/semver.h"
#include "framework/updater/minisign.h"
#include "framework/updater/package_install.h"
#include "framework/updater/package_limits.h"
#include "net/http_client.h"

namespace trevani::fw {

class AppHandle;

using HttpSend = std::function<Result<net::HttpResponse>(const net::HttpRequest&)>;
/// Per received chunk of the package: its length, and the Content-Length when given.
using DownloadChunkHandler =
    std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)>;
/// Once after the last chunk, before the signature is checked.
using DownloadFinishedHandler = std::function<void()>;

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // expanded, https
  MinisignPublicKey pubkey;
  bool require_signed_version = false;
  Semver current_version;
  std::optional<std::chrono::milliseconds> timeout;
  std::string ca_file;  // empty: the system's store
  InstallTarget target;
  PackageLimits limits;
  HttpSend http;
};

/// A newer release the service announced.
class Update {
 public:
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  /// Base64 of the minisign signature file's text.
  std::string signature;

  /// Downloads the package, checks its signature and signed version, and
  /// installs it over the install folder. Returns once it is in place; the
  /// caller restarts the application. Fails at once while another install
  /// of this process runs.
  Status download_and_install(const DownloadChunkHandler& on_chunk,
                              const DownloadFinishedHandler& on_download_finished) const;

 private:
  friend class Updater;
  Status install(const std::string& package) const;
  std::shared_ptr<const UpdaterConfig> config_;
};

class Updater {
 public:
  /// Nothing when the service has no newer release (also for an answer
  /// without content: 204 or an empty body).
  Result<std::optional<Update>> check() const;

 private:
  friend class UpdaterBuilder;
  explicit Updater(std::shared_ptr<const UpdaterConfig> config) : config_(std::move(config)) {}
  Result<std::optional<Update>> check_endpoint(const std::string& url) const;
  std::shared_ptr<const UpdaterConfig> config_;
};

class UpdaterBuilder {
 public:
  UpdaterBuilder(Json settings, Semver current_version)
      : settings_(std::move(settings)), current_version_(std::move(current_version)) {}

  /// The limit of each whole request, body included.
  UpdaterBuilder& timeout(std::chrono::milliseconds limit) {
    timeout_ = limit;
    return *this;
  }
  UpdaterBuilder& ca_file(std::string path) {
    ca_file_ = std::move(path);
    return *this;
  }
  UpdaterBuilder& install_target(Result<InstallTarget> target) {
    target_ = std::move(target);
    return *this;
  }
  UpdaterBuilder& limits(PackageLimits limits) {
    limits_ = limits;
    return *this;
  }
  UpdaterBuilder& http(HttpSend send) {
    http_ = std::move(send);
    return *this;
  }

  /// Fails on settings that are missing or malformed, an endpoint that is
  /// not https, or a public key that is not a minisign key.
  Result<Updater> build() const;

 private:
  Json settings_;
  Semver current_version_;
  std::optional<std::chrono::milliseconds> timeout_;
  std::string ca_file_;
  Result<InstallTarget> target_ = fail("no install folder");
  PackageLimits limits_;
  HttpSend http_ = net::http_send;
};

/// A builder filled from the application: the plug-in settings, the package
/// version, the folder of the installed executable and the build's CA file.
UpdaterBuilder updater_builder(const AppHandle& app);

}  // namespace trevani::fw
