#include "engine/hooks/hook_table.h"

#include <gtest/gtest.h>

#include "engine/hooks/key_action.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

int calls = 0;
uint64_t Record(Engine&, uint64_t a, uint64_t) {
  calls = calls * 10 + static_cast<int>(a);
  return 0x100 | a;
}
uint64_t ReturnTwo(Engine&, uint64_t, uint64_t) { return 0x202; }
uint64_t Default(Engine&, uint64_t a, uint64_t) {
  calls = -1;
  return 77 + a;
}

constexpr HookHandler kTwo[] = {Record, ReturnTwo};
constexpr HookGroup kGroups[] = {
    {Hook::kPostPassword, kTwo},
    {Hook::kBeforeBoot, kTwo},
    {Hook::kUnused, {}},
};
constexpr HookTable kTable(kGroups);

Engine& NoEngine() { return *reinterpret_cast<Engine*>(alignof(std::max_align_t)); }

TEST(HookTable, AbsentRunsTheDefaultAndEmptyRunsNothing) {
  calls = 0;
  kTable.Call(NoEngine(), Hook::kUnused, Default);
  EXPECT_EQ(calls, 0) << "a listed hook without handlers runs neither handlers nor the default";
  EXPECT_EQ(kTable.CallWithResult(NoEngine(), Hook::kUnused, Default, 1), 0u);

  EXPECT_EQ(kTable.CallWithResult(NoEngine(), Hook::kSetupPagesReady, Default, 3), 80u);
  EXPECT_EQ(calls, -1);

  calls = 0;
  EXPECT_EQ(kTable.CallWithResult(NoEngine(), Hook::kBeforeBoot, Default, 4), 0x202u) << "the last handler's result";
  EXPECT_EQ(calls, 4);
}

TEST(HookTable, PasswordHookOrsTheLowBytesOfAllHandlers) {
  calls = 0;
  EXPECT_EQ(kTable.CallPasswordHook(NoEngine(), Default), 0x202u | 0x00u);
  constexpr HookHandler kOne[] = {Record};
  constexpr HookGroup kPassword[] = {{Hook::kPostPassword, kOne}, {Hook::kPostPassword, kTwo}};
  EXPECT_EQ(HookTable(std::span(kPassword, 1)).CallPasswordHook(NoEngine(), Default), 0x100u);
}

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
  } cases[] = {{1, KeyAction::kEscape}, {2, KeyAction::kPointer20}, {4, KeyAction::kEnter},
               {6, KeyAction::kPointer21}, {9, KeyAction::kPointer22}, {3, KeyAction::kNone}};
  for (const auto& c : cases) {
    MouseRecord mouse{0, 0, c.kind};
    EXPECT_EQ(DefaultMouseAction(&mouse), c.action) << c.kind;
  }
  EXPECT_EQ(DefaultMouseAction(nullptr), KeyAction::kNone);
}

}  // namespace
}  // namespace engine
