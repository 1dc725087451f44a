#pragma once
// The program's lines on standard error.

#include <string_view>

namespace trevani {

/// Writes "trevani: ", the text and "\n" as one write of the whole line, so
/// a NUL or any other byte in the text goes out as it is. A missing or
/// closed standard error is no error.
void write_stderr_line(std::string_view text);

}  // namespace trevani
