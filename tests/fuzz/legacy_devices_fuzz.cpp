// Any bytes as the device path of a legacy device and as a cached LegacyDevOrder: the device text reads only
// inside the path, and a group stored for saving lies inside the value and inside its output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/boot/legacy_device_text.h"
#include "engine/boot/legacy_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint16_t capabilities = static_cast<uint16_t>(data[0] | data[1] << 8);
  const size_t offset = data[2];
  const size_t device_count = data[3] % 8;
  const base::Bytes rest(data + 4, size - 4);
  (void)engine::ChooseDeviceText(rest, capabilities);
  (void)engine::BbsDeviceType(rest);

  std::vector<uint16_t> devices;
  for (size_t i = 0; i < device_count && 2 * i + 1 < rest.size(); ++i) {
    devices.push_back(static_cast<uint16_t>(rest[2 * i] | rest[2 * i + 1] << 8));
  }
  std::vector<uint8_t> stored(rest.size());
  std::vector<uint8_t> shown(rest.size());
  auto saved = engine::StoreBbsGroup(rest, offset, devices, 0xFFFF, stored, shown);
  if (saved && (saved->size > stored.size() || saved->newly_disabled.size() > devices.size())) std::abort();
  return 0;
}
