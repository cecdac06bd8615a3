// The names that the formatter's %r directive prints for status values.
#pragma once

#include <cstdint>

#include "base/status.h"

namespace engine {

// The name of a status, or null for a value without one (an error code of 0, the codes past the UEFI list and any
// value outside the ranges below). The ranges are told apart by the top three bits; the code is the rest.
//   000: 0 success, 1-4 the warnings     100: errors 1-28, and 29 and 30 as undefined
//   101: 0-2 the interrupt and unload codes     110: 1-2 the database end and beginning of file
const char* StatusToText(base::Status status);

}  // namespace engine
