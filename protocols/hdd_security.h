// The drive-security contract between the driver and a board's storage code. The board publishes one
// HddSecurityProtocol per drive with ATA security; the driver asks for the passwords of locked drives at POST,
// lets setup set and clear them, and freezes every drive's security before an operating system boots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// A password as the drive takes it: ASCII, NUL-padded.
inline constexpr size_t kHddPasswordBytes = 33;
inline constexpr size_t kHddPasswordChars = 32;
inline constexpr size_t kHddModelChars = 40;

// Bits of the security status word, laid out as ATA IDENTIFY word 128.
namespace hdd_status {
inline constexpr uint16_t kSupported = 0x01;
inline constexpr uint16_t kEnabled = 0x02;
inline constexpr uint16_t kLocked = 0x04;
inline constexpr uint16_t kFrozen = 0x08;
inline constexpr uint16_t kCountExpired = 0x10;
}  // namespace hdd_status

// Bits of the password flags.
namespace hdd_flags {
inline constexpr uint32_t kMasterUsable = 1u << 16;
inline constexpr uint32_t kSetupRecordBit = 1u << 17;  // copied into the setup page's record
}  // namespace hdd_flags

enum class HddPasswordType : uint32_t { kUser = 0, kMaster = 1 };

// How the drive is attached. A drive on a SATA port (kSata) also carries Disk Info, whose WhichIde channel is its
// port; a drive of kNamed is labelled with its model name alone.
enum class HddBus : uint32_t { kIde = 0, kSata = 1, kNamed = 2 };

struct HddSecurity {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("F4F63529-281E-4040-A313-C1D6766384BE");

  uefi::EfiStatus(EFIAPI* GetSecurityStatus)(HddSecurity* self, uint16_t* status);
  // reserved is 0.
  uefi::EfiStatus(EFIAPI* SetPassword)(HddSecurity* self, HddPasswordType type, const uint8_t* password,
                                       uint64_t reserved);
  uefi::EfiStatus(EFIAPI* Unlock)(HddSecurity* self, HddPasswordType type, const uint8_t* password);
  // Takes the password that last unlocked the drive (or the one just set).
  uefi::EfiStatus(EFIAPI* DisablePassword)(HddSecurity* self, HddPasswordType type, const uint8_t* password);
  uefi::EfiStatus(EFIAPI* Freeze)(HddSecurity* self);
  void* Reserved;  // a member the driver never calls
  uefi::EfiStatus(EFIAPI* GetPasswordFlags)(HddSecurity* self, uint32_t* flags);
  HddBus Bus;
  // The driver fills these with the addresses of its drive count and drive table when it first opens the
  // interface; the board only keeps them.
  const uint16_t* DriveCount;
  const void* DriveTable;
  char16_t ModelName[kHddModelChars];  // blank-padded, not terminated
};
static_assert(offsetof(HddSecurity, GetPasswordFlags) == 48);
static_assert(offsetof(HddSecurity, Bus) == 56);
static_assert(offsetof(HddSecurity, DriveCount) == 64);
static_assert(offsetof(HddSecurity, ModelName) == 80);

// Installed (without an interface) on a handle when its drives are ready to be asked about.
struct HddReady {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("AD77AE29-4C20-4FDD-8504-8176619B676A");
};

// Put by the driver on each handle whose drives it has dealt with, and on a handle of its own once a round of
// unlocking is done (reinstalled for every later round, so that its watchers run again).
struct HddProcessedMarker {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("1FD29BE6-70D0-42A4-A6E7-E5D10E6AC376");
};
struct HddUnlockDone {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("6DE538E4-E391-4881-806C-C8F966FBEE35");
};

namespace hdd_signal {
inline constexpr uefi::Guid kPromptStart = uefi::MakeGuid("8E8D584A-6E32-44BF-B96E-1D2707C4EB5C");
inline constexpr uefi::Guid kPromptEnd = uefi::MakeGuid("E22AF903-FD6F-4D22-94CE-F849C614C345");
}  // namespace hdd_signal

// The setup page's record of one drive.
inline constexpr uefi::Guid kHddSecurityRecordGuid = uefi::MakeGuid("3DD0DE67-02D7-4129-914A-9F377CC34B0D");
inline constexpr char16_t kHddSecurityRecordName[] = u"IDESecDev";
inline constexpr size_t kHddSecurityRecordSize = 146;
namespace hdd_record {
inline constexpr size_t kDriveCount = 0;
inline constexpr size_t kSupported = 2;
inline constexpr size_t kEnabled = 4;
inline constexpr size_t kLocked = 6;
inline constexpr size_t kFrozen = 8;
inline constexpr size_t kRecordBit = 10;
inline constexpr size_t kMasterUsable = 12;
inline constexpr size_t kNeedsPassword = 14;
inline constexpr size_t kMasterShown = 16;
inline constexpr size_t kUserPassword = 18;
inline constexpr size_t kMasterPassword = 18 + 64;
}  // namespace hdd_record

}  // namespace protocols
