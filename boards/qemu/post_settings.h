// What the board sets for the POST screen before the driver loads: the item-control record whose byte 7 keeps the
// setup hint on the logo screen, the boot-screen setting when a switch names one, and the firmware version record.
//
// Switches: `hint=hidden` covers the setup hint; `quiet-boot=0|1|2` stores the boot-screen setting (text, logo,
// logo at the native mode); `face=qv|advanced` and `setup-bytes=OFFSET:HEX` change the stored Setup settings;
// `firmware-version=none` leaves the version record out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace board {

// `setup-bytes=OFFSET:HEX`: the bytes (two hex digits each) over the settings from byte OFFSET (decimal) on. False,
// with the settings perhaps partly written, when the value is malformed or runs past their end.
bool ApplySetupBytes(std::u16string_view value, std::span<uint8_t> setup);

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
