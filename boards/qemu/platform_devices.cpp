#include "boards/qemu/platform_devices.h"

#include <bearssl_hash.h>

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "protocols/board_platform.h"
#include "uefi/firmware.h"
#include "uefi/hash.h"

namespace board {
namespace {

using protocols::AtaDeviceListProtocol;
using protocols::AtaDeviceRecord;
using protocols::BoardKeyProtocol;
using protocols::EfiBootNotifyProtocol;
using protocols::FixedDiskLoaderProtocol;
using protocols::FixedDiskLoaderRecord;
using protocols::LegacyRegionCopy;
using protocols::LegacyRegionCopyProtocol;
using protocols::ResetRequestProtocol;
using protocols::TpmInfoProtocol;

constexpr uint32_t kDefaultsAttributes = 0x6;  // boot-service and runtime access
constexpr size_t kLegacyRegionSize = 4096;
constexpr size_t kSha256Size = 32;

uefi::EfiStatus EFIAPI HashSize(const uefi::Hash*, const uefi::Guid* algorithm, uint64_t* size) {
  if (algorithm == nullptr || size == nullptr || !(*algorithm == uefi::hash::kSha256)) {
    return base::kUnsupported.raw();
  }
  *size = kSha256Size;
  return 0;
}

uefi::EfiStatus EFIAPI HashCompute(const uefi::Hash*, const uefi::Guid* algorithm, uint8_t extend,
                                   const uint8_t* message, uint64_t size, uint8_t** digest) {
  if (algorithm == nullptr || !(*algorithm == uefi::hash::kSha256) || extend != 0) return base::kUnsupported.raw();
  if (digest == nullptr || *digest == nullptr || (message == nullptr && size != 0)) {
    return base::kInvalidParameter.raw();
  }
  br_sha256_context context;
  br_sha256_init(&context);
  br_sha256_update(&context, message, size);
  br_sha256_out(&context, *digest);
  return 0;
}

uint64_t EFIAPI NoKeyService(BoardKeyProtocol*, uint64_t) { return 0; }
uint64_t EFIAPI CheckKeys(BoardKeyProtocol*, uint64_t argument) {
  LogLine("board").Text("board keys checked with ").Decimal(argument);
  return 0;
}

uint64_t EFIAPI BeforeBoot() {
  LogLine("board").Text("efi boot notify: before");
  return 0;
}
uint64_t EFIAPI AfterBoot() {
  LogLine("board").Text("efi boot notify: returned");
  return 0;
}

// The copies go into a block of boot-services memory that stands in for the legacy region.
uint8_t* legacy_region = nullptr;
size_t legacy_used = 0;

uefi::EfiStatus EFIAPI NoLegacyService() { return base::kUnsupported.raw(); }
uefi::EfiStatus EFIAPI LegacyCopy(const void* data, uint64_t alignment, uint64_t length, LegacyRegionCopy* copy) {
  if (data == nullptr || copy == nullptr || alignment == 0 || legacy_region == nullptr) {
    return base::kInvalidParameter.raw();
  }
  const size_t at = (legacy_used + alignment - 1) / alignment * alignment;
  if (at > kLegacyRegionSize || length > kLegacyRegionSize - at) return base::kOutOfResources.raw();
  std::memcpy(legacy_region + at, data, length);
  legacy_used = at + length;
  copy->address = reinterpret_cast<uintptr_t>(legacy_region + at);
  copy->length = length;
  LogLine("board").Text("legacy region: copied ").Decimal(length).Text(" bytes at offset ").Decimal(at);
  return 0;
}

uefi::EfiStatus EFIAPI NoLoaderService() { return base::kUnsupported.raw(); }
uefi::EfiStatus EFIAPI PrepareLoader() {
  LogLine("board").Text("fixed-disk loader: prepared");
  return 0;
}
uint8_t EFIAPI LoaderWanted() { return 0; }
uefi::EfiStatus EFIAPI LoaderRecord(FixedDiskLoaderRecord* record) {
  if (record == nullptr) return base::kInvalidParameter.raw();
  *record = FixedDiskLoaderRecord{0, u"Quor"};  // the board keeps no loader of its own on a fixed disk
  return 0;
}

// One drive whose security is enabled and open and that preserves its settings.
struct AtaDevices {
  AtaDeviceListProtocol protocol;
  AtaDeviceRecord drive;
};
AtaDevices ata{};

void PutIdentifyWord(AtaDeviceRecord& record, size_t word, uint16_t value) {
  record.bytes[AtaDeviceRecord::kIdentifyOffset + 2 * word] = static_cast<uint8_t>(value);
  record.bytes[AtaDeviceRecord::kIdentifyOffset + 2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

uefi::EfiStatus EFIAPI AtaCommand(AtaDeviceRecord* device, uint8_t* command) {
  if (device == nullptr || command == nullptr) return base::kInvalidParameter.raw();
  LogLine("board")
      .Text("ata command ")
      .Hex(command[23])
      .Text(" features ")
      .Hex(command[12])
      .Text(" count ")
      .Decimal(command[14] | (command[15] << 8));
  return 0;
}

TpmInfoProtocol tpm = {{0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0x15, 0, 0, 0}};
ResetRequestProtocol reset_request = {0, 0};
uefi::Hash hash = {HashSize, HashCompute};
BoardKeyProtocol keys = {NoKeyService, CheckKeys};
EfiBootNotifyProtocol boot_notify = {BeforeBoot, AfterBoot};
LegacyRegionCopyProtocol legacy = {NoLegacyService, LegacyCopy};
FixedDiskLoaderProtocol loader = {NoLoaderService, PrepareLoader, LoaderWanted, LoaderRecord};
uefi::Handle handle = nullptr;
uefi::Handle ata_handle = nullptr;

constexpr uefi::Guid kX509Type = uefi::MakeGuid("A5C059A1-94E4-4AA7-87B5-AB155C2BF072");
constexpr uefi::Guid kSha256Type = uefi::MakeGuid("C1C41626-504C-4092-ACA9-41F936934328");
constexpr uefi::Guid kBoardOwner = uefi::MakeGuid("8B3F2C61-94D7-4E0A-B5C8-2D61F0A7E944");

// A signature list of one signature: the owner, then the data.
base::Result<void> WriteDefault(const char16_t* name, const uefi::Guid& type, std::string_view data) {
  uint8_t list[28 + 16 + 64] = {};
  const auto signature = static_cast<uint32_t>(16 + data.size());
  const auto size = static_cast<uint32_t>(28 + signature);
  if (size > sizeof list) return base::kBufferTooSmall;
  std::memcpy(list, &type, sizeof type);
  std::memcpy(list + 16, &size, 4);
  std::memcpy(list + 24, &signature, 4);
  std::memcpy(list + 28, &kBoardOwner, sizeof kBoardOwner);
  std::memcpy(list + 44, data.data(), data.size());
  return uefi::ToStatus(uefi::Runtime().SetVariable(name, &uefi::kGlobalVariableGuid, kDefaultsAttributes, size, list));
}

}  // namespace

base::Result<void> PlatformDevices::Install(std::u16string_view reset) {
  if (handle != nullptr) return base::kAlreadyStarted;
  if (reset == u"cold" || reset == u"warm") reset_request = {1, static_cast<uint8_t>(reset == u"warm" ? 1 : 0)};
  uefi::PhysicalAddress region = 0;
  if (uefi::Boot().AllocatePages(uefi::AllocateType::kAnyPages, uefi::MemoryType::kBootServicesData, 1, &region) == 0) {
    legacy_region = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(region));
    legacy_used = 0;
  }
  const uefi::EfiStatus status = uefi::Boot().InstallMultipleProtocolInterfaces(
      &handle, &uefi::Hash::kGuid, &hash, &TpmInfoProtocol::kGuid, &tpm, &ResetRequestProtocol::kGuid, &reset_request,
      &BoardKeyProtocol::kGuid, &keys, &EfiBootNotifyProtocol::kGuid, &boot_notify, &LegacyRegionCopyProtocol::kGuid,
      &legacy, &FixedDiskLoaderProtocol::kGuid, &loader, nullptr, nullptr);
  if (status != 0) {
    handle = nullptr;
    if (legacy_region != nullptr) uefi::Boot().FreePages(region, 1);
    legacy_region = nullptr;
    return uefi::ToStatus(status);
  }
  ata = AtaDevices{};
  ata.protocol.SendCommand = AtaCommand;
  ata.protocol.devices.next = &ata.drive.link;
  ata.protocol.devices.previous = &ata.drive.link;
  ata.drive.link.next = &ata.protocol.devices;
  ata.drive.link.previous = &ata.protocol.devices;
  PutIdentifyWord(ata.drive, 76, 0x0106);
  PutIdentifyWord(ata.drive, 78, 1u << 6);
  PutIdentifyWord(ata.drive, 128, 0x0003);  // supported and enabled, not locked
  const uefi::EfiStatus listed = uefi::Boot().InstallProtocolInterface(&ata_handle, &AtaDeviceListProtocol::kGuid,
                                                                       uefi::InterfaceType::kNative, &ata.protocol);
  if (listed != 0) ata_handle = nullptr;
  return uefi::ToStatus(listed);
}

void PlatformDevices::Uninstall() {
  if (ata_handle != nullptr) {
    uefi::Boot().UninstallProtocolInterface(ata_handle, &AtaDeviceListProtocol::kGuid, &ata.protocol);
    ata_handle = nullptr;
  }
  if (handle == nullptr) return;
  uefi::Boot().UninstallMultipleProtocolInterfaces(
      handle, &uefi::Hash::kGuid, &hash, &TpmInfoProtocol::kGuid, &tpm, &ResetRequestProtocol::kGuid, &reset_request,
      &BoardKeyProtocol::kGuid, &keys, &EfiBootNotifyProtocol::kGuid, &boot_notify, &LegacyRegionCopyProtocol::kGuid,
      &legacy, &FixedDiskLoaderProtocol::kGuid, &loader, nullptr, nullptr);
  handle = nullptr;
  reset_request = {0, 0};
  if (legacy_region != nullptr) {
    uefi::Boot().FreePages(reinterpret_cast<uintptr_t>(legacy_region), 1);
    legacy_region = nullptr;
  }
}

base::Result<void> PlatformDevices::WriteSecureBootDefaults() {
  TRY(WriteDefault(u"PKDefault", kX509Type, "Quor reference board platform key"));
  TRY(WriteDefault(u"KEKDefault", kX509Type, "Quor reference board key exchange key"));
  TRY(WriteDefault(u"dbDefault", kSha256Type, "Quor reference board allowed image digest"));
  return {};
}

}  // namespace board
