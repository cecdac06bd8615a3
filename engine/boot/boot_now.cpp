#include "engine/boot/boot_now.h"

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/core/engine.h"
#include "engine/core/main_start.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr uint32_t kMenuColumns = 100;
constexpr uint32_t kMenuRows = 31;
// What the list holds when the count written cannot be read back.
constexpr uint16_t kFallbackCount = 2;

}  // namespace

base::Status BootNowList::Build(Engine& engine) {
  PrepareSetupEntry(engine);
  uint16_t count = CountBootEntries(engine.boot().options);
  (void)uefi::Runtime().SetVariable(u"BootNowCount", &kBootNowCountGuid, var_attr::kBootService, sizeof count, &count);
  TRY(engine.variables().LoadVariableCache(Defaults::kCurrent));
  (void)engine.text().SetScreenSize(kMenuColumns, kMenuRows);

  uint64_t size = sizeof count;
  if (uefi::Runtime().GetVariable(u"BootNowCount", &kBootNowCountGuid, nullptr, &size, &count) != 0 ||
      size != sizeof count) {
    count = kFallbackCount;
  }
  entries_.Clear();
  TRY(entries_.Reserve(count));
  for (uint16_t i = 0; i < count; ++i) {
    const char16_t* name = GetBootEntryName(engine, i, /*from_boot_order=*/false);
    BootNowEntry entry;
    entry.name = TRY(base::Text::Copy(name != nullptr ? name : u""));
    entry.index = i;
    TRY(entries_.Append(std::move(entry)));
  }
  return base::kSuccess;
}

void BootChosenThenOthers(Engine& engine, const BootNowList& list) {
  if (engine.post().setup_requested != 0) return;
  (void)BootEntryByIndex(engine, list.choice);
  for (const BootNowEntry& entry : list.entries()) {
    if (entry.index == list.choice) continue;
    if (IsBootEntryDisabled(engine, entry.index, /*from_boot_order=*/false, /*by_order=*/false)) continue;
    (void)BootEntryByIndex(engine, static_cast<uint16_t>(entry.index));
  }
}

}  // namespace engine
