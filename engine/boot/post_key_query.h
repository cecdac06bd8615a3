// The POST key query: other drivers that run during POST ask through it whether setup or a boot flow was asked
// for, and stop the engine's POST key polling. The engine installs it at entry, through its entry hook.
#pragma once

#include <cstdint>

namespace engine {

class Engine;

// The handler of the engine-entry hook: installs the protocol on a new handle.
uint64_t InstallPostKeyQuery(Engine& engine, uint64_t, uint64_t);
void UninstallPostKeyQuery(Engine& engine);

}  // namespace engine
