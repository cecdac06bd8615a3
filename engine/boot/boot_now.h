// The boot-now list: what the boot pop-up offers, one entry per boot-menu entry in list order, each with its own
// copy of the entry's name (a menu may shorten what it shows without touching the option). After a choice the
// chosen entry boots first and then, should it return, every other entry that is not disabled.
#pragma once

#include <cstdint>
#include <span>

#include "base/list.h"
#include "base/result.h"
#include "base/text.h"

namespace engine {

class Engine;

struct BootNowEntry {
  base::Text name;
  uint32_t index = 0;  // the boot-menu entry, in list order
};

class BootNowList {
 public:
  // Enters setup's preparation, writes BootNowCount, reloads the current values and sets the text screen to 100 x
  // 31; then one entry per count read back (2 when BootNowCount cannot be read). The reload's failure is returned
  // before the list is built.
  base::Status Build(Engine& engine);

  std::span<const BootNowEntry> entries() const { return {entries_.begin(), entries_.size()}; }
  size_t count() const { return entries_.size(); }

  // The entry chosen in a boot menu.
  uint16_t choice = 0;

 private:
  base::List<BootNowEntry> entries_;
};

// The chosen entry, then, should it return, every other entry of the list that is not disabled, in entry order;
// nothing when setup has been asked for.
void BootChosenThenOthers(Engine& engine, const BootNowList& list);

}  // namespace engine
