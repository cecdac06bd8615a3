#pragma once

#include "engine/hooks/hook_table.h"

namespace driver {

// The hook table that this firmware build places.
const engine::HookTable& BuildHookTable();

}  // namespace driver
