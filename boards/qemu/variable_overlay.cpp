#include "boards/qemu/variable_overlay.h"

#include <cstring>
#include <string_view>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/firmware.h"

namespace board {
namespace {

// Where the board keeps the overlaid Timeout and language from boot to boot, each under its own name.
constexpr uefi::Guid kBoardVariableGuid = uefi::MakeGuid("DA33CED2-B879-4C10-9684-849DB65F39B4");

constexpr size_t kLargestValue = 512;  // ample for the nine languages' codes

struct Overlaid {
  const char16_t* name;
  bool kept_across_boots;
  bool present;
  uint32_t attributes;
  uint64_t size;
  uint8_t data[kLargestValue];
};

Overlaid overlaid[] = {
    {u"PlatformLangCodes", false, false, 0, 0, {}},
    {u"OsIndicationsSupported", false, false, 0, 0, {}},
    {u"BootOptionSupport", false, false, 0, 0, {}},
    {u"Timeout", true, false, 0, 0, {}},
    // The platform puts its default back at each boot when the language is not one of its own.
    {u"PlatformLang", true, false, 0, 0, {}},
};

// The variable whose writes fail once armed (nvram-fail); empty: none.
constexpr size_t kLongestFaultName = 64;
char16_t fault_name[kLongestFaultName] = {};
size_t fault_length = 0;

decltype(uefi::RuntimeServices::GetVariable) platform_get = nullptr;
decltype(uefi::RuntimeServices::SetVariable) platform_set = nullptr;
uefi::Event exit_boot_services = nullptr;

Overlaid* Find(const char16_t* name, const uefi::Guid* vendor) {
  if (name == nullptr || vendor == nullptr || !(*vendor == uefi::kGlobalVariableGuid)) return nullptr;
  size_t length = 0;
  while (length <= kLargestValue && name[length] != u'\0') ++length;
  const std::u16string_view wanted(name, length);
  for (Overlaid& entry : overlaid) {
    if (std::u16string_view(entry.name) == wanted) return &entry;
  }
  return nullptr;
}

uefi::EfiStatus EFIAPI GetVariable(const char16_t* name, const uefi::Guid* vendor, uint32_t* attributes,
                                   uint64_t* data_size, void* data) {
  Overlaid* entry = Find(name, vendor);
  if (entry == nullptr || !entry->present) return platform_get(name, vendor, attributes, data_size, data);
  if (data_size == nullptr) return base::kInvalidParameter.raw();
  if (*data_size < entry->size) {
    *data_size = entry->size;
    return base::kBufferTooSmall.raw();
  }
  if (data == nullptr && entry->size != 0) return base::kInvalidParameter.raw();
  if (entry->size != 0) std::memcpy(data, entry->data, entry->size);
  *data_size = entry->size;
  if (attributes != nullptr) *attributes = entry->attributes;
  return 0;
}

bool WriteFails(const char16_t* name) {
  if (fault_length == 0 || name == nullptr) return false;
  for (size_t i = 0; i < fault_length; ++i) {
    if (name[i] != fault_name[i]) return false;
  }
  return name[fault_length] == u'\0';
}

uefi::EfiStatus EFIAPI SetVariable(const char16_t* name, const uefi::Guid* vendor, uint32_t attributes,
                                   uint64_t data_size, const void* data) {
  if (WriteFails(name)) {
    LogLine("board").Text("nvram write of ").Text(std::u16string_view(fault_name, fault_length)).Text(" failed");
    return base::kDeviceError.raw();
  }
  Overlaid* entry = Find(name, vendor);
  if (entry == nullptr) return platform_set(name, vendor, attributes, data_size, data);
  const bool erase = data_size == 0 || attributes == 0;
  if (!erase && data == nullptr) return base::kInvalidParameter.raw();
  if (data_size > kLargestValue) return base::kOutOfResources.raw();
  if (entry->kept_across_boots) {
    const uefi::EfiStatus kept = erase ? platform_set(entry->name, &kBoardVariableGuid, 0, 0, nullptr)
                                       : platform_set(entry->name, &kBoardVariableGuid, attributes, data_size, data);
    if (kept != 0 && !(erase && kept == base::kNotFound.raw())) return kept;
  }
  if (erase) {
    const bool was_present = entry->present;
    entry->present = false;
    return was_present ? 0 : base::kNotFound.raw();
  }
  std::memcpy(entry->data, data, data_size);
  entry->size = data_size;
  entry->attributes = attributes;
  entry->present = true;
  return 0;
}

// Seeds the entries kept across boots from the board's own copies.
void LoadKept() {
  for (Overlaid& entry : overlaid) {
    if (!entry.kept_across_boots) continue;
    uint64_t size = sizeof entry.data;
    uint32_t attributes = 0;
    if (platform_get(entry.name, &kBoardVariableGuid, &attributes, &size, entry.data) == 0) {
      entry.size = size;
      entry.attributes = attributes;
      entry.present = true;
    }
  }
}

void SealRuntimeTable() {
  uefi::RuntimeServices& runtime = uefi::Runtime();
  runtime.Hdr.Crc32 = 0;
  uint32_t crc = 0;
  uefi::Boot().CalculateCrc32(&runtime, runtime.Hdr.HeaderSize, &crc);
  runtime.Hdr.Crc32 = crc;
}

void Unhook() {
  if (platform_get == nullptr) return;
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::RuntimeServices& runtime = uefi::Runtime();
  // Whoever wrapped the services after us still calls into us; leave such a chain alone.
  if (runtime.GetVariable == GetVariable && runtime.SetVariable == SetVariable) {
    runtime.GetVariable = platform_get;
    runtime.SetVariable = platform_set;
    SealRuntimeTable();
  }
  uefi::Boot().RestoreTPL(old);
  platform_get = nullptr;
  platform_set = nullptr;
}

void EFIAPI OnExitBootServices(uefi::Event event, void* context) { Unhook(); }

}  // namespace

base::Result<void> VariableOverlay::Install() {
  if (platform_get != nullptr) return base::kAlreadyStarted;
  uefi::Event event = nullptr;
  const uefi::EfiStatus status =
      uefi::Boot().CreateEvent(uefi::kEvtSignalExitBootServices, uefi::kTplNotify, OnExitBootServices, nullptr, &event);
  if (status != 0) return uefi::ToStatus(status);
  exit_boot_services = event;

  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::RuntimeServices& runtime = uefi::Runtime();
  platform_get = runtime.GetVariable;
  platform_set = runtime.SetVariable;
  runtime.GetVariable = GetVariable;
  runtime.SetVariable = SetVariable;
  SealRuntimeTable();
  uefi::Boot().RestoreTPL(old);

  for (Overlaid& entry : overlaid) entry.present = false;
  LoadKept();
  return {};
}

void VariableOverlay::Remove() {
  Unhook();
  fault_length = 0;
  if (exit_boot_services != nullptr) uefi::Boot().CloseEvent(exit_boot_services);
  exit_boot_services = nullptr;
}

void VariableOverlay::ArmWriteFault() {
  const std::optional<std::u16string_view> name = Switches::Find(u"nvram-fail");
  if (!name) return;
  if (name->empty() || name->size() >= kLongestFaultName) {
    LogLine("board").Text("nvram-fail wants a variable name of 1 to 63 characters");
    return;
  }
  std::memcpy(fault_name, name->data(), name->size() * sizeof(char16_t));
  fault_length = name->size();
  LogLine("board").Text("nvram writes of ").Text(*name).Text(" fail from now on");
}

}  // namespace board
