// The boot phase: member 0 of the POST services. It waits for the POST hot keys, acts on a pending boot flow,
// enters setup when that was asked for, and otherwise boots BootNext and then the active BootOrder options.
#pragma once

#include "base/result.h"

namespace engine {

class Engine;

base::Status MainStart(Engine& engine);

// The boot flow ends: nothing pending, one call fewer in progress, and BootFlow written as 0.
void ClearBootFlow(Engine& engine);

// The two steps around every entry into setup. PrepareSetupEntry runs once per boot.
base::Status EnterSetup(Engine& engine);
void PrepareSetupEntry(Engine& engine);

// The timeout of the POST wait in tenths of a second from the stored seconds; 0xFFFF waits until a key decides.
uint16_t TimeoutTenths(uint16_t seconds);
inline constexpr uint16_t kWaitForEver = 0xFFFF;

}  // namespace engine
