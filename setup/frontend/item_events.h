// Item events: every active item of every page reports to OnItemEvent, which hands the report to the item's
// behaviour. This is where a choice on the screen becomes a value in the engine's variable cache, a question
// callback, a date or time where the question stores it, a page opened or a hot key run. Also the special
// submenu entries of the engine (boot entries, exit actions) and the opening of a form page by link.
#pragma once

#include <cstdint>

#include "setup/frontend/item_behaviour.h"

namespace setup {

// The context that OnItemEvent hands to behaviours: the visit's session sets it when the pages start and clears it
// (null) before they are freed. Without one, reports are dropped.
void SetItemEventContext(ItemContext* context);
ItemContext* GetItemEventContext();
// Whether an item event is being handled: its state is then the live one.
bool ItemEventRunning();

// The widget callback of every active item: `context` is the item's ItemRecord (all ones: none).
void OnItemEvent(uint64_t context, uint32_t code, void* detail);
// The same for a record and a context at hand, without the page state's round trip.
void DispatchItemEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail);

// The engine's special submenu entries: an entry of an expanded boot list boots it, an exit action runs; true when
// the entry was handled (its link must not be followed).
bool DoSpecialControlAction(ItemContext& context, ItemRecord& record);

// Makes a form page current and shows it, focused on its link to the page's form when it has one.
void OpenLinkedForm(ItemContext& context, PageItemNode& form_page, uint32_t page_index);
// Opens the linked form page (from the form page links) of an engine page index; nothing when none is linked.
void OpenLinkedFormByKey(ItemContext& context, uint32_t page_index);
// A question callback asked to leave the shown form (the engine's current page): a page below a tab goes back to
// its parent (kUnsupported: the form is left, nothing to ask), a tab's own form asks whether to leave setup
// (kSuccess). kUnsupported, and nothing happens, when no linked form page shows the engine's current page.
base::Status LeaveCurrentForm(ItemContext& context);

// The pieces of the engine kinds' reactions, for their behaviours.
void ActivateSubmenu(ItemContext& context, ItemRecord& record);
void ActivateAction(ItemContext& context, ItemRecord& record);
void ChooseOneOf(ItemContext& context, ItemRecord& record, const void* detail);
// A date (u16 year, u8 month, u8 day) or time (a 16-byte time record) into where the question stores it.
void ChangeDateTime(ItemContext& context, ItemRecord& record, const void* detail, bool date);
base::Status WriteDateTime(ItemContext& context, ItemRecord& record, base::Bytes value, bool date);
// The refresh of the open form after a value change, with item_event_in_progress set while it runs.
void RefreshAfterEvent(ItemContext& context, ItemRecord& record);
// The item's node under the return page reads its value again.
void MarkItemForReread(ItemContext& context, ItemRecord& record);
// Codes below 25 other than those with a meaning of their own are keys that no widget took.
bool IsPasswordKeyCode(uint32_t code);
// A key typed in a password box goes to the password dialog; a character outside 0x20-0x7E is cancelled.
void PasswordKey(ItemContext& context, uint32_t code, void* detail);
// A GUI item's payload handler with (record, detail), when it has one.
void RunPayloadHandler(ItemRecord& record, void* detail);

// The date record of a date and time question: a change of one field keeps the date valid. The day is lowered to
// the month's length when the month or the year changes (29 February stays in a leap year).
struct DateRecord {
  uint16_t year = 2000;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};
enum class DateField : uint8_t { kYear, kMonth, kDay, kHour, kMinute, kSecond };
uint8_t DaysInMonth(uint16_t year, uint8_t month);
void ChangeDateRecord(DateRecord& record, DateField field, uint16_t value);

}  // namespace setup
