// Prints the main window's resolved access table as JSON: the allowed
// commands with their grants, the denied commands, the command scopes and
// the global scopes, taken from the authority the application is built with.

#include <cstdio>

#include "config/capability.h"
#include "framework/acl/resolved_authority.h"
#include "framework/json.h"

int main() {
  auto authority = trevani::config::make_main_window_authority();
  const auto* resolved = dynamic_cast<const trevani::fw::ResolvedAuthority*>(authority.get());
  if (!resolved) {
    std::fprintf(stderr, "capability_table: the authority holds no resolved table\n");
    return 1;
  }
  std::string json = trevani::compact_json(trevani::fw::table_to_json(resolved->table()));
  std::printf("%s\n", json.c_str());
  return 0;
}
