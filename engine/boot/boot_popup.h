// What happens after a choice in the boot pop-up: the chosen boot-menu entry boots, and when it returns every other
// entry that is not disabled boots in turn.
#pragma once

#include <cstdint>

namespace engine {

class Engine;

// Nothing while setup is requested; otherwise the entry in BootState::boot_menu_choice, then the others in entry
// order. The default of the boot pop-up hook.
void BootChosenThenOthers(Engine& engine);

// The handler this firmware places on the boot pop-up hook: it marks BbsPopupCalled, then boots as above.
uint64_t BbsPopupHook(Engine& engine, uint64_t, uint64_t);

}  // namespace engine
