#include "boards/qemu/security_drives.h"

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/firmware.h"

namespace board {
namespace {

using protocols::HddPasswordType;
using protocols::HddSecurity;
namespace status_bit = protocols::hdd_status;

constexpr uint32_t kStoreAttributes = 0x3;  // non-volatile, boot-service access
constexpr uint32_t kWrongTriesToExpire = 5;
constexpr uint8_t kSataPortSubType = 0x12;
constexpr uint8_t kStorageDevice = 0x1F;
constexpr uint8_t kStorageFunction = 2;
constexpr uint16_t kSoleDevice = 0xFFFF;  // no port multiplier
const uefi::EfiStatus kDenied = base::kAccessDenied.raw();
const uefi::EfiStatus kUnsupportedRaw = base::kUnsupported.raw();

// What persists of a drive: its passwords, as the drive keeps them on its platters.
struct StoredDrive {
  uint8_t user[protocols::kHddPasswordBytes];
  uint8_t master[protocols::kHddPasswordBytes];
  uint8_t user_set;
};

#pragma pack(push, 1)
struct DrivePath {
  uint8_t acpi[12];
  uint8_t pci[6];
  uint8_t sata[10];
  uint8_t end[4];
};
#pragma pack(pop)

struct Drive {
  HddSecurity security;  // first: the interface's address is the drive's
  uefi::DiskInfo disk_info;
  DrivePath path;
  uefi::Handle handle = nullptr;
  size_t index = 0;
  bool unlocked = false;  // since this boot
  bool frozen = false;
  uint32_t wrong_tries = 0;
};

Drive drives[kMostSecurityDrives];
StoredDrive stored[kMostSecurityDrives];
DriveOptions options;
size_t installed = 0;

Drive& Of(HddSecurity* self) { return *reinterpret_cast<Drive*>(self); }

void Save() {
  uefi::Runtime().SetVariable(kDriveSecurityStoreName, &kDriveSecurityStoreGuid, kStoreAttributes,
                              sizeof(StoredDrive) * installed, stored);
}

void Load() {
  std::memset(stored, 0, sizeof stored);
  uint64_t size = sizeof stored;
  uint32_t attributes = 0;
  if (uefi::Runtime().GetVariable(kDriveSecurityStoreName, &kDriveSecurityStoreGuid, &attributes, &size, stored) != 0) {
    std::memset(stored, 0, sizeof stored);
  }
}

bool Same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, protocols::kHddPasswordBytes) == 0; }

uint16_t StatusOf(const Drive& drive) {
  const StoredDrive& record = stored[drive.index];
  uint16_t status = status_bit::kSupported;
  if (record.user_set != 0) status |= status_bit::kEnabled;
  if (record.user_set != 0 && !drive.unlocked) status |= status_bit::kLocked;
  if (drive.frozen) status |= status_bit::kFrozen;
  if (drive.wrong_tries >= kWrongTriesToExpire) status |= status_bit::kCountExpired;
  return status;
}

uefi::EfiStatus EFIAPI GetSecurityStatus(HddSecurity* self, uint16_t* status) {
  if (status == nullptr) return base::kInvalidParameter.raw();
  *status = StatusOf(Of(self));
  return 0;
}

uefi::EfiStatus EFIAPI SetPassword(HddSecurity* self, HddPasswordType type, const uint8_t* password, uint64_t) {
  Drive& drive = Of(self);
  if (password == nullptr || password[0] == 0) return base::kInvalidParameter.raw();
  if (options.refuse_set || drive.frozen || (StatusOf(drive) & status_bit::kLocked) != 0) {
    LogLine("board").Text("drive ").Decimal(drive.index).Text(": password refused");
    return kDenied;
  }
  StoredDrive& record = stored[drive.index];
  if (type == HddPasswordType::kMaster) {
    std::memcpy(record.master, password, sizeof record.master);
  } else {
    std::memcpy(record.user, password, sizeof record.user);
    record.user_set = 1;
    drive.unlocked = true;  // the drive stays open until it is powered off
  }
  Save();
  LogLine("board")
      .Text("drive ")
      .Decimal(drive.index)
      .Text(type == HddPasswordType::kMaster ? ": master" : ": user")
      .Text(" password set");
  return 0;
}

uefi::EfiStatus EFIAPI Unlock(HddSecurity* self, HddPasswordType type, const uint8_t* password) {
  Drive& drive = Of(self);
  if (password == nullptr) return base::kInvalidParameter.raw();
  const StoredDrive& record = stored[drive.index];
  if (drive.frozen || drive.wrong_tries >= kWrongTriesToExpire) return kDenied;
  const bool match = type == HddPasswordType::kMaster ? options.master_usable && Same(password, record.master)
                                                      : record.user_set != 0 && Same(password, record.user);
  if (!match) {
    ++drive.wrong_tries;
    LogLine("board").Text("drive ").Decimal(drive.index).Text(": wrong password, try ").Decimal(drive.wrong_tries);
    return kDenied;
  }
  drive.unlocked = true;
  LogLine("board")
      .Text("drive ")
      .Decimal(drive.index)
      .Text(type == HddPasswordType::kMaster ? ": unlocked by master" : ": unlocked by user");
  return 0;
}

uefi::EfiStatus EFIAPI DisablePassword(HddSecurity* self, HddPasswordType type, const uint8_t* password) {
  Drive& drive = Of(self);
  if (password == nullptr) return base::kInvalidParameter.raw();
  StoredDrive& record = stored[drive.index];
  if (options.refuse_set || drive.frozen || (StatusOf(drive) & status_bit::kLocked) != 0 || record.user_set == 0) {
    return kDenied;
  }
  const bool match = type == HddPasswordType::kMaster ? Same(password, record.master) : Same(password, record.user);
  if (!match) return kDenied;
  std::memset(record.user, 0, sizeof record.user);
  record.user_set = 0;
  Save();
  LogLine("board").Text("drive ").Decimal(drive.index).Text(": password disabled");
  return 0;
}

uefi::EfiStatus EFIAPI Freeze(HddSecurity* self) {
  Drive& drive = Of(self);
  if (!drive.frozen) LogLine("board").Text("drive ").Decimal(drive.index).Text(": frozen");
  drive.frozen = true;
  return 0;
}

uefi::EfiStatus EFIAPI GetPasswordFlags(HddSecurity*, uint32_t* flags) {
  if (flags == nullptr) return base::kInvalidParameter.raw();
  *flags = options.master_usable ? protocols::hdd_flags::kMasterUsable : 0;
  return 0;
}

uefi::EfiStatus EFIAPI WhichIde(uefi::DiskInfo* self, uint32_t* channel, uint32_t* device) {
  const Drive& drive =
      *reinterpret_cast<const Drive*>(reinterpret_cast<const uint8_t*>(self) - offsetof(Drive, disk_info));
  if (channel != nullptr) *channel = static_cast<uint32_t>(drive.index);
  if (device != nullptr) *device = 0;
  return 0;
}

uefi::EfiStatus EFIAPI NoData(uefi::DiskInfo*, void*, uint32_t*) { return kUnsupportedRaw; }
uefi::EfiStatus EFIAPI NoSense(uefi::DiskInfo*, void*, uint32_t*, uint8_t*) { return kUnsupportedRaw; }

void SetModel(Drive& drive) {
  char16_t name[protocols::kHddModelChars + 1] = {};
  const char16_t* models[] = {u"QUOR SATA SSD 512GB", u"QUOR SATA HDD 2TB", u"QUOR SATA SSD 1TB", u"QUOR SATA HDD 4TB"};
  const char16_t* model = models[drive.index % std::size(models)];
  size_t i = 0;
  for (; model[i] != 0 && i < protocols::kHddModelChars; ++i) name[i] = model[i];
  for (; i < protocols::kHddModelChars; ++i) name[i] = u' ';
  std::memcpy(drive.security.ModelName, name, sizeof drive.security.ModelName);
}

void BuildPath(Drive& drive) {
  const uint8_t acpi[12] = {uefi::device_path::kAcpi, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A};
  const uint8_t pci[6] = {uefi::device_path::kHardware, 1, 6, 0, kStorageFunction, kStorageDevice};
  const auto port = static_cast<uint16_t>(drive.index);
  const uint8_t sata[10] = {uefi::device_path::kMessaging,
                            kSataPortSubType,
                            10,
                            0,
                            static_cast<uint8_t>(port),
                            static_cast<uint8_t>(port >> 8),
                            static_cast<uint8_t>(kSoleDevice),
                            static_cast<uint8_t>(kSoleDevice >> 8),
                            0,
                            0};
  const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
  std::memcpy(drive.path.acpi, acpi, sizeof acpi);
  std::memcpy(drive.path.pci, pci, sizeof pci);
  std::memcpy(drive.path.sata, sata, sizeof sata);
  std::memcpy(drive.path.end, end, sizeof end);
}

bool TakeNumber(std::u16string_view& text, size_t& out) {
  size_t digits = 0;
  out = 0;
  while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') {
    out = out * 10 + (text[digits] - u'0');
    ++digits;
  }
  text.remove_prefix(digits);
  return digits != 0 && digits < 3;
}

}  // namespace

base::Result<DriveOptions> ParseDriveOptions(std::u16string_view text) {
  DriveOptions parsed;
  if (!TakeNumber(text, parsed.count) || parsed.count == 0 || parsed.count > kMostSecurityDrives) {
    return base::kInvalidParameter;
  }
  while (!text.empty()) {
    if (text.front() != u',') return base::kInvalidParameter;
    text.remove_prefix(1);
    const size_t end = text.find(u',');
    const std::u16string_view word = text.substr(0, end);
    if (word == u"master=off") {
      parsed.master_usable = false;
    } else if (word == u"refuse-set") {
      parsed.refuse_set = true;
    } else {
      return base::kInvalidParameter;
    }
    text.remove_prefix(word.size());
  }
  return parsed;
}

base::Result<void> SecurityDrives::PresetPasswords(std::u16string_view text, size_t count) {
  if (installed != 0) return base::kAlreadyStarted;
  if (count == 0 || count > kMostSecurityDrives) return base::kInvalidParameter;
  const size_t colon = text.find(u':');
  const std::u16string_view user = text.substr(0, colon);
  const std::u16string_view master =
      colon == std::u16string_view::npos ? std::u16string_view() : text.substr(colon + 1);
  if (user.empty() || user.size() > protocols::kHddPasswordChars || master.size() > protocols::kHddPasswordChars) {
    return base::kInvalidParameter;
  }
  auto put = [](std::u16string_view from, uint8_t* to) {
    for (size_t i = 0; i < from.size(); ++i) {
      const char16_t c = from[i];
      to[i] = static_cast<uint8_t>(c >= u'a' && c <= u'z' ? c - 0x20 : c);
    }
  };
  std::memset(stored, 0, sizeof stored);
  for (size_t i = 0; i < count; ++i) {
    put(user, stored[i].user);
    put(master, stored[i].master);
    stored[i].user_set = 1;
  }
  installed = count;  // the size that Save writes
  Save();
  installed = 0;
  std::memset(stored, 0, sizeof stored);
  return {};
}

base::Result<void> SecurityDrives::Install(const DriveOptions& wanted) {
  if (installed != 0) return base::kAlreadyStarted;
  if (wanted.count == 0 || wanted.count > kMostSecurityDrives) return base::kInvalidParameter;
  options = wanted;
  installed = wanted.count;
  Load();
  for (size_t i = 0; i < installed; ++i) {
    Drive& drive = drives[i];
    drive = Drive{};
    drive.index = i;
    drive.security = {GetSecurityStatus,
                      SetPassword,
                      Unlock,
                      DisablePassword,
                      Freeze,
                      nullptr,
                      GetPasswordFlags,
                      protocols::HddBus::kSata,
                      nullptr,
                      nullptr,
                      {}};
    drive.disk_info = {uefi::disk_info::kAhciInterface, NoData, NoData, NoSense, WhichIde};
    SetModel(drive);
    BuildPath(drive);
    const uefi::EfiStatus status = uefi::Boot().InstallMultipleProtocolInterfaces(
        &drive.handle, &uefi::DevicePathNode::kGuid, &drive.path, &HddSecurity::kGuid, &drive.security,
        &uefi::DiskInfo::kGuid, &drive.disk_info, &protocols::HddReady::kGuid, nullptr, nullptr);
    if (status != 0) {
      installed = i;
      Uninstall();
      return uefi::ToStatus(status);
    }
    LogLine("board").Text("drive ").Decimal(i).Text(StatusOf(drive) & status_bit::kLocked ? ": locked" : ": open");
  }
  return {};
}

void SecurityDrives::Uninstall() {
  for (size_t i = 0; i < installed; ++i) {
    Drive& drive = drives[i];
    if (drive.handle == nullptr) continue;
    uefi::Boot().UninstallMultipleProtocolInterfaces(drive.handle, &uefi::DevicePathNode::kGuid, &drive.path,
                                                     &HddSecurity::kGuid, &drive.security, &uefi::DiskInfo::kGuid,
                                                     &drive.disk_info, &protocols::HddReady::kGuid, nullptr, nullptr);
    drive.handle = nullptr;
  }
  installed = 0;
}

HddSecurity* SecurityDrives::Interface(size_t index) { return index < installed ? &drives[index].security : nullptr; }

}  // namespace board
