// Drive security: the drives whose security the board publishes, their passwords asked for at POST, the setup
// page's record of one drive with the callbacks that unlock, set and clear its passwords, and the freeze before an
// operating system boots, after which nothing unlocks or asks again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/array.h"
#include "base/result.h"
#include "protocols/hdd_security.h"
#include "uefi/hii.h"
#include "uefi/types.h"

namespace engine {

class Engine;

// Tries at POST: three with the user password, five in all with the master password.
inline constexpr uint32_t kHddUserTries = 3;
inline constexpr uint32_t kHddAllTries = 5;
// Reported when a drive stays locked after its prompt.
inline constexpr uint32_t kHddLockedCode = 0x03051004;

// A drive password in the drive's form, wiped when it goes.
struct HddPassword {
  std::array<uint8_t, protocols::kHddPasswordBytes> bytes{};
  HddPassword() = default;
  HddPassword(const HddPassword& other) = default;
  HddPassword& operator=(const HddPassword& other) = default;
  ~HddPassword() { Wipe(); }
  void Wipe() {
    volatile uint8_t* wipe = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) wipe[i] = 0;
  }
};

// The password typed (UCS-2, letters a-z upper-cased) as the drive takes it: the low bytes of at most 32 characters,
// NUL-terminated.
HddPassword ToDrivePassword(const char16_t* typed);

struct HddDriveEntry {
  protocols::HddSecurity* security = nullptr;
  uefi::HiiHandle strings = nullptr;
  uefi::StringId model_name = 0;
  uefi::StringId label = 0;  // the title of its prompt and its name on the setup page
  bool locked = false;       // locked when the table was built, until an unlock succeeds
  bool unlocked_with_master = false;
  bool prompted = false;
  HddPassword last_unlock;  // what last unlocked the drive; a disable needs it
  uefi::Handle handle = nullptr;
};

// What the engine keeps of the drives for the life of the driver.
struct HddSecurityState {
  base::Array<HddDriveEntry> drives;
  uint16_t count = 0;                 // the interfaces point at this and at drives' entries
  base::Array<uefi::Handle> handles;  // the handles the table was built from
  uint32_t current_index = 0;         // the drive the setup page shows
  bool frozen = false;
  bool first_run = true;
  uefi::Event ready_event = nullptr;
  void* ready_registration = nullptr;
};

// Hook 0xFFFF0002: watches for drives becoming ready and runs the first round at once.
uint64_t RegisterHddUnlock(Engine& engine, uint64_t unused_a, uint64_t unused_b);
// Closes the watch (the engine going away).
void StopHddUnlock(Engine& engine);

// One round: the record exists, the table is built, locked drives are asked for, drives are connected and marked.
void OnHddSecurityReady(Engine& engine);

size_t BuildHddDriveList(Engine& engine);
// The entry, building the table first when it is empty; null past the end.
HddDriveEntry* GetHddDrive(Engine& engine, size_t index);

// kAccessDenied when the drive refuses.
base::Status UnlockHddDrive(const char16_t* password, HddDriveEntry& drive, protocols::HddPasswordType type);
// Sets a password, or disables it with an empty one; false when there is no such drive, it is locked or it refused.
bool SetHddPassword(Engine& engine, size_t index, const char16_t* password, protocols::HddPasswordType type);

// Fills bytes 2-16 of an IDESecDev record (at least kHddSecurityRecordSize bytes) from drive `index`.
void LoadHddSecurityStatus(Engine& engine, uint8_t* record, size_t index);
void RefreshHddSecurityPage(Engine& engine);
// The drive's label string id, 0 without such a drive.
uefi::StringId UpdateHddSecurityVariable(Engine& engine, size_t index);

// A typed current password of the setup page's password questions (storage offset 18 the user's, any other the
// master's); with send the text goes to the drive. kNotFound without a cached record, kUnsupported when the drive
// has no password set, the master password is not usable or the drive refused.
base::Status HddPasswordCallback(Engine& engine, uint32_t storage_offset, const char16_t* text, bool send);
// The new password of a question of the drive record; kUnsupported for questions of other variables, kDeviceError
// when the drive refused it.
base::Status HddPasswordChangeCallback(Engine& engine, uint32_t variable_index, uint32_t storage_offset,
                                       const char16_t* text);

// Freezes every drive's security, once; success when some drive took it now or before.
base::Status FreezeHddSecurity(Engine& engine);

}  // namespace engine
