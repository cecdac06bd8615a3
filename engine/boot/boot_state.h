// What the boot phase keeps for the life of the engine: the option lists, the POST hot keys and the launch state.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/boot/boot_now.h"
#include "engine/boot/boot_options.h"
#include "engine/boot/post_hot_keys.h"
#include "uefi/types.h"

namespace engine {

struct BootState {
  BootOptions options;
  PostHotKeys hot_keys;
  BootNowList boot_now;  // the boot pop-up's entries, kept until the next build
  uefi::Handle last_boot_image = nullptr;
  uint32_t logo_width = 0;  // the resolution the logo was drawn at; 0 when no logo was drawn
  uint32_t logo_height = 0;
  uefi::Event shell_events[2] = {nullptr, nullptr};
  void* shell_registrations[2] = {nullptr, nullptr};
  uefi::Handle post_key_query_handle = nullptr;
  bool setup_entry_prepared = false;
  // The legacy option whose devices the legacy priority page shows, by number, and the one kept across a reload.
  std::optional<uint16_t> selected_bbs_option;
  std::optional<uint16_t> remembered_bbs_option;
  uint16_t boot_menu_choice = 0;  // the boot-menu entry chosen in the last boot pop-up
};

}  // namespace engine
