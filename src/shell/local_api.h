#pragma once
// The gateway's local API: plain HTTP to the base address with the access
// token, a new client per call, one 60-second limit, never through a proxy.

#include <string>
#include <string_view>

#include "base/json_text.h"
#include "base/result.h"
#include "net/http_client.h"

namespace trevani {

/// GET base_url + path with the token header.
Result<net::HttpResponse> local_api_get(std::string_view base_url, std::string_view path,
                                        std::string_view token);
/// POST base_url + path with the token header and body as compact JSON.
Result<net::HttpResponse> local_api_post(std::string_view base_url, std::string_view path,
                                         std::string_view token, const Json& body);

/// "{}: status code {}" (+ " (redirected from {})") for a status of 400 or above.
std::string status_error_text(const net::HttpResponse& response);

/// The body as JSON, or "Failed to read JSON: {}".
Result<Json> read_json_body(const net::HttpResponse& response);

}  // namespace trevani
