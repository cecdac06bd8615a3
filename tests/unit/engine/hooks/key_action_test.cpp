#include "engine/hooks/key_action.h"

#include <gtest/gtest.h>

#include "uefi/text_console.h"

namespace engine {
namespace {

KeyRecord Key(char16_t c, uint16_t scan = 0, uint32_t shift = 0) {
  KeyRecord key{};
  key.unicode_char = c;
  key.scan_code = scan;
  key.shift_state = shift;
  return key;
}

TEST(KeyAction, MapsKeysThroughTheTable) {
  const uint32_t valid = uefi::kShiftStateValid;
  const struct {
    const char* what;
    KeyRecord key;
    KeyAction action;
  } cases[] = {
      {"shift-tab with left shift", Key(u'\t', 0, valid | uefi::kLeftShiftPressed), KeyAction::kShiftTab},
      {"shift-tab with right shift", Key(u'\t', 0, valid | uefi::kRightShiftPressed), KeyAction::kShiftTab},
      {"tab with control", Key(u'\t', 0, valid | uefi::kLeftControlPressed), KeyAction::kNone},
      {"plain tab, valid bit only", Key(u'\t', 0, valid), KeyAction::kTab},
      {"letter a", Key(u'a'), KeyAction::kLetter},
      {"k and m have their own actions", Key(u'k'), KeyAction::kLetterK},
      {"m", Key(u'm'), KeyAction::kLetterM},
      {"capital K is a letter", Key(u'K'), KeyAction::kLetter},
      {"digit", Key(u'7'), KeyAction::kDigit},
      {"escape with alt", Key(0, uefi::scan::kEscape, valid | uefi::kLeftAltPressed), KeyAction::kNone},
      {"escape", Key(0, uefi::scan::kEscape), KeyAction::kEscape},
      {"unlisted scan code", Key(0, uefi::scan::kF5), KeyAction::kNone},
      {"page down", Key(0, uefi::scan::kPageDown), KeyAction::kPageDown},
      {"enter", Key(u'\r'), KeyAction::kEnter},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyToAction(c.key), c.action) << c.what;
}

TEST(KeyAction, DefaultMouseMapping) {
  const struct {
    uint32_t kind;
    KeyAction action;
  } cases[] = {{1, KeyAction::kEscape},    {2, KeyAction::kPointer20}, {4, KeyAction::kEnter},
               {6, KeyAction::kPointer21}, {9, KeyAction::kPointer22}, {3, KeyAction::kNone}};
  for (const auto& c : cases) {
    MouseRecord mouse{0, 0, c.kind};
    EXPECT_EQ(DefaultMouseAction(&mouse), c.action) << c.kind;
  }
  EXPECT_EQ(DefaultMouseAction(nullptr), KeyAction::kNone);
}

}  // namespace
}  // namespace engine
