// Unicode Collation 2 as the platform offers it, for English: case folding of ASCII and Latin-1 letters.
#pragma once

#include "uefi/unicode_collation.h"

namespace fake {

uefi::UnicodeCollation2* Collation();

}  // namespace fake
