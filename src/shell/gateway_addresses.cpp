#include "shell/gateway_addresses.h"

#include <chrono>

#include "net/url.h"

namespace trevani {
namespace {

bool same_origin_parts(const net::Url& a, const net::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port_or_default() == b.port_or_default();
}

}  // namespace

std::string rebase_on_gateway(std::string_view base_url, std::string_view address) {
  auto base = net::Url::parse(base_url);
  if (!base) return std::string(base_url);
  auto target = net::Url::parse(address);
  if (!target) return std::string(base_url);
  if (same_origin_parts(*base, *target)) return target->href();
  net::Url moved = *base;
  moved.set_path_query_fragment_from(*target);
  return moved.href();
}

std::string with_time_stamp_at(std::string_view base_url, std::string_view address,
                               std::string_view stamp) {
  std::string text = rebase_on_gateway(base_url, address);
  auto url = net::Url::parse(text);
  if (!url) return text;
  std::string pair = "__trevani=" + std::string(stamp);
  const auto& query = url->query();
  url->set_query(!query ? pair : query->empty() ? pair : *query + "&" + pair);
  return url->href();
}

std::string with_time_stamp(std::string_view base_url, std::string_view address) {
  return with_time_stamp_at(base_url, address, time_stamp_now());
}

std::string origin_text(std::string_view address) {
  auto url = net::Url::parse(address);
  if (!url) return "";
  std::string origin = url->origin();
  return origin == "null" ? "" : origin;
}

std::string time_stamp_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? "0" : std::to_string(ms);
}

}  // namespace trevani
