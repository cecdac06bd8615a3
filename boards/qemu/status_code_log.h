// Records every status code reported through the platform's Status Code protocol in the debug log. Debug codes
// that carry a string become "debug" lines with that string; all others become "status" lines.
#pragma once

#include "base/result.h"

namespace board {

class StatusCodeLog {
 public:
  // EFI_NOT_FOUND when the platform has no status code router to listen to.
  static base::Result<void> Start();
  // Stops listening; the handler must be gone before this image is. Boot services ending stops it too.
  static void Stop();
};

}  // namespace board
