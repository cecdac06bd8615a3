/*
 * Builds a display description from the edid switch and publishes it on a graphics output, so that
 * a reader of the protocol finds the size asked for. Install parses the size, fills the static
 * block and only then installs the protocol that points at that block. The handle used is
 * remembered, and Uninstall acts on it alone.
 */
#include "boards/qemu/edid_device.h"

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/device_path.h"
#include "uefi/edid.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"

namespace board {
namespace {

uint8_t edid_block[kEdidSize] = {};
uefi::EdidDiscovered discovered = {kEdidSize, edid_block};
uefi::Handle installed_on = nullptr;

// "1280x1024" into its two numbers, each 1 to 4095 as the timing's 12 bits hold them.
bool ParseSize(std::u16string_view text, uint32_t& width, uint32_t& height) {
  uint32_t* field = &width;
  width = height = 0;
  for (char16_t c : text) {
    // Only the first x moves on to the height; a second one falls through to the digit test and
    // fails.
    if (c == u'x' && field == &width) {
      field = &height;
      continue;
    }
    if (c < u'0' || c > u'9') return false;
    *field = *field * 10 + static_cast<uint32_t>(c - u'0');
    // Checked after each digit, so the number never grows past 40959 before it is refused and
    // cannot overflow.
    if (*field > 0xFFF) return false;
  }
  return field == &height && width != 0 && height != 0;
}

}  // namespace

void BuildEdid(uint32_t width, uint32_t height, std::span<uint8_t, kEdidSize> edid) {
  constexpr uint8_t kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  for (uint8_t& byte : edid) byte = 0;
  for (size_t i = 0; i < sizeof kHeader; ++i) edid[i] = kHeader[i];
  edid[18] = 1;  // version 1.4
  edid[19] = 4;
  edid[20] = 0xA5;  // digital input, 8 bits a colour
  edid[24] = 0x06;  // RGB colour, the first detailed timing is the preferred (native) one
  uint8_t* timing = edid.data() + 54;
  timing[0] = 0x40;  // a pixel clock, in 10 kHz
  timing[1] = 0x1F;
  timing[2] = static_cast<uint8_t>(width);
  timing[3] = 0xA0;  // horizontal blanking, low byte
  // The upper four bits of each size go into the high half of a byte of their own: 1280 is 0x500,
  // so byte 2 is 0x00 and this one 0x50.
  timing[4] = static_cast<uint8_t>((width >> 8) << 4);
  timing[5] = static_cast<uint8_t>(height);
  timing[6] = 0x28;  // vertical blanking, low byte
  timing[7] = static_cast<uint8_t>((height >> 8) << 4);
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < kEdidSize; ++i) sum = static_cast<uint8_t>(sum + edid[i]);
  // Makes all bytes add up to 0 modulo 256, as EDID requires: a sum of 0x37 gives 0xC9, and a sum
  // of 0 gives 0x100, cut to 0. It must come last, since a later change to another byte would
  // upset the sum.
  edid[kEdidSize - 1] = static_cast<uint8_t>(0x100 - sum);
}

base::Result<void> EdidDevice::Install() {
  const std::optional<std::u16string_view> wanted = Switches::Find(u"edid");
  if (!wanted) return base::kNotStarted;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!ParseSize(*wanted, width, height)) return base::kInvalidParameter;
  BuildEdid(width, height, edid_block);
  const uefi::HandleBuffer outputs = TRY(uefi::LocateHandles<uefi::GraphicsOutput>());
  for (uefi::Handle handle : outputs.handles()) {
    if (!uefi::HandleProtocol<uefi::DevicePathNode>(handle).ok()) continue;
    uefi::Handle target = handle;
    TRY(base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(&target, &uefi::EdidDiscovered::kGuid,
                                                                         uefi::InterfaceType::kNative, &discovered))));
    installed_on = handle;
    LogLine("board").Text("edid ").Decimal(width).Text("x").Decimal(height);
    return {};
  }
  return base::kNotFound;
}

void EdidDevice::Uninstall() {
  if (installed_on == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(installed_on, &uefi::EdidDiscovered::kGuid, &discovered);
  installed_on = nullptr;
}

}  // namespace board
