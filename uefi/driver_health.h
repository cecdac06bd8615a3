// Driver Health: how a driver reports the health of the controllers it manages, and repairs them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/hii.h"
#include "uefi/types.h"

namespace uefi {

enum class HealthStatus : uint32_t {
  kHealthy = 0,
  kRepairRequired = 1,
  kConfigurationRequired = 2,
  kFailed = 3,
  kReconnectRequired = 4,
  kRebootRequired = 5,
};
inline constexpr uint32_t kHealthStatusCount = 6;

// One message of a driver; a list ends with a null HII handle.
struct HealthMessage {
  HiiHandle HiiHandle;
  uint16_t StringId;
  uint64_t MessageCode;
};
static_assert(sizeof(HealthMessage) == 24);
static_assert(offsetof(HealthMessage, MessageCode) == 16);

struct DriverHealth {
  static constexpr Guid kGuid = MakeGuid("2A534210-9280-41D8-AE79-CADA01A2B127");

  using RepairProgress = EfiStatus(EFIAPI*)(uint64_t value, uint64_t limit);

  // controller null: the driver's overall health. The message list is pool memory that the caller frees.
  EfiStatus(EFIAPI* GetHealthStatus)(DriverHealth* self, Handle controller, Handle child, HealthStatus* status,
                                     HealthMessage** messages, HiiHandle* form);
  EfiStatus(EFIAPI* Repair)(DriverHealth* self, Handle controller, Handle child, RepairProgress progress);
};
static_assert(sizeof(DriverHealth) == 16);

}  // namespace uefi
