// Load options as the firmware stores them: Boot####, Driver#### and Key####. An operating system can write any of
// them, so every parser here checks sizes before it reads and touches no firmware, which lets it be fuzzed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace engine {

namespace load_option {
inline constexpr uint32_t kActive = 0x1;
inline constexpr uint32_t kHidden = 0x8;
}  // namespace load_option

// A device path list is sound when every node has at least its 4-byte header, none runs past the list, and an
// end-of-path node comes before the list ends. A node of length 0 would make a walk stand still.
base::Result<void> CheckDevicePath(base::Bytes path);

// The bytes of the path up to and including its first end-of-path node; the path must have passed CheckDevicePath.
size_t DevicePathSize(base::Bytes path);

// The parts of one stored load option; the views point into the record.
struct LoadOption {
  uint32_t attributes = 0;
  std::u16string_view description;
  base::Bytes path;
  base::Bytes optional_data;
};

// Attributes, file-path-list length, a terminated description, the list, then optional data to the end.
base::Result<LoadOption> ParseLoadOption(base::Bytes record);

// One hot key of a Key#### variable.
struct KeyOption {
  uint32_t key_data = 0;  // bits 8-13 the modifiers held, bits 30-31 the number of keys
  uint32_t boot_option_crc = 0;
  uint16_t boot_option = 0;
  uint16_t scan_code = 0;     // OR of the listed keys' scan codes
  uint16_t unicode_char = 0;  // OR of the listed keys' characters
};

namespace key_data {
inline constexpr uint32_t kShift = 0x100;
inline constexpr uint32_t kControl = 0x200;
inline constexpr uint32_t kAlt = 0x400;
inline constexpr uint32_t kLogo = 0x800;
inline constexpr uint32_t kMenu = 0x1000;
inline constexpr uint32_t kSysReq = 0x2000;
inline constexpr uint32_t kKeyCountShift = 30;
}  // namespace key_data

// The 10-byte header and as many 4-byte keys as the header counts.
base::Result<KeyOption> ParseKeyOption(base::Bytes record);

// The shift-state mask that a hot key must match: the valid bit plus both keys of each modifier held.
uint32_t HotKeyShiftMask(uint32_t key_data);

enum class OptionKind { kBoot, kDriver, kKey };

// The option number of a name made of the kind's word and four hex digits, letters in either case ("BOOT00a1" is
// boot option 0x00A1); nothing for any other name.
std::optional<uint16_t> OptionNumber(std::u16string_view name, OptionKind kind);

// "Boot%04X", "Driver%04X" or "Key%04X" into `out`, terminated; returns its characters.
size_t OptionName(OptionKind kind, uint16_t number, std::span<char16_t, 11> out);

}  // namespace engine
