// The memory timing readouts of the Advanced Mode memory pages: next to a timing setting, the value the memory
// controller runs with on each channel, and next to a voltage setting the measured voltage. A setting has them when
// the board's memory information knows its prompt (the prompt's string id is the item key); its prompt narrows to
// make room. The readouts are board facts: they are read again every few ticks while the form is shown.
#pragma once

#include <cstdint>
#include <optional>

#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"

namespace setup {

// The forms whose settings carry readouts.
inline constexpr uint16_t kTuningFormId = 10009;
inline constexpr uint16_t kMemoryFormId = 10401;

// The style of the k-th readout of a setting of that level (1 for two channels, 255 for a voltage), and of the
// prompt that a readout stands beside.
uint32_t TimingCellStyle(uint8_t level, uint8_t k);
uint32_t NarrowPromptStyle(uint32_t prompt_style, uint8_t level);

// Adds the readouts to a setup row of the form, when the board knows the row's setting; nothing otherwise.
void AddMemoryTimingCells(ItemContext& context, PageItemNode& row, uint16_t form_id);

// The text of a readout, from the board's memory information; nullopt when it gives none.
std::optional<ItemValue> ReadMemoryTimingCell(ItemContext& context, ItemRecord& record);

}  // namespace setup
