// The POST menu: a list of a caller's items, each of which may run a function of the caller when chosen, with hot
// keys and a help area. The boot menu and the board's menus are built on it.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "engine/popups/list_box_control.h"
#include "uefi/types.h"

namespace engine {

class Engine;

// An item's function: its context, the menu's list box and the item's index in the caller's array.
using PostMenuFunction = uefi::EfiStatus(EFIAPI*)(uint64_t context, void* list_box, uint64_t index);

// A string id that turns its item into a hot-key-only one.
inline constexpr uint16_t kHotKeyOnlyString = 1;

// Runs the menu until an item without a function is chosen (its index in selection), a type-3 item's hot key is
// pressed or Escape ends a menu without type-3 items (kAborted). An item with a function runs it and the menu goes
// on, rebuilt when the function changed the items; the result is the last function's status, or success.
// hii_handle null: the engine's strings. kUnsupported, and nothing shown, when no item can be selected.
base::Result<void> RunPostMenu(Engine& engine, void* hii_handle, uint16_t title, uint16_t help, ListBoxItem* items,
                               uint16_t count, uint16_t* selection);

}  // namespace engine
