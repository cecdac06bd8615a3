// Keys and pointer actions translated into the engine's action codes. The GUI's main loop maps every key this way.
#pragma once

#include <cstdint>

namespace engine {

// The 20-byte key record that the key-code input delivers: it starts like the UEFI key data, and the bytes after
// the toggle state are copied along unread.
#pragma pack(push, 1)
struct KeyRecord {
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_state;
  uint8_t toggle_state;
  uint8_t rest[11];
};
#pragma pack(pop)
static_assert(sizeof(KeyRecord) == 20);

// A record with this toggle bit carries only a key state, no key.
inline constexpr uint8_t kKeyStateOnly = 0x40;

enum class KeyAction : uint8_t {
  kNone = 0,
  kLeft = 1,
  kRight = 2,
  kUp = 3,
  kDown = 4,
  kPageUp = 5,
  kPageDown = 6,
  kTab = 7,
  kShiftTab = 8,
  kEnter = 9,
  kPlus = 10,
  kMinus = 11,
  kBackspace = 12,
  kEscape = 13,
  kLetter = 14,
  kDigit = 15,
  kLetterK = 16,
  kLetterM = 17,
  kHome = 18,
  kEnd = 19,
  kPointer20 = 20,
  kPointer21 = 21,
  kPointer22 = 22,
  kSpace = 24,
};

// A pointer action in the text screen.
struct MouseRecord {
  uint32_t row;
  uint32_t column;
  uint32_t kind;
};

struct KeyActionRow {
  KeyAction action;
  char16_t unicode_char;
  uint16_t scan_code;
  uint32_t shift_mask;
};

// Whether a key's shift state satisfies a row's mask: a mask naming both keys of a modifier pair accepts either
// side; every other modifier must be exactly as in the mask.
bool MatchShiftState(uint32_t key, uint32_t mask);
KeyAction KeyToAction(const KeyRecord& key);
KeyAction DefaultMouseAction(const MouseRecord* mouse);

class Engine;
class HookTable;
// Through hook 0xFFFF0007 (default KeyToAction); each handler sees the record as the caller passed it.
KeyAction GetKeyAction(Engine& engine, const KeyRecord& key);
KeyAction GetKeyAction(const HookTable& hooks, Engine& engine, const KeyRecord& key);
// Through hook 0xFFFF001F (default DefaultMouseAction).
KeyAction GetMouseAction(Engine& engine, const MouseRecord* mouse);

// The table's handlers for hooks 0xFFFF0007 and 0xFFFF001F: a takes the record's address.
uint64_t KeyToActionHandler(Engine& engine, uint64_t key_record, uint64_t unused);
uint64_t DefaultMouseActionHandler(Engine& engine, uint64_t mouse_record, uint64_t unused);

}  // namespace engine
