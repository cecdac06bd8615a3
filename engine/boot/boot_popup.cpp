#include "engine/boot/boot_popup.h"

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/core/engine.h"
#include "uefi/firmware.h"

namespace engine {

void BootChosenThenOthers(Engine& engine) {
  if (engine.post().setup_requested != 0) return;
  const uint16_t chosen = engine.boot().boot_menu_choice;
  (void)BootEntryByIndex(engine, chosen);
  const uint16_t entries = CountBootEntries(engine.boot().options);
  for (uint16_t i = 0; i < entries; ++i) {
    if (i == chosen || IsBootEntryDisabled(engine, i, /*from_boot_order=*/false, /*by_order=*/false)) continue;
    (void)BootEntryByIndex(engine, i);
  }
}

uint64_t BbsPopupHook(Engine& engine, uint64_t, uint64_t) {
  constexpr uint32_t kCalled = 0x55AA55AA;
  uefi::Runtime().SetVariable(u"BbsPopupCalled", &kBbsPopupCalledGuid, var_attr::kBootService, sizeof kCalled,
                              &kCalled);
  BootChosenThenOthers(engine);
  return 0;
}

}  // namespace engine
