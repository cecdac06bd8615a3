// Boot-menu entries and option deletion in setup. An entry is a boot option taken in an order: the option list's
// own order, or the cached BootOrder. A legacy option gives one entry for each device of its group, any other
// option one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/status.h"
#include "engine/boot/boot_options.h"

namespace engine {

class Engine;

uint16_t CountBootEntries(const BootOptions& options);
// The name an option is shown by: a legacy option's group name, any other option's description. It belongs to the
// record or the engine; null for a legacy option whose group is malformed.
const char16_t* GetBootOptionName(Engine& engine, const BootOptionRecord& record);

enum class EntryOrder { kList, kBootOrder };
struct BootEntry {
  const BootOptionRecord* record = nullptr;
  size_t device = 0;  // the device's position in a legacy option's group
};
// The n-th entry, or nothing. In BootOrder order the walk ends at the first number without an option.
std::optional<BootEntry> FindBootEntry(Engine& engine, size_t n, EntryOrder order);
// A device of a legacy option is disabled with its option, with a malformed group, and otherwise: by order, when
// its index is not among the group's words; else when its word shows the placeholder.
bool IsBbsDeviceDisabled(Engine& engine, const BootOptionRecord& record, size_t position, bool by_order);
// The n-th entry's name (a legacy device's name, else the option's description), or null when there is no such entry.
const char16_t* GetBootEntryName(Engine& engine, size_t n, bool from_boot_order);
// With `by_order` an option is disabled when its number is not among the first (option count) numbers of the
// cached BootOrder; otherwise when it is inactive. An entry that does not exist is not disabled.
bool IsBootEntryDisabled(Engine& engine, size_t n, bool from_boot_order, bool by_order);
bool IsBootOptionDisabled(Engine& engine, const BootOptionRecord& record, bool by_order);

// Remove one option in setup: it goes to the deleted list, the cached order and counts follow, and a message says
// so. A legacy option is kept. The variables change when setup saves.
base::Status DeleteBootOption(Engine& engine, uint16_t number);
base::Status DeleteDriverOption(Engine& engine, uint16_t number);

// Each position that holds a hidden option swaps with the first visible option after it.
void MoveHiddenOptionsLast(const OptionList& list, std::span<uint16_t> order);

}  // namespace engine
