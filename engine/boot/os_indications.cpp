#include "engine/boot/os_indications.h"

#include "engine/boot/boot_variables.h"
#include "engine/support/status_report.h"
#include "uefi/firmware.h"

namespace engine {
namespace {
constexpr uint64_t kBootToFirmwareUi = 0x1;
}  // namespace

uint64_t ApplyOsIndications(Engine&, uint64_t, uint64_t) {
  uint64_t supported = kBootToFirmwareUi;
  if (uefi::Runtime().SetVariable(u"OsIndicationsSupported", &uefi::kGlobalVariableGuid, var_attr::kVolatile,
                                  sizeof supported, &supported) != 0) {
    return 0;
  }
  uint64_t indications = 0;
  uint64_t size = sizeof indications;
  uint32_t attributes = 0;
  if (uefi::Runtime().GetVariable(u"OsIndications", &uefi::kGlobalVariableGuid, &attributes, &size, &indications) !=
      0) {
    indications = 0;
    uefi::Runtime().SetVariable(u"OsIndications", &uefi::kGlobalVariableGuid, var_attr::kOrder, sizeof indications,
                                &indications);
    return 0;
  }
  if ((indications & kBootToFirmwareUi) == 0) return 0;
  WriteBootFlow(boot_flow::kFirmwareUi);
  indications &= ~kBootToFirmwareUi;
  uefi::Runtime().SetVariable(u"OsIndications", &uefi::kGlobalVariableGuid, attributes, size, &indications);
  DebugLine(u"Boot: the operating system asks for setup\n");
  return 0;
}

}  // namespace engine
