// The board's PointerDeviceProtocol over the emulator's USB tablet: the tablet's absolute reports arrive by an
// interrupt transfer that the USB stack polls, and the device answers in screen pixels inside its bounds, with
// the button codes of the protocol. A turn of the wheel is reported once, as an up or down event.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"

namespace board {

// One report of the tablet: buttons (bit 0 left, 1 right, 2 middle), absolute axes 0 to kTabletRange, and the
// wheel's relative turn (positive away from the user).
struct TabletReport {
  static constexpr int32_t kTabletRange = 0x7FFF;
  uint8_t buttons = 0;
  int32_t x = 0;
  int32_t y = 0;
  int8_t wheel = 0;
};
// Reports are at least five bytes; the wheel's byte may be absent.
base::Result<TabletReport> ParseTabletReport(base::Bytes report);

// The pointer as the protocol reports it, from the last report and the bounds.
struct PointerReading {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t code = 0;
};
struct PointerBounds {
  int32_t x = 0, y = 0, width = 1024, height = 768;
};
PointerReading ReadPointer(const TabletReport& report, const PointerBounds& bounds, int32_t& pending_wheel);

class UsbTabletDevice {
 public:
  // Finds the tablet among the USB interfaces, starts polling it and installs the protocol on a handle of its own.
  static base::Result<void> Install();
  static void Uninstall();
  // Called at the end of every pass of the GUI's main loop (the protocol's end-of-pass member).
  static void SetEndOfPass(void (*hook)());
};

}  // namespace board
