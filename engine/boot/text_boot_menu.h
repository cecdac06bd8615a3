// The text-mode boot menu: the boot-now list in a frame titled "BBS MENU", eight names at a time. Up and Down move
// (and scroll), Enter chooses the entry under the highlight, and Escape boots as the defaults say: the first active
// option of BootOrder, whatever the list's first entry is. The list's names are not changed: a long one is shortened
// in the menu's own copy.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "engine/boot/boot_now.h"

namespace engine {

class Engine;

// Runs the menu and sets the list's choice; the default of hook 0xFFFF001B. kUnsupported without a console
// output or with an empty list.
base::Status ShowTextBootMenu(Engine& engine, BootNowList& list);

// The boot pop-up through the POST services' PopupMenu, the handler of hook 0xFFFF001B: one item per entry (a
// disabled one as a hot-key-only item after the others) and a last "Enter Setup". Choosing an entry sets the list's
// choice, "Enter Setup" asks for setup, Escape boots as the defaults say; a failure leaves the choice at 0. The
// pending boot flow and BootFlow end at 0 whatever happened.
base::Status ShowBootPopupMenu(Engine& engine, BootNowList& list);

// The entry that "boot using defaults" takes: the list index of the first option that the cached BootOrder names
// and that is active; 0 when there is none.
uint16_t DefaultBootChoice(Engine& engine);

}  // namespace engine
