// The setup page of drive security: the IDESecDev record of the drive it shows, and the callbacks of its password
// questions.
#include <array>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/support/variable_read.h"
#include "engine/variables/variable_cache.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using protocols::HddPasswordType;
namespace record = protocols::hdd_record;

constexpr uint32_t kBootServiceAccess = 0x2;
constexpr uefi::Guid kBoardItemControlGuid = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
constexpr size_t kBoardItemControlSize = 29;
constexpr size_t kMasterRowByte = 21;

void PutWord(uint8_t* at, size_t offset, bool value) {
  at[offset] = value ? 1 : 0;
  at[offset + 1] = 0;
}

uint16_t Word(const uint8_t* at, size_t offset) { return static_cast<uint16_t>(at[offset] | (at[offset + 1] << 8)); }

// The engine's cached record of the drive page, when it holds one of full size.
uint8_t* CachedRecord(Engine& engine) {
  VariableCache* current = engine.variables().current();
  if (current == nullptr || current->size() <= var_index::kDriveSecurity) return nullptr;
  base::Buffer& data = (*current)[var_index::kDriveSecurity].data;
  return data.size() >= protocols::kHddSecurityRecordSize ? data.data() : nullptr;
}

}  // namespace

void LoadHddSecurityStatus(Engine& engine, uint8_t* out, size_t index) {
  engine.hdd().current_index = static_cast<uint32_t>(index);
  HddDriveEntry* drive = GetHddDrive(engine, index);
  if (drive == nullptr) return;
  uint16_t status = 0;
  (void)drive->security->GetSecurityStatus(drive->security, &status);
  PutWord(out, record::kSupported, (status & protocols::hdd_status::kSupported) != 0);
  PutWord(out, record::kEnabled, (status & protocols::hdd_status::kEnabled) != 0);
  PutWord(out, record::kLocked, (status & protocols::hdd_status::kLocked) != 0);
  PutWord(out, record::kFrozen, (status & protocols::hdd_status::kFrozen) != 0);
  uint32_t flags = 0;
  if (drive->security->GetPasswordFlags == nullptr || drive->security->GetPasswordFlags(drive->security, &flags) != 0) {
    return;
  }
  const bool master = (flags & protocols::hdd_flags::kMasterUsable) != 0;
  const bool record_bit = (flags & protocols::hdd_flags::kSetupRecordBit) != 0;
  PutWord(out, record::kMasterUsable, master);
  PutWord(out, record::kRecordBit, record_bit);
  PutWord(out, record::kNeedsPassword,
          (status & protocols::hdd_status::kLocked) != 0 || drive->unlocked_with_master || !record_bit);
  base::Result<VariableData> control = ReadVariableAlloc(u"SIBoardItemControl", kBoardItemControlGuid);
  if (control.ok() && control->size >= kBoardItemControlSize && control->bytes[kMasterRowByte] == 1) {
    PutWord(out, record::kMasterShown, master);
  }
}

void RefreshHddSecurityPage(Engine& engine) {
  uint8_t* cached = CachedRecord(engine);
  if (cached == nullptr) return;
  std::array<uint8_t, protocols::kHddSecurityRecordSize> copy{};
  std::memcpy(copy.data(), cached, copy.size());
  LoadHddSecurityStatus(engine, copy.data(), engine.hdd().current_index);
  (void)engine.variables().AccessCachedValue(Access::kWrite, *engine.variables().current(), var_index::kDriveSecurity,
                                             0, static_cast<uint32_t>(copy.size()), copy.data());
}

uefi::StringId UpdateHddSecurityVariable(Engine& engine, size_t index) {
  HddDriveEntry* drive = GetHddDrive(engine, index);
  if (drive == nullptr) return 0;
  std::array<uint8_t, protocols::kHddSecurityRecordSize> stored{};
  uint64_t size = stored.size();
  uint32_t attributes = 0;
  (void)uefi::Runtime().GetVariable(protocols::kHddSecurityRecordName, &protocols::kHddSecurityRecordGuid, &attributes,
                                    &size, stored.data());
  LoadHddSecurityStatus(engine, stored.data(), index);
  uefi::Runtime().SetVariable(protocols::kHddSecurityRecordName, &protocols::kHddSecurityRecordGuid, kBootServiceAccess,
                              stored.size(), stored.data());
  return drive->label;
}

base::Status HddPasswordCallback(Engine& engine, uint32_t storage_offset, const char16_t* text, bool send) {
  const uint8_t* cached = CachedRecord(engine);
  if (cached == nullptr) return base::kNotFound;
  if (Word(cached, record::kEnabled) == 0) return base::kUnsupported;
  const bool user = storage_offset == record::kUserPassword;
  if (!user && Word(cached, record::kMasterUsable) == 0) return base::kUnsupported;
  if (!send) return base::kSuccess;
  HddDriveEntry* drive = GetHddDrive(engine, engine.hdd().current_index);
  if (drive == nullptr) return base::kUnsupported;
  const base::Status unlocked = UnlockHddDrive(text, *drive, user ? HddPasswordType::kUser : HddPasswordType::kMaster);
  return unlocked.ok() ? base::kSuccess : base::kUnsupported;
}

base::Status HddPasswordChangeCallback(Engine& engine, uint32_t variable_index, uint32_t storage_offset,
                                       const char16_t* text) {
  if (variable_index != var_index::kDriveSecurity) return base::kUnsupported;
  const HddPasswordType type =
      storage_offset == record::kUserPassword ? HddPasswordType::kUser : HddPasswordType::kMaster;
  // A drive that refused keeps its old password, and the caller must say so.
  if (!SetHddPassword(engine, engine.hdd().current_index, text, type)) return base::kDeviceError;
  return base::kSuccess;
}

}  // namespace engine
