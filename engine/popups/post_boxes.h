// The engine's own message boxes of the POST services: the message box, the information box that stays on screen,
// the box with a caller's buttons and key filters, and the progress box. They run on the text screen before the
// graphical setup and after it.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "uefi/types.h"

namespace engine {

class Engine;

// A key that ends an options box, and the key reported back: scan code, character and shift state (as a mask in a
// filter, as the key had it in the report).
#pragma pack(push, 1)
struct KeyFilter {
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_state;
};
#pragma pack(pop)
static_assert(sizeof(KeyFilter) == 8);

// The answer when a box could not run.
inline constexpr uint8_t kNoAnswer = 255;

// Shows title and message with the buttons of type and stores the answer (0 first button, 1 second or Escape).
// kOutOfResources, with the answer kNoAnswer, when the box cannot be made.
base::Result<void> ShowPostMessageBox(Engine& engine, const char16_t* title, const char16_t* message, uint8_t type,
                                      uint8_t* answer);

// Draws a box without buttons and leaves it on screen; with seconds not 0 a one-shot timer erases it again and is
// handed back in event. Only one information box is shown at a time: a new one replaces the old.
base::Result<void> RunInfoBox(Engine& engine, const char16_t* title, const char16_t* message, uint64_t seconds,
                              uefi::Event* event);

struct OptionsBoxRequest {
  const char16_t* title = nullptr;
  const char16_t* message = nullptr;
  const char16_t* legend = nullptr;
  uint32_t type = 0;  // colour style; bit 0x1000 clears the screen first
  uint8_t style = 0;  // the button kind and justification
  const uint16_t* labels = nullptr;
  uint16_t label_count = 0;
  const KeyFilter* filters = nullptr;
  uint16_t filter_count = 0;
};

inline constexpr uint32_t kClearScreenFirst = 0x1000;

// Runs the box until it is answered or a filter key comes (then the key is reported and the answer left as it was).
base::Result<void> RunMessageBoxWithOptions(Engine& engine, const OptionsBoxRequest& request, uint8_t* answer,
                                            KeyFilter* key);

enum class ProgressAction : uint8_t { kOpen = 1, kUpdate = 2, kClose = 3 };

// Open hands back a box in handle; update moves it to value percent, shows a new message when one is given and
// reports a key typed meanwhile in key; close removes it. A handle this engine did not hand out is refused.
base::Result<void> RunProgressBox(Engine& engine, uint8_t action, const char16_t* title, const char16_t* message,
                                  const char16_t* text, uint64_t value, void** handle, KeyFilter* key);

}  // namespace engine
