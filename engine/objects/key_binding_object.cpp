#include "engine/objects/key_binding_object.h"

#include "engine/objects/action_source.h"

namespace engine {

base::Result<void> KeyBindingObject::Initialize(const KeyBindingRow& row) {
  row_ = row;
  return {};
}

base::Result<void> KeyBindingObject::HandleAction(ActionSource& source) {
  const KeyRecord* key = source.key();
  if (key == nullptr || key->scan_code != row_.scan_code || key->unicode_char != row_.unicode_char ||
      !MatchShiftState(key->shift_state, row_.shift_mask)) {
    return base::kUnsupported;
  }
  Report(cookie());
  source.ClearAction();
  return {};
}

}  // namespace engine
