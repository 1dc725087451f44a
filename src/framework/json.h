#pragma once
#include "base/json_text.h"
