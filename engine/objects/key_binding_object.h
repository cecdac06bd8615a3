// A hot key of the text-mode front end: it takes one key, under a shift-state mask, and reports it.
#pragma once

#include <cstdint>

#include "engine/objects/engine_object.h"

namespace engine {

struct KeyBindingRow {
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_mask;
  uint32_t flag;
};

class KeyBindingObject : public EngineObject {
 public:
  explicit KeyBindingObject(Engine& engine) : EngineObject(engine) {}

  base::Result<void> Initialize(const KeyBindingRow& row);
  // Takes only a key whose scan code and character are the row's and whose shift state the mask accepts: reports
  // the cookie, clears the action and succeeds.
  base::Result<void> HandleAction(ActionSource& source) override;

  uint32_t flag() const { return row_.flag; }

 private:
  KeyBindingRow row_{};
};

}  // namespace engine
