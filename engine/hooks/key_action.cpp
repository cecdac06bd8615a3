#include "engine/hooks/key_action.h"

#include <cstring>

#include "engine/core/engine.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint32_t kEitherShift = uefi::kRightShiftPressed | uefi::kLeftShiftPressed;

constexpr KeyActionRow kKeyActionTable[] = {
    {KeyAction::kEnter, u'\r', 0, 0},
    {KeyAction::kTab, u'\t', 0, 0},
    {KeyAction::kShiftTab, u'\t', 0, uefi::kShiftStateValid | kEitherShift},
    {KeyAction::kBackspace, u'\b', 0, 0},
    {KeyAction::kMinus, u'-', 0, 0},
    {KeyAction::kSpace, u' ', 0, 0},
    {KeyAction::kPlus, u'+', 0, 0},
    {KeyAction::kLeft, 0, uefi::scan::kLeft, 0},
    {KeyAction::kRight, 0, uefi::scan::kRight, 0},
    {KeyAction::kUp, 0, uefi::scan::kUp, 0},
    {KeyAction::kDown, 0, uefi::scan::kDown, 0},
    {KeyAction::kEscape, 0, uefi::scan::kEscape, 0},
    {KeyAction::kPageUp, 0, uefi::scan::kPageUp, 0},
    {KeyAction::kPageDown, 0, uefi::scan::kPageDown, 0},
    {KeyAction::kLetterK, u'k', 0, 0},
    {KeyAction::kLetterM, u'm', 0, 0},
    {KeyAction::kHome, 0, uefi::scan::kHome, 0},
    {KeyAction::kEnd, 0, uefi::scan::kEnd, 0},
};
static_assert(sizeof(kKeyActionTable) / sizeof(kKeyActionTable[0]) == 18);

constexpr uint32_t kModifierPairs[][2] = {
    {uefi::kRightShiftPressed, uefi::kLeftShiftPressed},
    {uefi::kRightControlPressed, uefi::kLeftControlPressed},
    {uefi::kRightAltPressed, uefi::kLeftAltPressed},
    {uefi::kRightLogoPressed, uefi::kLeftLogoPressed},
};

}  // namespace

bool MatchShiftState(uint32_t key, uint32_t mask) {
  key &= ~uefi::kShiftStateValid;
  mask &= ~uefi::kShiftStateValid;
  if (key == mask) return true;
  for (const auto& pair : kModifierPairs) {
    const uint32_t both = pair[0] | pair[1];
    if ((mask & both) == both) {
      if ((key & both) == 0) return false;
      key &= ~both;
      mask &= ~both;
    }
  }
  return key == mask;
}

KeyAction KeyToAction(const KeyRecord& key) {
  for (const KeyActionRow& row : kKeyActionTable) {
    if (key.unicode_char == row.unicode_char && key.scan_code == row.scan_code &&
        MatchShiftState(key.shift_state, row.shift_mask)) {
      return row.action;
    }
  }
  const char16_t c = key.unicode_char;
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return KeyAction::kLetter;
  if (c >= u'0' && c <= u'9') return KeyAction::kDigit;
  return KeyAction::kNone;
}

KeyAction DefaultMouseAction(const MouseRecord* mouse) {
  if (mouse == nullptr) return KeyAction::kNone;
  switch (mouse->kind) {
    case 1:
      return KeyAction::kEscape;
    case 2:
      return KeyAction::kPointer20;
    case 4:
      return KeyAction::kEnter;
    case 6:
      return KeyAction::kPointer21;
    case 9:
      return KeyAction::kPointer22;
    default:
      return KeyAction::kNone;
  }
}

uint64_t KeyToActionHandler(Engine&, uint64_t key_record, uint64_t) {
  return static_cast<uint64_t>(KeyToAction(*reinterpret_cast<const KeyRecord*>(key_record)));
}

uint64_t DefaultMouseActionHandler(Engine&, uint64_t mouse_record, uint64_t) {
  return static_cast<uint64_t>(DefaultMouseAction(reinterpret_cast<const MouseRecord*>(mouse_record)));
}

KeyAction GetKeyAction(Engine& engine, const KeyRecord& key) { return GetKeyAction(engine.hooks(), engine, key); }

KeyAction GetKeyAction(const HookTable& hooks, Engine& engine, const KeyRecord& key) {
  const std::optional<std::span<const HookHandler>> handlers = hooks.Find(Hook::kKeyAction);
  KeyRecord copy = key;
  if (!handlers) return KeyToAction(copy);
  uint64_t result = 0;
  for (HookHandler handler : *handlers) {
    copy = key;  // each handler sees the record as the caller passed it
    result = handler(engine, reinterpret_cast<uint64_t>(&copy), reinterpret_cast<uint64_t>(&copy));
  }
  return static_cast<KeyAction>(result);
}

KeyAction GetMouseAction(Engine& engine, const MouseRecord* mouse) {
  return static_cast<KeyAction>(engine.hooks().CallWithResult(engine, Hook::kMouseAction, DefaultMouseActionHandler,
                                                              reinterpret_cast<uint64_t>(mouse)));
}

}  // namespace engine
