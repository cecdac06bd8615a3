// The handlers around booting: the copies of the ACPI and SMBIOS entry points into the legacy region before an
// EFI boot and the wiping of the ACPI copy before a legacy one, and the board's fixed-disk loader.
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/platform/platform_handlers.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/firmware_tables.h"
#include "engine/support/format_string.h"
#include "uefi/block_io.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/simple_file_system.h"

namespace engine {
namespace {

constexpr uefi::Guid kAcpi20Table = uefi::MakeGuid("8868E871-E4F1-11D3-BC22-0080C73C8881");
constexpr uefi::Guid kAcpi10Table = uefi::MakeGuid("EB9D2D30-2D88-11D3-9A16-0090273FC14D");
constexpr uefi::Guid kSmbiosTable = uefi::MakeGuid("EB9D2D31-2D88-11D3-9A16-0090273FC14D");
constexpr uefi::Guid kExitFlagGuid = uefi::MakeGuid("01FA319E-C36C-4F19-9D9D-D0290DBEE928");
constexpr uefi::Guid kBeforeImageStarts = uefi::MakeGuid("3677770F-EFB2-43B2-B8AE-B302E9604882");

constexpr size_t kRsdp20Size = 36;
constexpr size_t kRsdp10Size = 20;
constexpr size_t kRsdpRevisionByte = 15;
constexpr size_t kSmbiosEntrySize = 31;
constexpr uint64_t kLegacyAlignment = 16;
constexpr uint8_t kExitMarker[] = {'I', 'F', 'E', '$', 0};

constexpr uint32_t kSyscfg = 0xC0010010;
constexpr uint64_t kSyscfgFixedDramBits = 0xC0000;
constexpr uint32_t kFixedMtrrs[] = {0x26E, 0x26F, 0x26C, 0x26D};
constexpr uint64_t kReadWriteDram = 0x1818181818181818;

bool VariableExists(const char16_t* name, const uefi::Guid& guid) {
  uint64_t size = 0;
  return uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, nullptr, &size, nullptr)) == base::kBufferTooSmall;
}

// Opens (or closes again) the shadow region 0xE0000-0xFFFFF for writing.
void SetShadowMtrrs(PlatformState& state, bool open) {
  uefi::HardwareAccess& hardware = uefi::Hardware();
  const uint64_t syscfg = hardware.ReadMsr(kSyscfg);
  hardware.WriteMsr(kSyscfg, syscfg | kSyscfgFixedDramBits);
  for (size_t i = 0; i < std::size(kFixedMtrrs); ++i) {
    if (open) {
      state.saved_mtrrs[i] = hardware.ReadMsr(kFixedMtrrs[i]);
      hardware.WriteMsr(kFixedMtrrs[i], kReadWriteDram);
    } else {
      hardware.WriteMsr(kFixedMtrrs[i], state.saved_mtrrs[i]);
    }
  }
  hardware.WriteMsr(kSyscfg, syscfg);
}

}  // namespace

uint64_t CopyTablesToLegacyRegion(Engine& engine, uint64_t, uint64_t) {
  const auto* rsdp = static_cast<const uint8_t*>(FindConfigTable(kAcpi20Table));
  bool acpi10 = false;
  if (rsdp == nullptr) {
    rsdp = static_cast<const uint8_t*>(FindConfigTable(kAcpi10Table));
    acpi10 = true;
  }
  if (rsdp == nullptr) return base::kNotFound.raw();
  base::Result<LegacyRegionCopyProtocol*> copier = uefi::LocateProtocol<LegacyRegionCopyProtocol>();
  if (!copier.ok()) return copier.status().raw();
  if (VariableExists(u"Exitflag", kExitFlagGuid)) return 0;
  // A revision-0 root pointer, the only kind an ACPI 1.0 table holds, is 20 bytes long: nothing after it is ours.
  const size_t rsdp_size = acpi10 || rsdp[kRsdpRevisionByte] == 0 ? kRsdp10Size : kRsdp20Size;
  PlatformState& state = engine.platform();
  (*copier)->Copy(rsdp, kLegacyAlignment, rsdp_size, &state.rsdp_copy);
  LegacyRegionCopy marker{};
  (*copier)->Copy(kExitMarker, kLegacyAlignment, sizeof kExitMarker, &marker);
  if (const void* smbios = FindConfigTable(kSmbiosTable)) {
    LegacyRegionCopy entry{};
    (*copier)->Copy(smbios, kLegacyAlignment, kSmbiosEntrySize, &entry);
  }
  return 0;
}

uint64_t ClearLegacyAcpiCopy(Engine& engine, uint64_t, uint64_t) {
  PlatformState& state = engine.platform();
  if (state.rsdp_copy.address == 0) return 0;
  if (ReadSetupByte(kCsmDecisionByte) != std::optional<uint8_t>(1)) return 0;
  SetShadowMtrrs(state, true);
  std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(state.rsdp_copy.address)), 0, state.rsdp_copy.length);
  SetShadowMtrrs(state, false);
  return 0;
}

uint64_t PrepareFixedDiskLoader(Engine&, uint64_t, uint64_t) {
  base::Result<FixedDiskLoaderProtocol*> loader = uefi::LocateProtocol<FixedDiskLoaderProtocol>();
  if (loader.ok() && (*loader)->Prepare != nullptr) (*loader)->Prepare();
  return 0;
}

uint64_t BootFixedDiskLoader(Engine& engine, uint64_t, uint64_t) {
  base::Result<FixedDiskLoaderProtocol*> loader = uefi::LocateProtocol<FixedDiskLoaderProtocol>();
  if (!loader.ok()) return 0;
  FixedDiskLoaderRecord record{};
  if ((*loader)->GetRecord == nullptr || (*loader)->GetRecord(&record) != 0 || record.enabled != 1) return 0;
  if ((*loader)->Wanted == nullptr || (*loader)->Wanted() == 0) return 0;
  record.directory[std::size(record.directory) - 1] = 0;  // the board's text, bounded by its record
  char16_t path[std::size(record.directory) + 32] = {};
  FormatString(path, u"EFI\\%s\\Boot\\bootmgfw.efi", record.directory);

  base::Result<uefi::HandleBuffer> volumes = uefi::LocateHandles<uefi::SimpleFileSystem>();
  if (!volumes.ok()) return 0;
  for (uefi::Handle handle : volumes->handles()) {
    base::Result<uefi::BlockIo*> io = uefi::HandleProtocol<uefi::BlockIo>(handle);
    if (!io.ok() || (*io)->Media == nullptr || (*io)->Media->RemovableMedia != 0) continue;
    base::Result<uefi::SimpleFileSystem*> fs = uefi::HandleProtocol<uefi::SimpleFileSystem>(handle);
    uefi::FileProtocol* root = nullptr;
    if (!fs.ok() || (*fs)->OpenVolume(*fs, &root) != 0 || root == nullptr) continue;
    uefi::FileProtocol* file = nullptr;
    const bool found = root->Open(root, &file, path, uefi::kFileModeRead, 0) == 0;
    if (found) file->Close(file);
    root->Close(root);
    if (!found) continue;
    base::Result<DevicePath> image_path = BuildFileDevicePath(handle, path);
    if (!image_path.ok()) continue;
    uefi::Handle image = nullptr;
    // An image that did not load has nothing to start.
    if (uefi::Boot().LoadImage(1, engine.image(), image_path->get(), nullptr, 0, &image) != 0) continue;
    SignalGuidEvent(kBeforeImageStarts);
    uefi::Boot().StartImage(image, nullptr, nullptr);
  }
  return 0;
}

}  // namespace engine
