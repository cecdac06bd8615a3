// The board's small platform services that the driver's hook handlers talk to: the SHA-256 hash, the TPM's state
// record, a reset request, the board's key check, the EFI-boot notifications, the legacy-region copier, the
// fixed-disk loader, an ATA device list with one drive, and the secure-boot default keys. Each logs what the driver
// asked of it.
#pragma once

#include <string_view>

#include "base/result.h"

namespace board {

class PlatformDevices {
 public:
  // reset: "" none requested, "cold" or "warm" asked for before the driver starts.
  static base::Result<void> Install(std::u16string_view reset);
  static void Uninstall();
  // dbDefault, KEKDefault and PKDefault: one signature list each, PK's and KEK's holding the board's own keys.
  static base::Result<void> WriteSecureBootDefaults();
};

}  // namespace board
