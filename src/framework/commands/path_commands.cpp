// The path facility: standard folders and path arithmetic, on text alone
// (nothing is looked up on disk).

#include <cstdlib>
#include <filesystem>

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"
#include "platform/paths.h"

namespace trevani::fw {
namespace {

namespace fs = std::filesystem;

// Stops at one character so that the root survives: "/a//" becomes "/a", "//" becomes "/", and an
// empty path stays empty.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The common last step of the commands that answer a whole path. lexically_normal can leave a
// trailing slash ("a/b/.." gives "a/"), so the slashes are stripped after it, giving "a". An empty
// path becomes ".".
std::string normal(const fs::path& path) {
  if (path.empty()) return ".";
  std::string text = without_trailing_slashes(path.lexically_normal().string());
  return text.empty() ? "." : text;
}

Result<Json> basename(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  auto ext = optional_string_arg(call.args(), "ext");
  if (!ext) return fail(ext.error());
  std::string name = fs::path(without_trailing_slashes(*path)).filename().string();
  if (name == "/") name.clear();
  // ext is compared as plain text, dot included: "b.txt" with ".txt" gives "b", with "txt" it
  // gives "b.". The strict size test keeps a name that is nothing but the suffix, so ".txt" stays
  // ".txt".
  if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext))
    name.resize(name.size() - (*ext)->size());
  return Json(name);
}

Result<Json> dirname(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  // Without the stripping, the parent of "/a/b/" would be "/a/b" instead of "/a". A bare name has
  // no parent and gives "."; the root gives itself.
  fs::path parent = fs::path(without_trailing_slashes(*path)).parent_path();
  return Json(parent.empty() ? std::string(".") : parent.string());
}

Result<Json> extname(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  std::string ext = fs::path(without_trailing_slashes(*path)).filename().extension().string();
  // extension() includes the dot, which is cut off here: "a.tar.gz" gives "gz". It is empty for a
  // name like ".profile", and substr(1) on an empty string would throw.
  return Json(ext.empty() ? ext : ext.substr(1));
}

Result<Json> is_absolute(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  return Json(fs::path(*path).is_absolute());
}

Result<Json> join(CommandCall& call) {
  auto paths = strings_arg(call.args(), "paths");
  if (!paths) return fail(paths.error());
  // Joining puts the parts one after the other, even an absolute one (as
  // resolve does not).
  std::string joined;
  // Empty parts are skipped so that they add no slash: ["", "a"] stays the relative "a". ["a",
  // "/b"] makes "a//b", which normal turns into "a/b"; no parts at all give ".".
  for (const auto& part : *paths) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return Json(normal(joined));
}

Result<Json> normalize(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  return Json(normal(*path));
}

Result<Json> resolve(CommandCall& call) {
  auto paths = strings_arg(call.args(), "paths");
  if (!paths) return fail(paths.error());
  auto cwd = platform::current_dir();
  if (!cwd) return fail(cwd.error());
  // Starts from the process's current folder, so the answer for no parts is that folder. From
  // "/w", ["a", "../b"] gives "/w/b" and ["x", "/y", "z"] gives "/y/z".
  fs::path resolved = *cwd;
  for (const auto& part : *paths) resolved /= part;  // an absolute part starts over
  return Json(normal(resolved));
}

// An unset, empty or relative value counts as not set, so the fallback is used; reading value[0]
// of an empty string finds only its terminator.
std::string env_dir(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : fallback;
}

// Folders come from the environment, the platform or the app, and a failure of the latter two is
// passed on. With HOME unset, "home" yields an empty string, which resolve_directory turns into an
// error.
Result<std::string> standard_dir(const AppHandle& app, const std::string& name) {
  const char* home_env = std::getenv("HOME");
  std::string home = home_env ? home_env : "";
  const std::string& identifier = app.context().settings.identifier;
  if (name == "home") return home;
  if (name == "temp") return env_dir("TMPDIR", "/tmp");
  if (name == "config") return env_dir("XDG_CONFIG_HOME", home + "/.config");
  if (name == "cache") return env_dir("XDG_CACHE_HOME", home + "/.cache");
  if (name == "data") return platform::user_data_dir();
  if (name == "app_config") return env_dir("XDG_CONFIG_HOME", home + "/.config") + "/" + identifier;
  if (name == "app_cache") return env_dir("XDG_CACHE_HOME", home + "/.cache") + "/" + identifier;
  if (name == "app_data") return app.app_data_dir();
  if (name == "app_log") {
    auto data = app.app_data_dir();
    // Checked first because the suffix can only be added to a real folder; the error goes to the
    // caller unchanged.
    if (!data) return data;
    return *data + "/logs";
  }
  if (name == "resource") return app.resource_dir();
  return fail("unknown directory " + json_string_literal(name) +
              "; known: home, temp, config, cache, data, app_config, app_cache, app_data, app_log, "
              "resource");
}

Result<Json> resolve_directory(CommandCall& call) {
  auto directory = string_arg(call.args(), "directory");
  if (!directory) return fail(directory.error());
  auto path = optional_string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  // An absolute path has to be refused here: the / operator of fs::path would drop the base folder
  // and keep only that path.
  if (*path && fs::path(**path).is_absolute())
    return fail("argument `path` must be a relative path");
  auto base = standard_dir(call.services.app, *directory);
  if (!base) return fail(base.error());
  if (base->empty()) return fail("the " + *directory + " folder is unknown here");
  // With the base "/home/u", the path "a/./b" gives "/home/u/a/b"; without a path the folder
  // itself is the answer.
  return Json(normal(*path ? fs::path(*base) / **path : fs::path(*base)));
}

}  // namespace

void add_path_commands(CommandTable& table) {
  table["plugin:path|basename"] = basename;
  table["plugin:path|dirname"] = dirname;
  table["plugin:path|extname"] = extname;
  table["plugin:path|is_absolute"] = is_absolute;
  table["plugin:path|join"] = join;
  table["plugin:path|normalize"] = normalize;
  table["plugin:path|resolve"] = resolve;
  table["plugin:path|resolve_directory"] = resolve_directory;
}

}  // namespace trevani::fw
