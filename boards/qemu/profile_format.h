// The board's user profile files (*.CMO): the settings variables of this board as the setup holds them, with the
// platform, processor family and settings layout they were saved on, and a CRC-32 over the whole file. The setup
// only moves these bytes; this board writes and judges them (profile_serializer.cpp).
//
//   0   "QUORPROF"
//   8   u16 format version (1)
//   10  u16 control version: the layout of the settings variables
//   12  char[16] platform: the board's model name, zero-padded
//   28  u32 processor family: CPUID 0x80000001 EAX, family and extended family bits
//   32  u16 count, then per variable: GUID, u8 name length in characters (1 to 64), the name in UTF-16LE, u32 size,
//       the bytes
//   end u32 CRC-32 (IEEE 802.3) of everything before it
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace board {

inline constexpr size_t kProfilePlatformSize = 16;
inline constexpr size_t kProfileMostName = 64;

struct ProfileIdentity {
  std::string_view platform;
  uint32_t cpu_family = 0;
  uint16_t control_version = 0;
};

struct ProfileVariable {
  uefi::Guid guid{};
  std::u16string name;
  base::Bytes data;
};

// Why a profile file was refused; kAccepted when it may be loaded.
enum class ProfileVerdict : uint8_t { kAccepted, kDamaged, kOtherPlatform, kOtherCpuFamily, kOtherControlVersion };

struct ProfileContents {
  ProfileVerdict verdict = ProfileVerdict::kDamaged;
  // When accepted: the variables, whose bytes point into the file.
  std::vector<ProfileVariable> variables;
};

// The processor family bits of CPUID 0x80000001 EAX.
inline constexpr uint32_t ProfileCpuFamily(uint32_t signature) { return signature & 0x0FF00F00; }

// A file as read from a drive, judged in this order: damaged (anything that does not parse or whose CRC differs),
// another platform, another processor family, another control version.
ProfileContents ParseProfile(base::Bytes file, const ProfileIdentity& identity);

// The file for these variables; kInvalidParameter for a name that is empty or longer than kProfileMostName, or a
// platform longer than kProfilePlatformSize.
base::Result<base::Buffer> BuildProfile(const ProfileIdentity& identity, std::span<const ProfileVariable> variables);

uint32_t ProfileCrc32(base::Bytes bytes);

}  // namespace board
