// The hot keys of the graphical setup: a key that no widget consumed reaches the item events, which hand a copy of
// the application's current key to RunGuiHotKey. One static table maps each key to its handler; the handlers
// belong to the pages and dialogs that they open.
#pragma once

#include <cstdint>
#include <span>

#include "gui/runtime/input.h"
#include "setup/frontend/item_behaviour.h"

namespace setup {

using GuiHotKeyHandler = void (*)(ItemContext& context);

struct GuiHotKeyEntry {
  uint16_t scan_code = 0;
  char16_t unicode_char = 0;
  uint32_t shift_mask = 0;
  GuiHotKeyHandler handler = nullptr;
  uint64_t flag = 0;  // set on F1, F2 and F5
};

// The rows in the order they are tried.
std::span<const GuiHotKeyEntry> GuiHotKeyTable();

// Runs the handler of every row whose scan code and character equal the key's and whose shift mask matches the
// key's shift state (no modifier held, for the rows of the table). Always false: the key goes on as unconsumed.
bool RunGuiHotKey(ItemContext& context, const gui::KeyRecord& key);

}  // namespace setup
