// What the pop-up workers keep between calls: the templates whose string ids they reuse, the one information box
// that may stay on screen, and the progress boxes handed out to callers.
#pragma once

#include <array>
#include <memory>

#include "engine/popups/message_box_control.h"
#include "uefi/types.h"

namespace engine {

struct PopupState {
  PopupState() = default;
  ~PopupState();
  PopupState(const PopupState&) = delete;
  PopupState& operator=(const PopupState&) = delete;

  MessageBoxTemplate message_box;
  MessageBoxTemplate options_box;
  MessageBoxTemplate progress_box;
  MessageBoxTemplate info_box;

  std::unique_ptr<MessageBoxControl> shown_info_box;
  uefi::Event info_box_timer = nullptr;

  // A caller's handle is trusted only when it is one of these.
  static constexpr size_t kMostProgressBoxes = 4;
  std::array<std::unique_ptr<MessageBoxControl>, kMostProgressBoxes> progress_boxes;
};

}  // namespace engine
