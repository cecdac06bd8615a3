// The POST screen: the boot logo on the graphics screen with its setup hint, or the text POST screen with its
// badge and sign-on line. Set up once the consoles exist; the text screen may be drawn again later (Tab, a message
// that needs text, the POST services' ShowTextScreen).
#pragma once

#include <cstdint>

#include "base/status.h"

namespace engine {

class Engine;

void InitPostScreen(Engine& engine);
void RedrawPostScreen(Engine& engine);

// The logo leaves for the text POST screen: kUnsupported unless POST messages are on, the logo is shown and there
// is a screen.
base::Status ShowTextScreen(Engine& engine);

// The graphics mode for the panel from its EDID: its native mode when the quiet-boot setting asks for it, else
// 1024 x 768.
void SelectEdidMode(Engine& engine);

// The hint of the logo screen.
inline constexpr char16_t kSetupHint[] = u"Please press DEL or F2 to enter UEFI BIOS setting";

// Handlers of the boot-logo hook, in the order the hook table runs them, and of the boot hooks that choose the mode.
uint64_t DrawBootLogo(Engine& engine, uint64_t, uint64_t);
uint64_t HideSetupHint(Engine& engine, uint64_t, uint64_t);
uint64_t ShowUhdHint(Engine& engine, uint64_t, uint64_t);
uint64_t HideUhdHint(Engine& engine, uint64_t, uint64_t);
uint64_t SelectEdidModeHandler(Engine& engine, uint64_t, uint64_t);

}  // namespace engine
