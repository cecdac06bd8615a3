// What the boot target does once it has logged its start, as the `target` switch chose: the launcher keeps the
// choice in a volatile variable for the boot target to read.
#pragma once

#include <string_view>

#include "uefi/guid.h"

namespace board {

enum class TargetAction { kHalt, kReset, kReturn };

inline constexpr uefi::Guid kBoardVariableGuidForTarget = uefi::MakeGuid("5C1E7F94-0D2B-4A68-9E3F-71B24A6C8D05");

// "halt", "reset" or "return"; anything else halts.
TargetAction ParseTargetAction(std::u16string_view value);
void WriteTargetAction(TargetAction action);
TargetAction ReadTargetAction();

}  // namespace board
