/*
 * Tests an on-screen keypad: where its keys lie, which of them type in an input mode, how pointer
 * readings become typed characters, and how the keys are drawn. The layout, the mode check and the
 * drawing are static functions of Keypad, while a Keypad object carries the held key from one
 * Track call to the next. The helpers find a key by the character it types and aim at its middle,
 * so the tests depend on no fixed coordinates for keys.
 */
#include "boards/qemu/mouse_keypad.h"

#include <gtest/gtest.h>

#include <vector>

namespace board {
namespace {

struct Point {
  int32_t x, y;
};
Point Centre(int key) {
  const Keypad::Key& k = Keypad::key(key);
  return {k.x + k.width / 2, k.y + k.height / 2};
}
int KeyTyping(char16_t c) {
  for (int i = 0; i < Keypad::kKeys; ++i) {
    if (Keypad::key(i).typed == c) return i;
  }
  // No key types the character; callers that go on to index a key need a result of 0 or more.
  return -1;
}

TEST(Keypad, KeysLieInsideTheWindowAndApartFromEachOther) {
  for (int i = 0; i < Keypad::kKeys; ++i) {
    const Keypad::Key& k = Keypad::key(i);
    EXPECT_GE(k.x, 0);
    EXPECT_LE(k.x + k.width, Keypad::kWidth);
    EXPECT_LE(k.y + k.height, Keypad::kHeight);
    // If two keys covered the same centre, KeyAt could return only one of them and the other's
    // check would fail.
    EXPECT_EQ(Keypad::KeyAt(Centre(i).x, Centre(i).y), i);
  }
  EXPECT_EQ(Keypad::KeyAt(0, 0), -1);  // the window's edge is no key
  EXPECT_EQ(Keypad::KeyAt(Keypad::kWidth, Keypad::kHeight), -1);
}

TEST(Keypad, TheInputModeDecidesWhichKeysType) {
  const struct {
    char16_t c;
    bool decimal, hex;
  } cases[] = {{u'7', true, true}, {u'A', false, true}, {0x0008, true, true}, {0x000D, true, true}};
  for (const auto& c : cases) {
    const int key = KeyTyping(c.c);
    ASSERT_GE(key, 0) << static_cast<int>(c.c);
    // Mode 1 is the decimal case and mode 3 the hexadecimal one; in mode 0 no key listed here
    // types. Backspace (0x0008) and carriage return (0x000D) work in both typing modes.
    EXPECT_EQ(Keypad::Enabled(key, 1), c.decimal) << static_cast<int>(c.c);
    EXPECT_EQ(Keypad::Enabled(key, 3), c.hex) << static_cast<int>(c.c);
    EXPECT_FALSE(Keypad::Enabled(key, 0)) << static_cast<int>(c.c);
  }
}

TEST(Keypad, APressAndReleaseOnOneKeyTypesIt) {
  const Point seven = Centre(KeyTyping(u'7'));
  const Point eight = Centre(KeyTyping(u'8'));
  const Point a = Centre(KeyTyping(u'A'));
  struct Step {
    bool inside;
    Point at;
    bool left;
    char16_t typed;
  };
  const struct {
    const char* what;
    uint32_t mode;
    std::vector<Step> steps;
  } cases[] = {
      {"click", 3, {{true, seven, true, 0}, {true, seven, false, u'7'}}},
      {"held over several reads", 3, {{true, seven, true, 0}, {true, seven, true, 0}, {true, seven, false, u'7'}}},
      {"moved to another key", 3, {{true, seven, true, 0}, {true, eight, true, 0}, {true, eight, false, 0}}},
      {"off and back while held", 3, {{true, seven, true, 0}, {true, eight, true, 0}, {true, seven, false, 0}}},
      {"left the window", 3, {{true, seven, true, 0}, {false, seven, true, 0}, {true, seven, false, 0}}},
      {"a letter in decimal mode", 1, {{true, a, true, 0}, {true, a, false, 0}}},
      {"release without a press", 3, {{true, seven, false, 0}}},
  };
  for (const auto& c : cases) {
    Keypad keypad;
    // Track returns 0 until the button is released over the key it went down on. Leaving that key
    // or the window drops the press for good, so coming back before the release types nothing.
    for (const Step& s : c.steps) EXPECT_EQ(keypad.Track(s.inside, s.at.x, s.at.y, s.left, c.mode), s.typed) << c.what;
    EXPECT_LT(keypad.pressed(), 0) << c.what;
  }
}

TEST(Keypad, ThePressedKeyIsDrawnHighlighted) {
  std::vector<uint32_t> plain(Keypad::kWidth * Keypad::kHeight), pressed(plain.size());
  const int seven = KeyTyping(u'7');
  Keypad::Render(plain, 3, -1);
  Keypad::Render(pressed, 3, seven);
  const Keypad::Key& k = Keypad::key(seven);
  // The pixel one step in from the key's top left corner; the buffer is row by row, so the index
  // is y * kWidth + x.
  const size_t corner = static_cast<size_t>(k.y + 1) * Keypad::kWidth + static_cast<size_t>(k.x + 1);
  EXPECT_NE(plain[corner], pressed[corner]);
  const size_t outside = size_t{2} * Keypad::kWidth + 2;
  EXPECT_EQ(plain[outside], pressed[outside]);
  std::vector<uint32_t> too_small(10, 7);
  Keypad::Render(too_small, 3, -1);  // refused, not overrun
  EXPECT_EQ(too_small[9], 7u);
}

}  // namespace
}  // namespace board
