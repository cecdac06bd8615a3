// Item values: every item that shows a value gets it through GetItemValue, which asks the item's behaviour; the
// behaviours know where each kind's value lives (the engine's variable cache, its strings, the clock or a
// variable for dates and times, a dialog's fields, the page's own state). Also the title path of an engine page.
//
// A value is a new buffer and a length in bytes; texts are UTF-16 with their terminator, which the length counts.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "setup/frontend/item_behaviour.h"

namespace setup {

// The value of the item; nullopt when it has none.
std::optional<ItemValue> GetItemValue(ItemContext& context, ItemRecord& record);

// "Top\Middle\Page" for an engine page: its ancestors' titles, the top page's first, joined by single backslashes.
// Under favourites navigation only the titles from the favourites form down to `favorites_depth` levels are kept.
// Null for page 0 or a page that does not exist.
std::optional<base::Text> BuildPageTitlePath(ItemContext& context, uint32_t page_index);

// A text value: the characters and a terminator, length counting it.
std::optional<ItemValue> TextItemValue(base::Ucs2View text);
// The text of a string id (none for 0xFFFF or a string that does not exist) as a value.
std::optional<ItemValue> HiiTextValue(ItemContext& context, uint64_t hii_handle, uint16_t string_id);

// The readings of the engine kinds, for their behaviours.
std::optional<ItemValue> ReadPrompt(ItemContext& context, ItemRecord& record);
std::optional<ItemValue> ReadHelp(ItemContext& context, ItemRecord& record);
std::optional<ItemValue> ReadTextTwo(ItemContext& context, ItemRecord& record);
// A date or time question where it is stored (the clock, the wake-up time or its variable): a 16-byte time record.
std::optional<ItemValue> ReadDateTime(ItemContext& context, ItemRecord& record);
// The index of the one-of's current option (8 bytes); a cached value that is no option is repaired first.
std::optional<ItemValue> ReadOneOfIndex(ItemContext& context, ItemRecord& record);
// The question's bytes in the current values.
std::optional<ItemValue> ReadCachedQuestion(ItemContext& context, ItemRecord& record);
// Zeros of the question's width: a stored password is never shown.
std::optional<ItemValue> ReadBlankPassword(ItemContext& context, ItemRecord& record);
// A board fact on a form, while its form is the open one.
std::optional<ItemValue> ReadBoardInfo(ItemContext& context, ItemRecord& record);
// The setup string whose id is the low 16 bits of the kind (GUI rows without a value of their own).
std::optional<ItemValue> ReadSetupStringOfKind(ItemContext& context, ItemRecord& record);

// The built-in behaviours of the GUI kinds whose values this file knows; null for other kinds.
const ItemBehaviour* BuiltInGuiBehaviour(uint32_t kind);

}  // namespace setup
