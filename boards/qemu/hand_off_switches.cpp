#include "boards/qemu/hand_off_switches.h"

#include <cstring>
#include <string>
#include <vector>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/firmware.h"
#include "uefi/hob.h"
#include "uefi/simple_file_system.h"

namespace board {
namespace {

constexpr uefi::Guid kHobListGuid = uefi::MakeGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
constexpr uint16_t kHandOffHob = 0x0001;
constexpr size_t kBootModeOffset = 12;   // header, version
constexpr size_t kEndOfListOffset = 48;  // header, version, boot mode, four memory bounds
constexpr uint32_t kFlashUpdate = 0x12;
constexpr uint32_t kRecovery = 0x20;
constexpr uint64_t kMostCapsule = 32ull << 20;

#pragma pack(push, 1)
struct CapsuleHob {
  uefi::HobHeader header;
  uint64_t base;
  uint64_t length;
};
#pragma pack(pop)
static_assert(sizeof(CapsuleHob) == 24);

const uint8_t* HobList() {
  const uefi::SystemTable* st = uefi::Fw().system;
  for (uint64_t i = 0; st != nullptr && i < st->NumberOfTableEntries; ++i) {
    if (st->ConfigurationTable[i].VendorGuid == kHobListGuid) {
      return static_cast<const uint8_t*>(st->ConfigurationTable[i].VendorTable);
    }
  }
  return nullptr;
}

// The file at a path of the first volume that holds it, in boot-service memory that stays for the boot.
base::Result<base::Bytes> ReadStickFile(std::u16string_view path) {
  std::u16string name(path);
  for (char16_t& c : name) c = c == u'/' ? u'\\' : c;
  uefi::HandleBuffer handles = TRY(uefi::LocateHandles<uefi::SimpleFileSystem>());
  for (uefi::Handle h : handles.handles()) {
    base::Result<uefi::SimpleFileSystem*> fs = uefi::HandleProtocol<uefi::SimpleFileSystem>(h);
    uefi::FileProtocol* root = nullptr;
    if (!fs || (*fs)->OpenVolume(*fs, &root) != 0) continue;
    uefi::FileProtocol* file = nullptr;
    const uefi::EfiStatus opened = root->Open(root, &file, name.c_str(), uefi::kFileModeRead, 0);
    (void)root->Close(root);
    if (opened != 0) continue;
    uint64_t size = 0;
    (void)file->SetPosition(file, ~uint64_t{0});
    (void)file->GetPosition(file, &size);
    (void)file->SetPosition(file, 0);
    void* data = nullptr;
    if (size == 0 || size > kMostCapsule ||
        uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, size, &data) != 0) {
      (void)file->Close(file);
      return base::kBadBufferSize;
    }
    uint64_t read = size;
    const uefi::EfiStatus status = file->Read(file, &read, data);
    (void)file->Close(file);
    if (status != 0 || read != size) return base::kDeviceError;
    return base::Bytes(static_cast<const uint8_t*>(data), size);
  }
  return base::kNotFound;
}

}  // namespace

std::optional<uint32_t> HandOffSwitches::ParseBootMode(std::u16string_view text) {
  if (text == u"0x12" || text == u"18") return kFlashUpdate;
  if (text == u"0x20" || text == u"32") return kRecovery;
  return std::nullopt;
}

base::Result<void> HandOffSwitches::Apply() {
  const std::optional<std::u16string_view> mode_switch = Switches::Find(u"boot-mode");
  const std::optional<std::u16string_view> capsule_switch = Switches::Find(u"memory-capsule");
  if (!mode_switch && !capsule_switch) return {};
  std::optional<uint32_t> mode;
  if (mode_switch) {
    mode = ParseBootMode(*mode_switch);
    if (!mode) {
      LogLine("board").Text("boot-mode: refused ").Text(*mode_switch);
      return base::kInvalidParameter;
    }
  }
  std::optional<base::Bytes> capsule;
  if (capsule_switch) {
    base::Result<base::Bytes> read = ReadStickFile(*capsule_switch);
    LogLine("board")
        .Text("memory capsule ")
        .Text(*capsule_switch)
        .Text(read ? ": read, " : ": not read")
        .Decimal(read ? read->size() : 0);
    if (!read) return read.status();
    capsule = *read;
  }
  const uint8_t* list = HobList();
  if (list == nullptr) return base::kNotFound;
  // The blocks up to the end of the list, then the capsule's block and the end.
  std::vector<uint8_t> copy;
  for (const uint8_t* hob = list;;) {
    uefi::HobHeader header;
    std::memcpy(&header, hob, sizeof header);
    if (header.HobType == uefi::hob_type::kEndOfList || header.HobLength < sizeof header) break;
    copy.insert(copy.end(), hob, hob + header.HobLength);
    hob += header.HobLength;
  }
  if (copy.size() < kEndOfListOffset + 8) return base::kVolumeCorrupted;
  uefi::HobHeader first;
  std::memcpy(&first, copy.data(), sizeof first);
  if (first.HobType != kHandOffHob) return base::kVolumeCorrupted;
  if (mode) std::memcpy(copy.data() + kBootModeOffset, &*mode, sizeof *mode);
  if (capsule) {
    const CapsuleHob block = {{uefi::hob_type::kUefiCapsule, sizeof(CapsuleHob), 0},
                              reinterpret_cast<uint64_t>(capsule->data()),
                              capsule->size()};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    copy.insert(copy.end(), bytes, bytes + sizeof block);
  }
  const uefi::HobHeader end = {uefi::hob_type::kEndOfList, sizeof(uefi::HobHeader), 0};
  const size_t end_at = copy.size();
  copy.insert(copy.end(), reinterpret_cast<const uint8_t*>(&end), reinterpret_cast<const uint8_t*>(&end) + sizeof end);
  void* placed = nullptr;
  TRY(base::Check(
      uefi::ToStatus(uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, copy.size(), &placed))));
  auto* out = static_cast<uint8_t*>(placed);
  std::memcpy(out, copy.data(), copy.size());
  const uint64_t end_address = reinterpret_cast<uint64_t>(out + end_at);
  std::memcpy(out + kEndOfListOffset, &end_address, sizeof end_address);
  TRY(base::Check(uefi::ToStatus(uefi::Boot().InstallConfigurationTable(&kHobListGuid, out))));
  if (mode) LogLine("board").Text("boot mode ").Hex(*mode);
  return {};
}

}  // namespace board
