// What the board sets for the POST screen before the driver loads: the item-control record whose byte 7 keeps the
// setup hint on the logo screen, the boot-screen setting when a switch names one, and the firmware version record.
//
// Switches: `hint=hidden` covers the setup hint; `quiet-boot=0|1|2` stores the boot-screen setting (text, logo,
// logo at the native mode); `firmware-version=none` leaves the version record out.
#pragma once

#include "base/result.h"

namespace board {

// Writes SIBoardItemControl and, when asked, the boot-screen byte of QelZebSetup.
void ApplyPostSettings();

// The driver draws the boot logo and publishes its table: the platform is told that its own logo is gone, so that
// it takes its table out at the next ready-to-boot and an operating system finds only the driver's.
void GiveUpPlatformBootLogoTable();

class FirmwareVersionDevice {
 public:
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
