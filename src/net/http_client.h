#pragma once
// A blocking HTTP(S) client over libcurl. A new client per call: nothing
// (connections, cookies) is carried from one call to the next.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace trevani::net {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;

  /// Limit of the connect phase; nothing: the client's default.
  std::optional<std::chrono::milliseconds> connect_timeout;
  /// One limit for the whole exchange, body included; nothing: none.
  std::optional<std::chrono::milliseconds> total_timeout;
  /// Never go through a proxy, whatever the environment says.
  bool no_proxy = false;
  bool follow_redirects = true;
  /// Refuse every address (first and redirected) that is not https.
  bool https_only = false;
  /// CA bundle to trust instead of the system store (its bundle and its
  /// folder both); empty: the system store.
  std::string ca_file;
  /// Called per received piece of the body (at most 65,536 bytes each), with
  /// the Content-Length when the answer carried one. Returning false aborts
  /// the transfer. When set, the body is not kept in HttpResponse::body.
  std::function<bool(std::string_view chunk, std::optional<std::uint64_t> content_length)> on_chunk;
  /// Called once, when the headers of the answer that carries the body have
  /// arrived (not those of interim answers or followed redirects, nor of a
  /// refused error status), before any of its body, with its Content-Length.
  std::function<void(std::optional<std::uint64_t> content_length)> on_headers;
  /// Refuse a body larger than this many bytes; nothing: no limit.
  std::optional<std::uint64_t> max_body;
  /// Treat a final status of 400 or more as a transport failure (libcurl's
  /// text, e.g. "The requested URL returned error: 404"); no body is read.
  bool fail_on_error_status = false;
  /// Read a body only when the final status is 2xx: any other answer ends
  /// the transfer where its body would start, and comes back as a response
  /// with its status and headers, no body, on_chunk never called.
  bool body_only_on_success = false;
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  /// The address that answered, after redirects.
  std::string final_url;
  /// The address first asked for, when redirects were followed.
  std::optional<std::string> redirected_from;

  /// The first header of that (lower-case) name.
  std::optional<std::string> header(std::string_view name) const;
};

/// Sends the request and reads the whole answer. A transport failure (no
/// connection, time limit passed, malformed answer, aborted by on_chunk)
/// gives libcurl's description of it; any status is a response.
Result<HttpResponse> http_send(const HttpRequest& request);

}  // namespace trevani::net
