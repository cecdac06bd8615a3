// The engine is the system's form browser: its Form Browser 2 lets other drivers show their forms in setup
// (SendForm) and, from inside the Config Access callbacks that the engine makes, read or change the engine's copy of
// their variables (BrowserCallback). The copy reaches NVRAM only when setup saves.
#pragma once

#include <cstdint>
#include <optional>

#include "base/list.h"
#include "base/result.h"
#include "base/text.h"
#include "uefi/form_browser.h"
#include "uefi/guid.h"
#include "uefi/hii.h"

namespace engine {

class Engine;

// Removes a Form Browser 2 that another driver installed, so that the engine's is the one found. kNotFound without
// another browser; the caller goes on whatever the result.
base::Status RemoveOtherFormBrowser();

// The protocol's table; its members reach the installed engine.
uefi::FormBrowser2 FormBrowserTable();

// What the members do, on a given engine.
base::Status SendForm(Engine& engine, uefi::HiiHandle* handles, uint64_t handle_count, const uefi::Guid* formset);
// `size` is in bytes. Outside a callback that the engine made: kUnsupported. A name/value store: kUnsupported; an
// EFI varstore: kInvalidParameter; no such variable: kNotFound. A store honours every OFFSET/WIDTH block of the
// configuration and refuses one that runs past the variable, writing nothing.
base::Status BrowserCallback(Engine& engine, uint64_t* size, char16_t* results, bool retrieve, const uefi::Guid* guid,
                             const char16_t* name);

}  // namespace engine
