/*
 * Creates the target folder, runs gzip over the package and feeds its output straight into the tar
 * reader, so no unpacked archive is stored in between. GzipStream counts the bytes that pass and
 * stops the flow at a ceiling taken from the limits. After the entries are written, the rest of
 * the stream is drained, gzip's error output is read and the child is waited for, in that order. A
 * complaint from gzip replaces the unpacking result, unless the ceiling was the cause.
 */
#include "framework/updater/package_unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/updater/safe_unpack.h"
#include "framework/updater/tar_reader.h"
#include "platform/process.h"

namespace trevani::fw {
namespace {

// Headers and padding on top of the file data; anything beyond is a bomb.
std::uint64_t stream_limit(const PackageLimits& limits) {
  // With 1,000,000 bytes and 10 entries allowed this gives 1,000,000 + 40,960 + 1,048,576 =
  // 2,089,536 bytes.
  return limits.max_unpacked_bytes + limits.max_entries * 4096 + (1u << 20);
}

std::string read_all(platform::Fd& fd, std::size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// gzip starts its complaints with an empty line.
std::string first_line(const std::string& text) {
  // "\ngzip: bad\n" gives start 1 and a line end at 10, so nine characters: "gzip: bad". Without a
  // line end, substr stops at the end of the text.
  auto start = text.find_first_not_of('\n');
  if (start == std::string::npos) return "";
  return text.substr(start, text.find('\n', start) - start);
}

struct GzipStream {
  platform::Fd out;
  std::uint64_t read = 0;
  std::uint64_t limit = 0;
  bool over_limit = false;

  Result<std::size_t> fill(char* buffer, std::size_t size) {
    while (true) {
      ssize_t n = ::read(out.get(), buffer, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(std::string("cannot read the package: ") + std::strerror(errno));
      read += static_cast<std::uint64_t>(n);
      // Exactly limit bytes still pass. The flag lets unpack_package tell this refusal from a
      // damaged package.
      if (read > limit) {
        over_limit = true;
        return fail("the package unpacks to more data than an update may hold");
      }
      return static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

Status unpack_package(const std::string& package, const std::string& target,
                      const PackageLimits& limits) {
  if (::mkdir(target.c_str(), 0700) != 0)
    return fail("cannot create " + target + ": " + std::strerror(errno));
  auto child = platform::spawn_with_pipes({"gzip", {"-dc"}, std::nullopt, {}, package});
  if (!child) return fail("cannot run gzip: " + child.error());
  GzipStream stream{child->take_stdout(), 0, stream_limit(limits), false};
  auto err = child->take_stderr();
  TarReader reader([&stream](char* buffer, std::size_t size) { return stream.fill(buffer, size); });
  Status status = unpack_tar(reader, target, limits);
  if (status) {
    // Take the rest (tar's zero padding) so that gzip can finish and report.
    char sink[8192];
    while (!stream.over_limit) {
      auto n = stream.fill(sink, sizeof sink);
      if (!n) status = fail(n.error());
      if (!n || *n == 0) break;
    }
  }
  // On failure gzip may be blocked writing to a stdout nobody reads any more. Unless it is ended
  // first, reading its stderr to the end could wait forever.
  if (!status) (void)child->terminate();
  std::string complaint = first_line(read_all(err, 4096));
  (void)child->wait();
  // Broken gzip data often reaches the tar reader as a truncated archive, so gzip's own words win
  // over that status. They also fail an unpack whose entries were all written.
  if (!complaint.empty() && !stream.over_limit)
    return fail("the package is not a valid .tar.gz file: " + complaint);
  return status;
}

}  // namespace trevani::fw
