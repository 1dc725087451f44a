#pragma once
// Stand-in command-line tools for one test: small sh scripts in a fresh
// temporary folder that becomes the whole PATH, each appending its name and
// arguments as one line to a shared call log. Only absolute paths and shell
// built-ins work inside them, and no real tool can be reached by name.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace trevani {

class StandInTools {
 public:
  StandInTools()
      : dir_(make_dir()), path_("PATH", dir_.string()), profile_("USERPROFILE", dir_.string()) {}
  ~StandInTools() { std::filesystem::remove_all(dir_); }
  StandInTools(const StandInTools&) = delete;
  StandInTools& operator=(const StandInTools&) = delete;

  /// Writes an executable script: it logs its call, then runs body.
  void add(const std::string& name, const std::string& body) {
    auto file = dir_ / name;
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"" << name << " $*\" >> '"
                        << log_path().string() << "'\n"
                        << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  /// Writes a data file beside the scripts and returns its path.
  std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
    auto file = dir_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  /// Every call so far, one "<tool> <args>" text each, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  /// The boot log the code under test wrote (USERPROFILE points here).
  std::string boot_log() const {
    std::ifstream in(dir_ / ".trevani/logs/boot.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  static std::filesystem::path make_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stand-in-XXXXXX").string();
    return mkdtemp(pattern.data());
  }
  std::filesystem::path log_path() const { return dir_ / "calls.log"; }

  std::filesystem::path dir_;
  ScopedEnv path_;
  ScopedEnv profile_;
};

}  // namespace trevani
