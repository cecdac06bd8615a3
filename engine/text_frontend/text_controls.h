// The controls of the text-mode setup screen, one class per kind of question or statement, made by the control
// list frame for each control record of its page.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/text_frontend/text_frontend.h"

namespace engine {

inline constexpr uint8_t kFocusedAttribute = 0x1F;  // white on blue
inline constexpr uint8_t kGreyForeground = 0x08;

// The control for the record's kind; null for a kind that has none.
std::unique_ptr<FrameControl> MakeControl(TextFrame& frame, const SetupControl& record, uint32_t position);

// The rows of the exit page, in order: fail-safe and optimized defaults, save and exit, exit without saving, save
// and reset, reset without saving.
inline constexpr size_t kExitRowCount = 6;
std::unique_ptr<FrameControl> MakeExitRow(TextFrame& frame, size_t row);

}  // namespace engine
