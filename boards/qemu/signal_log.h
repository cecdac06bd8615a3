// Records the driver's signals in the debug log. A signal is a protocol with no interface that the driver installs
// and at once uninstalls under a GUID; a protocol notification sees each install.
#pragma once

#include "base/result.h"

namespace board {

class SignalLog {
 public:
  static base::Result<void> Start();
  static void Stop();
};

}  // namespace board
