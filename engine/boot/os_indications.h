// The operating system's request to start in the firmware's setup: at engine entry the engine says it supports
// the request, and turns a pending one into boot flow 4 for the boot phase.
#pragma once

#include <cstdint>

namespace engine {

class Engine;

// A handler of the engine-entry hook.
uint64_t ApplyOsIndications(Engine& engine, uint64_t, uint64_t);

}  // namespace engine
