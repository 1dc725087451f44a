// The release download: the whole archive into memory, with progress texts
// for the boot page.

#include <limits>

#include "base/text.h"
#include "gateway/boot_log.h"
#include "gateway/node_runtime.h"
#include "net/http_client.h"

namespace trevani {
namespace {

constexpr std::uint64_t progress_step = 5;

// Reports the percentage each time it has risen by the step since the last
// report, or is exactly 100. Not clamped: an over-long body goes past 100.
class Progress {
 public:
  explicit Progress(const BootStatusSink& status) : status_(status) {}

  void add(std::uint64_t bytes, std::optional<std::uint64_t> total) {
    received_ += bytes;
    if (!total || *total == 0) return;
    std::uint64_t scaled = received_ > std::numeric_limits<std::uint64_t>::max() / 100
                               ? std::numeric_limits<std::uint64_t>::max()
                               : received_ * 100;
    std::uint64_t percent = scaled / *total;
    if (percent < last_ + progress_step && percent != 100) return;
    std::string text = "正在安装运行环境 " + std::to_string(percent) + "%";
    status_(text);
    write_boot_log(text);
    last_ = percent;
  }

 private:
  const BootStatusSink& status_;
  std::uint64_t received_ = 0;
  std::uint64_t last_ = 0;
};

void log_size(std::optional<std::uint64_t> total) {
  write_boot_log("Node 安装包大小 " + (total ? std::to_string(*total) : std::string("未知")));
}

}  // namespace

Result<std::string> download_node_archive(const NodeSource& source, const BootStatusSink& status) {
  status("正在安装运行环境");
  write_boot_log("下载 Node " + source.url);

  std::string archive;
  Progress progress(status);
  net::HttpRequest request;
  request.url = source.url;
  request.connect_timeout = source.connect_timeout;
  request.total_timeout = source.total_timeout;
  request.fail_on_error_status = true;
  request.max_body = source.max_archive_bytes;
  // The size line comes with the headers, so a body that fails before its
  // first byte still leaves it in the log.
  request.on_headers = [&](std::optional<std::uint64_t> total) {
    log_size(total);
    if (total && *total <= source.max_archive_bytes) archive.reserve(*total);
  };
  request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    archive.append(chunk);
    progress.add(chunk.size(), total);
    return true;
  };
  auto response = net::http_send(request);
  if (!response) return fail("下载 Node 失败：" + response.error());
  return archive;
}

}  // namespace trevani
