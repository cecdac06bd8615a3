// The engine's start-up state and the POST flags that live beside it. Other drivers read the state through the
// POST services; the addresses of some of these bytes are handed to an outside override, so they stay bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

enum class PostState : uint64_t {
  kDriverLoaded = 0,
  kTextPostScreen = 1,
  kLogoShown = 2,
  kPostWait = 3,
  kEnteringSetup = 4,
  kInSetup = 5,
  kBootMenuRequested = 6,
  kBooting = 7,
};

// Bits of the console protocols seen so far.
namespace console_kind {
inline constexpr uint32_t kGraphicsOutput = 0x1;
inline constexpr uint32_t kConsoleControl = 0x2;
inline constexpr uint32_t kTextInput = 0x4;
inline constexpr uint32_t kTextOutput = 0x8;
inline constexpr uint32_t kPointer = 0x10;
inline constexpr uint32_t kPostScreenNeeds = 0xF;
}  // namespace console_kind

enum class AccessLevel : uint32_t { kNoPassword = 0, kUser = 1, kAdministrator = 2 };

// The POST flag bytes lie together: an outside override is handed their address, and finds the POST screen's
// readiness in the third.
struct PostFlags {
  uint8_t setup_running = 0;
  uint8_t post_messages_enabled = 1;
  uint8_t post_screen_ready = 0;
  uint8_t stay_in_setup = 0;
};
static_assert(offsetof(PostFlags, post_screen_ready) == 2);

struct PostGlobals {
  PostState state = PostState::kDriverLoaded;
  uint64_t main_start_depth = 0;
  uint8_t setup_requested = 0;
  uint32_t pending_boot_flow = 0;
  AccessLevel access_level = AccessLevel::kNoPassword;
  PostFlags flags;
  uint8_t logo_active = 0;
  uint32_t consoles_present = 0;
  uint8_t post_text_attribute = 0;
  uint64_t cursor_column = 0;
  uint64_t cursor_row = 0;
  uint8_t reset_on_exit = 0;
};

// Data that the engine's boot, language and logo code keep and an outside override is handed the addresses of.
struct SharedPostData {
  void* languages = nullptr;
  uint64_t language_count = 0;
  uint16_t boot_placeholder = 0;
  uint16_t driver_placeholder = 0;
  void* logo_table = nullptr;
  uint64_t logo_table_key = 0;
};

// The one progress bar of the POST services, in pixels and blue-green-red-reserved colours.
struct ProgressBar {
  uint64_t x = 0, y = 0, width = 0, height = 0;
  uint32_t background = 0, frame = 0, fill = 0;
  uint64_t step = 0;
  uint64_t position = 0;
  uint8_t visible = 0;
  uint8_t open = 0;
};

}  // namespace engine
