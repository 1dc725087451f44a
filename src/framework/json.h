#pragma once
// The framework speaks JSON through the same type as the rest of the program.

#include "base/json_text.h"

namespace trevani::fw {
using trevani::Json;
}
