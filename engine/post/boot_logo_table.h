// The boot-logo ACPI table as the engine installs, updates and removes it. The table and its key live in the shared
// POST data; the picture it points at is the captured logo area.
#pragma once

#include <cstdint>

#include "engine/post/bgrt.h"
#include "engine/support/pool.h"

namespace engine {

class Engine;

// Installs a table for `image` (a 24-bit BMP file image in pool memory, which the table then owns) at (x, y). On
// failure the previous table stays and the picture is freed.
void InstallBgrtTable(Engine& engine, PoolPtr<uint8_t> image, uint32_t x, uint32_t y, LogoShown displayed);

// The logo is off the screen: the table's displayed bit goes to 0, and the table is installed again with it.
void ClearLogoStatus(Engine& engine);

// Takes the table out before a legacy boot, which keeps no ACPI table of ours; its picture is freed.
void RemoveBgrtTable(Engine& engine);

}  // namespace engine
