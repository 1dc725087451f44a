#pragma once
// Reading a whole file in a test.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace trevani::test {

/// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace trevani::test
