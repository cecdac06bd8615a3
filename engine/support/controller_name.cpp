#include "engine/support/controller_name.h"

#include <span>

#include "engine/support/pool.h"
#include "uefi/component_name.h"
#include "uefi/disk_io.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

const char16_t* AskDriver(uefi::Handle agent, uefi::Handle controller, uefi::Handle child) {
  char16_t* name = nullptr;
  if (auto named2 = uefi::HandleProtocol<uefi::ComponentName2>(agent)) {
    for (const char* language : {"en-US", "en"}) {
      if ((*named2)->GetControllerName(*named2, controller, child, language, &name) == 0 && name != nullptr) {
        return name;
      }
    }
  }
  if (auto named = uefi::HandleProtocol<uefi::ComponentName>(agent)) {
    if ((*named)->GetControllerName(*named, controller, child, "eng", &name) == 0 && name != nullptr) return name;
  }
  return nullptr;
}

}  // namespace

base::Result<ControllerName> GetControllerName(uefi::Handle controller, uefi::Handle child) {
  uefi::Guid** protocols = nullptr;
  uint64_t protocol_count = 0;
  TRY(base::Check(uefi::ToStatus(uefi::Boot().ProtocolsPerHandle(controller, &protocols, &protocol_count))));
  const PoolPtr<uefi::Guid*> protocols_owner(protocols);
  for (const uefi::Guid* protocol : std::span(protocols, protocol_count)) {
    if (*protocol == uefi::DiskIo::kGuid) continue;
    uefi::OpenProtocolInformationEntry* entries = nullptr;
    uint64_t entry_count = 0;
    if (uefi::Boot().OpenProtocolInformation(controller, protocol, &entries, &entry_count) != 0) continue;
    const PoolPtr<uefi::OpenProtocolInformationEntry> entries_owner(entries);
    for (const auto& entry : std::span(entries, entry_count)) {
      ControllerName found;
      if (child != nullptr && (entry.Attributes & uefi::kOpenByChildController) != 0 &&
          entry.ControllerHandle == child) {
        found.of_child = true;
      } else if ((entry.Attributes & uefi::kOpenByDriver) == 0) {
        continue;
      }
      found.name = AskDriver(entry.AgentHandle, controller, child);
      if (found.name != nullptr) return found;
    }
  }
  return base::kNotFound;
}

}  // namespace engine
