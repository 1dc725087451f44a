#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/text.h"

namespace trevani::net {
namespace {

constexpr std::size_t max_chunk = 65536;
constexpr long max_redirects = 30;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Everything the callbacks see during one transfer.
struct Transfer {
  explicit Transfer(const HttpRequest& request) : request(request) {}
  const HttpRequest& request;
  HttpResponse response;
  std::optional<std::uint64_t> content_length;
  bool headers_told = false;
  bool body_started = false;
  std::uint64_t received = 0;
  bool too_large = false;
  long status = 0;  // of the answer being read
  bool body_refused = false;
};

// "HTTP/1.1 404 Not Found", "HTTP/2 200": the three digits after the first blank.
long status_of_line(std::string_view line) {
  auto blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  auto code = parse_decimal(trim_blanks(line.substr(blank + 1)).substr(0, 3), 999);
  return code ? static_cast<long>(*code) : 0;
}

std::optional<std::uint64_t> content_length_of(const HttpResponse& response) {
  auto length = response.header("content-length");
  if (!length) return std::nullopt;
  return parse_decimal(*length, UINT64_MAX);
}

// Whether the answer whose header block just ended is the one whose body the
// caller gets: not an interim answer, a redirect that will be followed or a
// status whose body is refused.
bool is_final(const Transfer& transfer) {
  long status = transfer.status;
  const HttpRequest& request = transfer.request;
  if (status >= 100 && status < 200) return false;
  if (request.follow_redirects && status >= 300 && status < 400 && status != 304 &&
      transfer.response.header("location"))
    return false;
  if (request.body_only_on_success && (status < 200 || status > 299)) return false;
  return !(request.fail_on_error_status && status >= 400);
}

void tell_headers(Transfer& transfer) {
  if (transfer.headers_told) return;
  transfer.headers_told = true;
  if (transfer.request.on_headers) transfer.request.on_headers(content_length_of(transfer.response));
}

// Called once per header line, for every response of the exchange (interim
// answers and followed redirects too): a status line starts a new set.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  auto& headers = transfer.response.headers;
  if (line.starts_with("HTTP/")) {
    headers.clear();
    transfer.body_started = false;
    transfer.status = status_of_line(line);
    return n;
  }
  if (line == "\r\n" || line == "\n") {  // the end of one answer's headers
    if (is_final(transfer)) tell_headers(transfer);
    return n;
  }
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    // An obsolete folded continuation belongs to the header before it.
    if (!headers.empty() && !trim_blanks(line).empty())
      headers.back().second += " " + std::string(trim_blanks(line));
    return n;
  }
  line = trim_blanks(line);
  auto colon = line.find(':');
  if (line.empty() || colon == std::string_view::npos) return n;
  headers.emplace_back(lower_ascii(trim_blanks(line.substr(0, colon))),
                       std::string(trim_blanks(line.substr(colon + 1))));
  return n;
}

void start_body(Transfer& transfer) {
  transfer.body_started = true;
  transfer.content_length = content_length_of(transfer.response);
  if (is_final(transfer)) tell_headers(transfer);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!transfer.body_started) start_body(transfer);
  const auto& request = transfer.request;
  if (request.body_only_on_success && (transfer.status < 200 || transfer.status > 299)) {
    transfer.body_refused = true;
    return 0;
  }
  if (request.max_body && transfer.received + n > *request.max_body) {
    transfer.too_large = true;
    return 0;
  }
  transfer.received += n;
  if (!request.on_chunk) {
    transfer.response.body.append(data, n);
    return n;
  }
  for (std::size_t at = 0; at < n; at += max_chunk) {
    std::string_view chunk(data + at, std::min(max_chunk, n - at));
    if (!request.on_chunk(chunk, transfer.content_length)) return 0;
  }
  return n;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool has_header(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const auto& header) { return lower_ascii(header.first) == name; });
}

HeaderList header_list(const HttpRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // No "Expect: 100-continue" round trip for larger bodies.
  if (!has_header(request, "expect")) list = curl_slist_append(list, "Expect:");
  return HeaderList(list);
}

void set_method(CURL* easy, const HttpRequest& request) {
  if (request.body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
  }
  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (!request.body) curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

void set_limits(CURL* easy, const HttpRequest& request) {
  if (request.connect_timeout)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout->count()));
  if (request.total_timeout)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
  if (request.max_body)
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body));
}

void set_transport(CURL* easy, const HttpRequest& request) {
  // Timeouts by signal are unsafe with threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(max_chunk));
  if (request.no_proxy) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  // A proxy's answer to CONNECT is not the server's: keep it from the headers.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (request.follow_redirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects);
  }
  if (!request.ca_file.empty()) {
    // The build's CA folder would stay trusted beside the file otherwise.
    curl_easy_setopt(easy, CURLOPT_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  if (request.fail_on_error_status) curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
}

std::string error_text(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  std::string_view extra = trim_blanks(detail);
  if (!extra.empty() && extra != text) text += ": " + std::string(extra);
  return text;
}

void read_outcome(CURL* easy, const HttpRequest& request, HttpResponse& response) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  response.final_url = effective ? effective : request.url;
  long redirects = 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
  if (redirects > 0) response.redirected_from = request.url;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

Result<HttpResponse> http_send(const HttpRequest& request) {
  init_curl_once();
  // Declared before the handle, so they outlive its clean-up.
  char detail[CURL_ERROR_SIZE] = {};
  Transfer transfer(request);
  auto headers = header_list(request);
  Easy easy(curl_easy_init());
  if (!easy) return fail(curl_easy_strerror(CURLE_FAILED_INIT));

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  set_method(e, request);
  set_limits(e, request);
  set_transport(e, request);

  CURLcode code = curl_easy_perform(e);
  if (transfer.too_large) return fail(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
  if (code != CURLE_OK && !transfer.body_refused) return fail(error_text(code, detail));
  if (is_final(transfer)) tell_headers(transfer);
  read_outcome(e, request, transfer.response);
  return std::move(transfer.response);
}

}  // namespace trevani::net
