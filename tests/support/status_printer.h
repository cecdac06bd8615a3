// Lets GoogleTest print a base::Status by name ("EFI_NOT_FOUND") instead of as eight raw bytes.
#pragma once

#include <ostream>

#include "base/status.h"

namespace base {

void PrintTo(Status status, std::ostream* out);

}  // namespace base
