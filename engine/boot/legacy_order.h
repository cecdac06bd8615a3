// LegacyDevOrder in setup: the legacy option whose devices the priority page shows, a priority choice turned into a
// whole new value, the stored value written from the cache (disabled devices marked and listed in DisabledDevs),
// and the defaults fitted to the present devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"
#include "engine/variables/variable_cache.h"

namespace engine {

class Engine;
struct BootOptionRecord;

// The n-th legacy option in list order becomes the selected one; nothing changes when there is none.
void SelectBbsGroup(Engine& engine, uint16_t n);
const BootOptionRecord* SelectedBbsGroup(Engine& engine);
// Kept across a reload by its option number; restoring it stores its device count in variable 15.
void RememberSelectedBbsGroup(Engine& engine);
void RestoreSelectedBbsGroup(Engine& engine);

// A legacy-device priority control wrote `chosen` at byte `offset` of the cached LegacyDevOrder: the whole new value,
// the selected group's words changed by the order rules. kNotFound without a selected group, kInvalidParameter for
// an offset outside its words.
base::Result<base::Buffer> ApplyBbsPriorityChoice(Engine& engine, uint32_t offset, uint16_t chosen);
// The device value next to a priority question's position in the selected group.
base::Result<uint16_t> GetAdjacentBbsChoice(Engine& engine, uint32_t offset, bool previous);

// DefaultLegacyDevOrder fitted to the stored groups; kNotFound where the default cannot serve (no Legacy BIOS, no
// stored order, another size, a malformed value).
base::Result<base::Buffer> RebuildLegacyDevOrder(Engine& engine, base::Bytes defaults);

// Loading defaults: the default groups taken in BootOrder order by the options whose first device they hold.
base::Status ApplyDefaultLegacyDevOrder(Engine& engine, const CacheEntry& defaults, CacheEntry& current);

// Saving: the groups of BootOrder's legacy options, each device that the cache shows disabled stored with 0xFF in
// its high byte and its path listed in DisabledDevs. The cache keeps what it shows.
base::Status SaveLegacyDevOrder(Engine& engine, CacheEntry& entry);

}  // namespace engine
