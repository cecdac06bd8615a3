// The selection list: the options of a one-of control (mode 0), or a caller's items with hot keys, separators and
// a help area (mode 1). A list longer than the screen allows scrolls, with a scroll bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "engine/hooks/key_action.h"
#include "engine/popups/popup_control.h"

namespace engine {
class FormControl;
class OptionConditions;
}  // namespace engine

namespace engine {

enum class ListItemType : uint8_t { kNormal = 0, kDisabled = 1, kHotKeyOnly = 2, kInactive = 3 };

// One item as callers hand it over; the bytes the list does not read are the caller's (the POST menu keeps a
// function and its context there).
#pragma pack(push, 1)
struct ListBoxItem {
  uint16_t string_id;  // 0: a separator line
  uint16_t reserved2;
  uint16_t scan_code;  // the hot key
  char16_t unicode_char;
  uint32_t shift_mask;
  uint32_t reserved12;
  uint64_t function;
  uint64_t context;
  ListItemType type;
  uint8_t reserved33[7];

  bool has_hot_key() const { return scan_code != 0 || unicode_char != 0 || shift_mask != 0; }
  // Items of these types are the trailing ones, which the list does not show.
  bool trailing() const { return type == ListItemType::kHotKeyOnly || type == ListItemType::kInactive; }
};
#pragma pack(pop)
static_assert(sizeof(ListBoxItem) == 40);
static_assert(offsetof(ListBoxItem, function) == 16);
static_assert(offsetof(ListBoxItem, type) == 32);

struct ListBoxDefinition {
  uint16_t title = 0;  // 0: none
  uint16_t count = 0;
  const ListBoxItem* items = nullptr;
  uint16_t help = 0;                     // 0: none
  const SetupControl* record = nullptr;  // names the strings' HII handle; null: the engine's own
  uint16_t trailing = 0;                 // items at the end of the array that are not shown
};

enum class ListBoxMode : uint16_t { kOptions = 0, kItems = 1 };

class ListBoxControl : public PopupControl {
 public:
  explicit ListBoxControl(Engine& engine) : PopupControl(engine) {}

  // Mode 0: the choices of a control as its forms code gives them (a check box's are the engine's own texts),
  // leaving out the options that `conditions` hides; the title is the question's prompt.
  base::Result<void> InitializeOptions(const FormControl& control, OptionConditions& conditions);
  // Mode 1.
  base::Result<void> SetListItems(const ListBoxDefinition& definition);
  base::Result<void> Draw() override;
  base::Result<void> HandleAction(ActionSource& source) override;
  base::Result<void> SetFocus(bool take) override {
    StoreFocus(take);
    return {};
  }

  ListBoxMode mode() const { return static_cast<ListBoxMode>(help_layout()); }
  uint16_t selected() const { return selected_; }
  void set_selected(uint16_t index) { selected_ = index; }
  uint16_t first_visible() const { return first_; }
  uint16_t last_visible() const { return last_; }
  bool scroll_bar() const { return scroll_bar_; }
  uint16_t count() const { return count_; }
  uint16_t trailing_count() const { return trailing_; }
  std::span<const ListBoxItem> items() const { return {items_.get(), count_}; }
  uint64_t strings_handle() const { return hii_handle_; }

 private:
  base::Result<void> CopyItems(std::span<const ListBoxItem> items);
  void SetListBoxTitle(base::Text title);
  void FinishListBoxLayout();
  uint16_t shown() const { return static_cast<uint16_t>(count_ - trailing_); }
  bool Skipped(uint16_t index) const;
  void MoveUp(int depth = 0);
  void MoveDown(int depth = 0);
  void PlaceWindow();
  void DrawScrollBar();
  void DrawItem(uint16_t index, uint32_t at_row);
  void ReportIndex(uint16_t index);
  bool HotKey(const KeyRecord& key);

  uint64_t hii_handle_ = kEngineHandleValue;
  uint16_t selected_ = 0;
  uint16_t first_ = 0;
  uint16_t last_ = 0;
  std::unique_ptr<ListBoxItem[]> items_;
  bool scroll_bar_ = false;
  uint16_t count_ = 0;
  uint16_t trailing_ = 0;
  bool saved_once_ = false;
};

}  // namespace engine
