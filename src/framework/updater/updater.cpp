#include "framework/updater/updater.h"

#include "base/text.h"
#include "framework/updater/endpoint.h"
#include "framework/updater/release_manifest.h"

namespace trevani::fw {
namespace {

Result<std::vector<std::string>> read_endpoints(const Json& settings, const Semver& current) {
  auto found = settings.find("endpoints");
  if (found == settings.end() || !found->is_array() || found->empty())
    return fail("the updater settings have no `endpoints`");
  EndpointValues values;
  values.current_version = current.text();
  std::vector<std::string> urls;
  for (const auto& item : *found) {
    if (!item.is_string())
      return fail("the updater settings have an endpoint that is not a string");
    auto url = endpoint_url(item.get<std::string>(), values);
    if (!url) return fail(url.error());
    urls.push_back(*url);
  }
  return urls;
}

Result<MinisignPublicKey> read_pubkey(const Json& settings) {
  auto found = settings.find("pubkey");
  if (found == settings.end() || !found->is_string())
    return fail("the updater settings have no `pubkey`");
  return parse_public_key_setting(found->get<std::string>());
}

Result<bool> read_require_signed_version(const Json& settings) {
  auto found = settings.find("requireSignedVersion");
  if (found == settings.end() || found->is_null()) return false;
  if (!found->is_boolean())
    return fail("the updater setting `requireSignedVersion` is not a boolean");
  return found->get<bool>();
}

std::string http_status_error(const char* what, long status) {
  return std::string(what) + " answered with HTTP status " + std::to_string(status);
}

}  // namespace

Result<Updater> UpdaterBuilder::build() const {
  if (!settings_.is_object()) return fail("the updater plug-in has no settings");
  auto config = std::make_shared<UpdaterConfig>();
  auto endpoints = read_endpoints(settings_, current_version_);
  if (!endpoints) return fail(endpoints.error());
  auto pubkey = read_pubkey(settings_);
  if (!pubkey) return fail(pubkey.error());
  auto require = read_require_signed_version(settings_);
  if (!require) return fail(require.error());
  if (!target_) return fail("the install folder is unknown: " + target_.error());
  config->endpoints = std::move(*endpoints);
  config->pubkey = *pubkey;
  config->require_signed_version = *require;
  config->current_version = current_version_;
  config->timeout = timeout_;
  config->ca_file = ca_file_;
  config->target = *target_;
  config->limits = limits_;
  config->http = http_;
  return Updater(std::move(config));
}

Result<std::optional<Update>> Updater::check() const {
  std::string last_error;
  for (const auto& url : config_->endpoints) {
    auto answer = check_endpoint(url);
    if (answer) return answer;
    last_error = answer.error();
  }
  return fail(last_error);
}

Result<std::optional<Update>> Updater::check_endpoint(const std::string& url) const {
  net::HttpRequest request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  request.total_timeout = config_->timeout;
  request.https_only = true;
  request.ca_file = config_->ca_file;
  request.body_only_on_success = true;
  std::string body;
  bool too_large = false;
  auto limit = config_->limits.max_manifest_bytes;
  request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> length) {
    if ((length && *length > limit) || chunk.size() > limit - body.size()) {
      too_large = true;
      return false;
    }
    body.append(chunk);
    return true;
  };
  auto response = config_->http(request);
  if (too_large)
    return fail("the release manifest is larger than " + std::to_string(limit) + " bytes");
  if (!response) return fail(response.error());
  if (response->status == 204) return std::optional<Update>();
  if (response->status < 200 || response->status > 299)
    return fail(http_status_error("the update service", response->status));
  if (trim_unicode_whitespace(body).empty()) return std::optional<Update>();
  auto manifest = parse_release_manifest(body);
  if (!manifest) return fail(manifest.error());
  auto newer = is_newer_version(manifest->version, config_->current_version);
  if (!newer) return fail(newer.error());
  if (!*newer) return std::optional<Update>();
  Update update;
  update.version = manifest->version;
  update.current_version = config_->current_version.text();
  update.notes = manifest->notes;
  update.pub_date = manifest->pub_date;
  update.download_url = manifest->package_url;
  update.signature = manifest->signature;
  update.config_ = config_;
  return std::optional(std::move(update));
}

}  // namespace trevani::fw
