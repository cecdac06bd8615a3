// The POST hot keys: DEL, F2 and the keypad '.' request setup, F8 the boot menu, Tab leaves the logo for the text
// screen, and each Key#### variable whose Boot#### is unchanged boots its option. They are read while the POST
// screen waits, by a 500 ms timer until the boot phase starts, and by the password and drive prompts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/array.h"
#include "base/result.h"
#include "uefi/types.h"

namespace engine {

class Engine;

struct PostHotKeyEntry {
  uint16_t scan_code = 0;
  uint16_t unicode_char = 0;
  uint32_t shift_mask = 0;  // bit 31 always set
  uint16_t boot_option = 0;
  uint32_t option_crc = 0;
};

inline constexpr uint16_t kNoHotKeyOption = 0xFFFF;

class PostHotKeys {
 public:
  // Empties the list, says in BootOptionSupport that hot keys are supported and reads every Key#### variable.
  void Prepare();
  // One Key#### variable: added when its Boot#### exists and still has the CRC that the key recorded.
  void AddKeyOption(std::u16string_view name);
  void Clear() {
    entries_ = {};
    count_ = 0;
  }
  void Trim();
  std::span<const PostHotKeyEntry> entries() const { return {entries_.begin(), count_}; }

  // The default of the POST hot-key hook: reads the waiting keys, acts on the first and drops the rest.
  base::Status Check(Engine& engine);

  // The 500 ms timer that runs the hot-key hook until the boot phase closes it.
  void StartTimer(Engine& engine);
  void StopTimer();
  bool timer_running() const { return timer_ != nullptr; }

  uint16_t hot_key_boot_option() const { return hot_key_boot_option_; }
  void set_hot_key_boot_option(uint16_t number) { hot_key_boot_option_ = number; }
  bool boot_menu_message_shown() const { return boot_menu_message_shown_; }

 private:
  base::Result<void> Append(const PostHotKeyEntry& entry);
  void Act(Engine& engine, const struct KeyPress& key);
  static void EFIAPI OnTimer(uefi::Event event, void* context);

  base::Array<PostHotKeyEntry> entries_;
  size_t count_ = 0;
  uint16_t hot_key_boot_option_ = kNoHotKeyOption;
  bool boot_menu_message_shown_ = false;
  uefi::Event timer_ = nullptr;
};

// Fills the whole graphics screen black.
void ClearGraphicsScreen(Engine& engine);

// The hook handler form of PostHotKeys::Check, for the hook table and the timers.
uint64_t CheckPostHotKeys(Engine& engine, uint64_t context, uint64_t value);

}  // namespace engine
