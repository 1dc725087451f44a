// Update::download_and_install: download into a private folder beside the
// install folder, verify, then install. Nothing is unpacked before the
// signature holds.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/text.h"
#include "framework/updater/base64.h"
#include "framework/updater/install_list.h"
#include "framework/updater/package_install.h"
#include "framework/updater/signed_version.h"
#include "framework/updater/updater.h"
#include "platform/fd.h"

namespace trevani::fw {
namespace {

std::string errno_text() { return std::strerror(errno); }

// The download folder beside the install folder, removed with everything in it.
class DownloadFolder {
 public:
  Status create(const std::string& install_dir) {
    auto made = make_download_folder(install_dir);
    if (!made) return fail(made.error());
    path_ = *made;
    return {};
  }
  // path_ is set only once the folder was made, so a failed create() removes nothing. A failure to
  // remove is dropped and does not change the update's result.
  ~DownloadFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Shared between the chunk handler and the code after the request. The handler can only answer
// false, so the reason for stopping is kept here.
struct PackageFile {
  platform::Fd fd;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> content_length;
  bool too_large = false;
  std::string write_error;

  bool append(std::string_view chunk) {
    for (std::size_t done = 0; done < chunk.size();) {
      ssize_t n = ::write(fd.get(), chunk.data() + done, chunk.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        write_error = errno_text();
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    // Grows only when the whole chunk is written, so it can be compared with the announced length.
    received += chunk.size();
    return true;
  }
};

}  // namespace

Status Update::download_and_install(const DownloadChunkHandler& on_chunk,
                                    const DownloadFinishedHandler& on_download_finished) const {
  const auto& config = *config_;
  // Declared first, so that it ends after the download folder is removed.
  InstallClaim claim;
  if (!claim.held()) return fail("another update is being installed");
  // Both checks run before the download, so no transfer is spent on a folder that fails them.
  if (auto s = check_install_folder_writable(config.target.dir); !s) return s;
  if (auto s = check_installed_folder(config.target.dir); !s) return s;
  DownloadFolder folder;
  if (auto s = folder.create(config.target.dir); !s) return s;
  std::string path = folder.path() + "/package.tar.gz";
  PackageFile file;
  file.fd = platform::Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.fd.valid()) return fail("cannot store the update package: " + errno_text());

  auto limit = config.limits.max_package_bytes;
  net::HttpRequest request;
  request.url = download_url;
  request.headers = {{"Accept", "application/octet-stream"}};
  request.total_timeout = config.timeout;
  request.https_only = true;
  request.ca_file = config.ca_file;
  // A refused download's error page is neither progress nor package.
  request.body_only_on_success = true;
  request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> length) {
    file.content_length = length;
    // received never passes limit, so the subtraction cannot wrap. With a limit of 100 and 90
    // received, a chunk of 11 is refused before it is written; an announced length over the limit
    // is refused at the first chunk.
    if ((length && *length > limit) || chunk.size() > limit - file.received) {
      file.too_large = true;
      return false;
    }
    if (!file.append(chunk)) return false;
    if (on_chunk) on_chunk(chunk.size(), length);
    return true;
  };
  auto response = config.http(request);
  // The handler's own reasons are reported ahead of whatever the request returned, since they say
  // why it was stopped.
  if (file.too_large)
    return fail("the update package is larger than " + std::to_string(limit) + " bytes");
  if (!file.write_error.empty())
    return fail("cannot store the update package: " + file.write_error);
  if (!response) return fail(response.error());
  if (response->status < 200 || response->status > 299)
    return fail("the package download answered with HTTP status " +
                std::to_string(response->status));
  // Applies only when a length was announced; otherwise a short download is left for the signature
  // check to catch.
  if (file.content_length && *file.content_length != file.received)
    return fail(std::string(file.received < *file.content_length
                                ? "the package download is incomplete: "
                                : "the package download is longer than announced: ") +
                std::to_string(file.received) + " of " + std::to_string(*file.content_length) +
                " bytes");
  file.fd.reset();
  // Tells that the transfer is complete, not that the package is accepted: the signature is
  // checked after this.
  if (on_download_finished) on_download_finished();
  // folder is still alive during this call, so the package and its download folder are removed
  // only after install() has returned.
  return install(path);
}

// The order matters: the signature is verified against the package first, then the version in its
// trusted comment is compared, and only then is the package handed on for installing. Each failure
// returns before the installed app is touched.
Status Update::install(const std::string& package) const {
  const auto& config = *config_;
  auto text = decode_base64(trim_unicode_whitespace(signature));
  if (!text) return fail("the release's signature is not valid base64");
  auto parsed = parse_minisign_signature(*text);
  if (!parsed) return fail(parsed.error());
  if (auto s = verify_minisign_file(config.pubkey, *parsed, package); !s) return s;
  // A valid signature alone does not tell which release it belongs to. Without this step an older
  // signed package could be installed under a newer announced version.
  if (auto s =
          check_signed_version(parsed->trusted_comment, version, config.require_signed_version);
      !s)
    return s;
  return install_package(package, config.target, config.limits);
}

}  // namespace trevani::fw
