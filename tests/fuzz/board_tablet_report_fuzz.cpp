// Any bytes as a report of the USB tablet: a parsed report stays inside the tablet's range, and its reading inside
// the bounds.
#include <cstddef>
#include <cstdint>

#include "boards/qemu/usb_tablet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto report = board::ParseTabletReport(base::Bytes(data, size));
  if (!report) return 0;
  if (report->x < 0 || report->x > board::TabletReport::kTabletRange || report->y < 0 ||
      report->y > board::TabletReport::kTabletRange) {
    __builtin_trap();
  }
  int32_t wheel = 0;
  wheel += report->wheel;
  const board::PointerBounds bounds = {0, 0, 1024, 768};
  const board::PointerReading reading = board::ReadPointer(*report, bounds, wheel);
  if (reading.x < 0 || reading.x >= bounds.width || reading.y < 0 || reading.y >= bounds.height) __builtin_trap();
  return 0;
}
