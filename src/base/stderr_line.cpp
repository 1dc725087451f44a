/*
 * Builds the prefixed line first, so one fwrite by length carries it, then flushes.
 */
#include "base/stderr_line.h"

#include <cstdio>
#include <string>

namespace trevani {

void write_stderr_line(std::string_view text) {
  std::string line = "trevani: ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace trevani
