#include "shell/local_api.h"

#include <chrono>

namespace trevani {
namespace {

// The whole exchange, body included, within one limit.
constexpr std::chrono::seconds exchange_limit{60};
// A local answer past this is not an answer the shell can use.
constexpr std::uint64_t max_answer_size = 64ull * 1024 * 1024;

net::HttpRequest base_request(std::string method, std::string_view base_url,
                              std::string_view path, std::string_view token) {
  net::HttpRequest request;
  request.method = std::move(method);
  request.url = std::string(base_url) + std::string(path);
  request.headers.emplace_back("X-Trevani-Token", std::string(token));
  request.total_timeout = exchange_limit;
  request.no_proxy = true;
  request.max_body = max_answer_size;
  return request;
}

}  // namespace

Result<net::HttpResponse> local_api_get(std::string_view base_url, std::string_view path,
                                        std::string_view token) {
  return net::http_send(base_request("GET", base_url, path, token));
}

Result<net::HttpResponse> local_api_post(std::string_view base_url, std::string_view path,
                                         std::string_view token, const Json& body) {
  auto request = base_request("POST", base_url, path, token);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = compact_json(body);
  return net::http_send(request);
}

std::string status_error_text(const net::HttpResponse& response) {
  std::string text = response.final_url + ": status code " + std::to_string(response.status);
  if (response.redirected_from) text += " (redirected from " + *response.redirected_from + ")";
  return text;
}

Result<Json> read_json_body(const net::HttpResponse& response) {
  auto parsed = parse_json(response.body);
  if (!parsed) return fail("Failed to read JSON: " + parsed.error());
  return parsed;
}

}  // namespace trevani
