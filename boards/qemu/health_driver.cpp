#include "boards/qemu/health_driver.h"

#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/component_name.h"
#include "uefi/device_path.h"
#include "uefi/driver_health.h"
#include "uefi/firmware.h"
#include "uefi/hii.h"

namespace board {
namespace {

using uefi::HealthStatus;

constexpr uefi::Guid kStringsGuid = uefi::MakeGuid("5C1E7A20-3B94-4F6D-8E21-9A47D0C3B618");
constexpr uint8_t kRootPort = 0x1C;
constexpr size_t kControllerCount = 5;
const uefi::EfiStatus kUnsupportedRaw = base::kUnsupported.raw();

// String ids of the package: 1 is the language's name.
enum : uint16_t {
  kHealthyText = 2,
  kRepairText,
  kRepairedText,
  kFailedText,
  kReconnectText,
  kRebootText,
};
constexpr const char16_t* kStrings[] = {
    u"English",
    u"Healthy: no faults found",
    u"The controller's cache is damaged and needs a repair",
    u"Repaired: the cache was rebuilt",
    u"Failed: the controller does not answer",
    u"New firmware was loaded: reconnect the controller",
    u"New settings take effect at the next boot",
};

struct Controller {
  HealthStatus status;
  uint16_t message;
  const char16_t* name;
};
constexpr Controller kInitial[kControllerCount] = {
    {HealthStatus::kHealthy, kHealthyText, u"Health controller PciRoot(0x0)/Pci(0x1C,0x0)"},
    {HealthStatus::kRepairRequired, kRepairText, u"Health controller PciRoot(0x0)/Pci(0x1C,0x1)"},
    {HealthStatus::kFailed, kFailedText, u"Health controller PciRoot(0x0)/Pci(0x1C,0x2)"},
    {HealthStatus::kReconnectRequired, kReconnectText, u"Health controller PciRoot(0x0)/Pci(0x1C,0x3)"},
    {HealthStatus::kRebootRequired, kRebootText, u"Health controller PciRoot(0x0)/Pci(0x1C,0x4)"},
};

#pragma pack(push, 1)
struct ControllerPath {
  uint8_t acpi[12];
  uint8_t pci[6];
  uint8_t end[4];
};
#pragma pack(pop)

struct State {
  uefi::Handle driver = nullptr;
  uefi::Handle handles[kControllerCount] = {};
  ControllerPath paths[kControllerCount] = {};
  Controller controllers[kControllerCount] = {};
  uefi::HiiHandle strings = nullptr;
};
State state;

int IndexOf(uefi::Handle controller) {
  for (size_t i = 0; i < kControllerCount; ++i) {
    if (controller != nullptr && state.handles[i] == controller) return static_cast<int>(i);
  }
  return -1;
}

// A pool list of one message and its end, which the caller frees.
uefi::HealthMessage* MessagesOf(uint16_t id) {
  auto* list = static_cast<uefi::HealthMessage*>(uefi::PoolAllocateZero(2 * sizeof(uefi::HealthMessage)));
  if (list == nullptr) return nullptr;
  list[0] = {state.strings, id, id};
  return list;
}

uefi::EfiStatus EFIAPI GetHealthStatus(uefi::DriverHealth*, uefi::Handle controller, uefi::Handle child,
                                       HealthStatus* status, uefi::HealthMessage** messages, uefi::HiiHandle* form) {
  if (status == nullptr) return base::kInvalidParameter.raw();
  if (messages != nullptr) *messages = nullptr;
  if (form != nullptr) *form = nullptr;
  if (controller == nullptr) {
    // The driver as a whole: the first controller's status that is not healthy.
    *status = HealthStatus::kHealthy;
    for (const Controller& c : state.controllers) {
      if (c.status != HealthStatus::kHealthy) {
        *status = c.status;
        break;
      }
    }
    return 0;
  }
  const int i = IndexOf(controller);
  if (i < 0 || child != nullptr) return kUnsupportedRaw;
  const Controller& c = state.controllers[i];
  *status = c.status;
  if (messages != nullptr && state.strings != nullptr) *messages = MessagesOf(c.message);
  return 0;
}

uefi::EfiStatus EFIAPI Repair(uefi::DriverHealth*, uefi::Handle controller, uefi::Handle child,
                              uefi::DriverHealth::RepairProgress progress) {
  const int i = IndexOf(controller);
  if (i < 0 || child != nullptr) return kUnsupportedRaw;
  Controller& c = state.controllers[i];
  LogLine("board").Text("health: repair of controller ").Decimal(static_cast<size_t>(i));
  if (c.status != HealthStatus::kRepairRequired) return kUnsupportedRaw;
  constexpr uint64_t kSteps = 4;
  for (uint64_t step = 0; step <= kSteps && progress != nullptr; ++step) progress(step, kSteps);
  c.status = HealthStatus::kHealthy;
  c.message = kRepairedText;
  LogLine("board").Text("health: controller ").Decimal(static_cast<size_t>(i)).Text(" repaired");
  return 0;
}

uefi::DriverHealth health = {GetHealthStatus, Repair};

uefi::EfiStatus EFIAPI GetDriverName(const uefi::ComponentName2*, const char*, char16_t** name) {
  if (name == nullptr) return base::kInvalidParameter.raw();
  *name = const_cast<char16_t*>(u"Board health driver");
  return 0;
}

uefi::EfiStatus EFIAPI GetControllerName(const uefi::ComponentName2*, uefi::Handle controller, uefi::Handle child,
                                         const char*, char16_t** name) {
  const int i = IndexOf(controller);
  if (i < 0 || child != nullptr || name == nullptr) return kUnsupportedRaw;
  *name = const_cast<char16_t*>(state.controllers[i].name);
  return 0;
}

uefi::ComponentName2 names = {GetDriverName, GetControllerName, "en-US"};

// The package list: its header, an English string package of kStrings and the end package.
alignas(8) uint8_t package_bytes[1024];

base::Result<const uefi::HiiPackageListHeader*> BuildStrings() {
  base::ByteWriter w(package_bytes);
  constexpr uint32_t kStringsPackage = 0x04;
  constexpr uint32_t kEndPackage = 0xDF;
  constexpr char kLanguage[] = "en-US";
  constexpr uint32_t kHeaderSize = 4 + 4 + 4 + 32 + 2 + sizeof kLanguage;
  TRY(w.Put(std::span(reinterpret_cast<const uint8_t*>(&kStringsGuid), sizeof kStringsGuid)));
  TRY(w.Le32(0));
  const size_t package_at = w.written();
  TRY(w.Le32(0));
  TRY(w.Le32(kHeaderSize));
  TRY(w.Le32(kHeaderSize));
  for (int i = 0; i < 16; ++i) TRY(w.Le16(0));
  TRY(w.Le16(1));
  TRY(w.Put(std::span(reinterpret_cast<const uint8_t*>(kLanguage), sizeof kLanguage)));
  constexpr uint8_t kUcs2Block = 0x14;
  for (const char16_t* text : kStrings) {
    TRY(w.Le8(kUcs2Block));
    const std::u16string_view view(text);
    for (char16_t c : view) TRY(w.Le16(c));
    TRY(w.Le16(0));
  }
  TRY(w.Le8(0));
  const auto package_size = static_cast<uint32_t>(w.written() - package_at);
  TRY(w.Le32(kEndPackage << 24 | 4));
  const auto list_size = static_cast<uint32_t>(w.written());
  const uint32_t package_header = package_size | kStringsPackage << 24;
  std::memcpy(package_bytes + sizeof(uefi::Guid), &list_size, 4);
  std::memcpy(package_bytes + package_at, &package_header, 4);
  return reinterpret_cast<const uefi::HiiPackageListHeader*>(package_bytes);
}

void BuildPath(ControllerPath& path, size_t function) {
  const uint8_t acpi[12] = {uefi::device_path::kAcpi, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A};
  const uint8_t pci[6] = {uefi::device_path::kHardware, 1, 6, 0, static_cast<uint8_t>(function), kRootPort};
  const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
  std::memcpy(path.acpi, acpi, sizeof acpi);
  std::memcpy(path.pci, pci, sizeof pci);
  std::memcpy(path.end, end, sizeof end);
}

}  // namespace

bool HealthDriver::Wanted() { return Switches::Find(u"health") == std::u16string_view(u"on"); }

base::Status HealthDriver::Install() {
  if (state.driver != nullptr) return base::kAlreadyStarted;
  std::memcpy(state.controllers, kInitial, sizeof kInitial);
  TRY(uefi::ToStatus(uefi::Boot().InstallMultipleProtocolInterfaces(&state.driver, &uefi::DriverHealth::kGuid, &health,
                                                                    &uefi::ComponentName2::kGuid, &names, nullptr)));
  for (size_t i = 0; i < kControllerCount; ++i) {
    BuildPath(state.paths[i], i);
    const uefi::EfiStatus status = uefi::Boot().InstallMultipleProtocolInterfaces(
        &state.handles[i], &uefi::DevicePathNode::kGuid, &state.paths[i], nullptr);
    if (status != 0) {
      Uninstall();
      return uefi::ToStatus(status);
    }
  }
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
  const uefi::HiiPackageListHeader* list = TRY(BuildStrings());
  TRY(uefi::ToStatus(database->NewPackageList(database, list, state.driver, &state.strings)));
  LogLine("board").Text("health: driver with ").Decimal(kControllerCount).Text(" controllers");
  return base::kSuccess;
}

void HealthDriver::Uninstall() {
  for (size_t i = 0; i < kControllerCount; ++i) {
    if (state.handles[i] == nullptr) continue;
    uefi::Boot().UninstallMultipleProtocolInterfaces(state.handles[i], &uefi::DevicePathNode::kGuid, &state.paths[i],
                                                     nullptr);
    state.handles[i] = nullptr;
  }
  if (state.driver != nullptr) {
    uefi::Boot().UninstallMultipleProtocolInterfaces(state.driver, &uefi::DriverHealth::kGuid, &health,
                                                     &uefi::ComponentName2::kGuid, &names, nullptr);
    state.driver = nullptr;
  }
}

}  // namespace board
