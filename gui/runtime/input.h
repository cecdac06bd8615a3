// What the GUI is handed by the layers around it: keys and their mapping to the engine's actions, the pointer,
// the clock, and the loop's duties towards the setup application and the engine. gui/ includes nothing of those
// layers; driver/ or setup/ supply these interfaces.
#pragma once

#include <cstdint>

#include "base/status.h"

namespace gui {

// The 20-byte key record of the key-code input: UEFI key data first, then bytes the key map may read.
#pragma pack(push, 1)
struct KeyRecord {
  uint16_t scan_code = 0;
  char16_t unicode_char = 0;
  uint32_t shift_state = 0;
  uint8_t toggle_state = 0;
  uint8_t rest[11] = {};
};
#pragma pack(pop)
static_assert(sizeof(KeyRecord) == 20);

// A record with this toggle bit and no key is only a change of key state.
inline constexpr uint8_t kKeyStateOnly = 0x40;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // One waiting key, or kNotReady (or another error) when none.
  virtual base::Status ReadKey(KeyRecord& key) = 0;
  // Whether the rest of the queue is dropped after each key (the key-code input does; plain console input not).
  virtual bool drains_queue() const { return true; }
};

// The engine's key-to-action mapping.
class KeyMap {
 public:
  virtual ~KeyMap() = default;
  virtual uint8_t ActionFor(const KeyRecord& key) = 0;
};

// Button codes of the pointer device.
namespace pointer_button {
inline constexpr uint8_t kLeft = 6;
inline constexpr uint8_t kRight = 1;
inline constexpr uint8_t kThird = 4;
inline constexpr uint8_t kWheelUp = 7;
inline constexpr uint8_t kWheelDown = 10;
}  // namespace pointer_button

struct PointerState {
  int32_t x = 0;
  int32_t y = 0;
  bool left = false;
  bool right = false;
  bool third = false;
  bool up_event = false;
  bool down_event = false;
};

class PointerSource {
 public:
  virtual ~PointerSource() = default;
  // The state now, or kNotReady when neither position nor buttons changed since the last read.
  virtual base::Status ReadState(PointerState& state) = 0;
  // Once at the end of every main-loop pass: the device's own housekeeping.
  virtual void EndOfPass() {}
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t Milliseconds() = 0;
};

// What the main loop does for the setup application and the engine after the timers of each pass; the modal loop
// does neither.
class LoopDuties {
 public:
  virtual ~LoopDuties() = default;
  // The deferred page switch (and the deferred language change).
  virtual void RunPendingPageSwitch() {}
  // The engine's queue of form-package updates.
  virtual void DrainFormUpdates() {}
};

}  // namespace gui
