// The board's boot target: a small UEFI application that a boot option starts in place of an operating system. It
// logs which option started it, what load options it was given and the boot-logo ACPI table it finds, then does
// what the board's `target` switch asked for: halt (the default), reset, or return a load error so that the next
// option is tried.
#include <string_view>

#include "boards/qemu/boot_logo_check.h"
#include "boards/qemu/boot_target_action.h"
#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/loaded_image.h"

namespace board {
namespace {

void LogBootCurrent() {
  uint16_t current = 0;
  uint64_t size = sizeof current;
  LogLine line("target");
  if (uefi::Runtime().GetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, nullptr, &size, &current) != 0 ||
      size != sizeof current) {
    line.Text("started without BootCurrent");
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char digits[4] = {kHex[(current >> 12) & 0xF], kHex[(current >> 8) & 0xF], kHex[(current >> 4) & 0xF],
                          kHex[current & 0xF]};
  line.Text("started as Boot").Text(std::string_view(digits, sizeof digits));
}

void LogLoadOptions(uefi::Handle image) {
  base::Result<uefi::LoadedImage*> loaded = uefi::HandleProtocol<uefi::LoadedImage>(image);
  LogLine line("target");
  if (!loaded.ok()) {
    line.Text("no loaded image");
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>((*loaded)->LoadOptions);
  const uint32_t size = bytes != nullptr ? (*loaded)->LoadOptionsSize : 0;
  line.Text("load options of ").Decimal(size).Text(" bytes:");
  constexpr uint32_t kShown = 32;
  for (uint32_t i = 0; i < size && i < kShown; ++i) line.Text(" ").Hex(bytes[i]);
}

}  // namespace
}  // namespace board

base::Status ApplicationEntry(uefi::Handle image, uefi::SystemTable*) {
  board::LogBootCurrent();
  board::LogLoadOptions(image);
  board::LogBootLogoTable();
  const board::TargetAction action = board::ReadTargetAction();
  switch (action) {
    case board::TargetAction::kReturn:
      board::LogLine("target").Text("returning");
      return base::kLoadError;
    case board::TargetAction::kReset:
      board::LogLine("target").Text("resetting");
      uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
      return base::kSuccess;
    case board::TargetAction::kHalt:
      break;
  }
  board::LogLine("target").Text("halted");
  for (;;) uefi::Boot().Stall(1'000'000);
}
