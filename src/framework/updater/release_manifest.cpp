/*
 * Turns the update service's JSON answer into a ReleaseManifest for one platform, stopping at the
 * first thing that is wrong. The version and the platform's package entry are required, while the
 * notes and the date may be absent. The signature is only checked to be a string here, and the
 * package address must parse and be https. Comparing the announced version with the running one is
 * a separate step that works on the version text alone.
 */
#include "framework/updater/release_manifest.h"

#include "base/json_text.h"
#include "net/url.h"

namespace trevani::fw {
namespace {

// An absent member and a null one mean the same: out keeps its value and the call succeeds. A
// value of another type is an error, not an absence.
Status optional_text(const Json& object, const char* name, std::optional<std::string>& out) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string())
    return fail(std::string("the release manifest is malformed: `") + name + "` is not a string");
  out = found->get<std::string>();
  return {};
}

// Null counts as missing here, unlike in optional_text. The where text only serves the message, as
// in "platforms.linux-x86_64.`url` is missing or not a string".
Result<std::string> required_text(const Json& object, const std::string& where, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string())
    return fail("the release manifest is malformed: " + where + "`" + name +
                "` is missing or not a string");
  return found->get<std::string>();
}

Status read_package(const Json& manifest, std::string_view platform, ReleaseManifest& out) {
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object())
    return fail("the release manifest is malformed: `platforms` is missing or not an object");
  // Only the requested platform's entry is looked at, so a malformed entry for another one does
  // not fail the manifest.
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object())
    return fail("the release manifest has no package for " + std::string(platform));
  std::string where = "platforms." + std::string(platform) + ".";
  auto url = required_text(*entry, where, "url");
  if (!url) return fail(url.error());
  auto signature = required_text(*entry, where, "signature");
  if (!signature) return fail(signature.error());
  auto parsed = net::Url::parse(*url);
  if (!parsed) return fail("the release manifest names a package at an invalid address: " + *url);
  if (parsed->scheme() != "https")
    return fail("the release manifest names a package that is not on https: " + *url);
  // Keeps the parsed form, the one whose scheme was just checked, rather than the manifest's own
  // spelling.
  out.package_url = parsed->href();
  out.signature = *signature;
  return {};
}

}  // namespace

Result<ReleaseManifest> parse_release_manifest(std::string_view body, std::string_view platform) {
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value, tested
  // next.
  auto json = Json::parse(body.begin(), body.end(), nullptr, false);
  if (json.is_discarded()) return fail("the release manifest is not valid JSON");
  if (!json.is_object()) return fail("the release manifest is malformed: not a JSON object");
  ReleaseManifest manifest;
  auto version = required_text(json, "", "version");
  if (!version) return fail(version.error());
  manifest.version = *version;
  if (auto s = optional_text(json, "notes", manifest.notes); !s) return fail(s.error());
  if (auto s = optional_text(json, "pub_date", manifest.pub_date); !s) return fail(s.error());
  if (auto s = read_package(json, platform, manifest); !s) return fail(s.error());
  return manifest;
}

// One leading v is dropped, so "v2.1.0" is compared as 2.1.0. An equal version is not newer, and
// neither is one that differs only in build metadata.
Result<bool> is_newer_version(std::string_view announced, const Semver& current) {
  auto text = announced;
  if (text.starts_with('v')) text.remove_prefix(1);
  auto version = Semver::parse(text);
  if (!version)
    return fail("the release manifest announces an invalid version: " + std::string(announced));
  return *version > current;
}

}  // namespace trevani::fw
