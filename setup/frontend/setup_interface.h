// The graphical setup's public protocol (protocols/setup_interface.h): installed once per boot by hook 0xFFFF0026,
// which the setup pages run at the first entry into setup, after the variable caches are loaded. The members work
// on the engine that installed its protocols; those that show dialogs need a running visit to setup.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "protocols/setup_interface.h"

namespace engine {
class Engine;
}

namespace setup {

// The hook's handler: installs the protocol on the driver's image handle the first time and signals the group
// that drivers waiting for it listen on. A failed installation is passed over.
uint64_t InstallSetupInterface(engine::Engine& engine, uint64_t unused_a, uint64_t unused_b);

// The installed table (the same one every boot-long); null before the first installation.
protocols::SetupInterfaceProtocol* InstalledSetupInterface();

// Member 4 over the engine's tables: the current-value buffer of the variable with exactly this name and GUID.
base::Status FindVariableBuffer(engine::Engine& engine, std::u16string_view name, const uefi::Guid& guid, void** buffer,
                                uint64_t* size);

}  // namespace setup
