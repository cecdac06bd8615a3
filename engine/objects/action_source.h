// The one way input reaches the engine's objects: a pending action, filled from the 100 ms timer's ticks and from
// the keyboard, that an object may consume.
#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "engine/objects/action_record.h"
#include "uefi/types.h"

namespace engine {

inline constexpr uint64_t kActionTickPeriod100ns = 1'000'000;  // 100 ms

class ActionSource {
 public:
  // Starts the periodic timer at TPL_CALLBACK. A source whose timer could not start still yields keys.
  static base::Result<std::unique_ptr<ActionSource>> Create();
  ~ActionSource();
  ActionSource(const ActionSource&) = delete;
  ActionSource& operator=(const ActionSource&) = delete;

  // Makes sure an action is pending: the one already there, else the ticks counted since the last timer action,
  // else a key that comes within 50 ms. kUnsupported, with nothing pending, when none of these is there.
  base::Result<void> GetAction();
  // Forgets the pending action; the tick count and the timer stay.
  void ClearAction() { pending_ = NoAction{}; }
  // Puts an action in place of the pending one; the text screen's pointer input arrives this way.
  void SetAction(const ActionRecord& action) { pending_ = action; }

  const ActionRecord& pending() const { return pending_; }
  bool has_pending() const { return !std::holds_alternative<NoAction>(pending_); }
  const KeyRecord* key() const { return std::get_if<KeyRecord>(&pending_); }
  const TimerTicks* ticks() const { return std::get_if<TimerTicks>(&pending_); }
  const MouseRecord* mouse() const { return std::get_if<MouseRecord>(&pending_); }
  bool has_timer() const { return timer_ != nullptr; }
  // True while some source exists: an engine box, menu or prompt is reading the keyboard, so the keys are its own
  // and the POST hot-key timer leaves them in the queue.
  static bool AnyReading() { return live_count_ != 0; }

 private:
  ActionSource() = default;
  static void EFIAPI OnTick(uefi::Event event, void* context);
  uint32_t TakeTicks();

  ActionRecord pending_ = NoAction{};
  volatile uint32_t ticks_ = 0;
  uefi::Event timer_ = nullptr;
  static uint32_t live_count_;
};

}  // namespace engine
