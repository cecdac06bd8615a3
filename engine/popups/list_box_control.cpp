#include "engine/popups/list_box_control.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/forms/form_build.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/question_fields.h"
#include "engine/hooks/default_color_scheme.h"
#include "engine/objects/action_source.h"
#include "engine/popups/message_box_control.h"
#include "engine/strings/hii_strings.h"

namespace engine {
namespace {

constexpr uint8_t kSelectedAttribute = 0x0F;

}  // namespace

base::Result<void> ListBoxControl::CopyItems(std::span<const ListBoxItem> items) {
  items_.reset(new (std::nothrow) ListBoxItem[items.empty() ? 1 : items.size()]);
  if (items_ == nullptr) return base::kOutOfResources;
  std::copy(items.begin(), items.end(), items_.get());
  count_ = static_cast<uint16_t>(items.size());
  return {};
}

void ListBoxControl::SetListBoxTitle(base::Text title) {
  const TextScreen& screen = engine().text();
  const size_t most = screen.size().columns - 9;
  if (title.length() > most) title.data()[most] = 0, title.TrimAtTerminator();
  const auto columns = static_cast<uint16_t>(screen.TextColumns(title.view()));
  if (width() < columns + 7) (void)SetDimensions(static_cast<uint16_t>(columns + 7), height());
  set_title(std::move(title));
}

void ListBoxControl::FinishListBoxLayout() {
  const ScreenSize size = engine().text().size();
  uint16_t w = static_cast<uint16_t>(width() + 4);
  uint16_t h = height();
  selected_ = 0;
  first_ = 0;
  if (h > size.rows - 10) {
    h = static_cast<uint16_t>(size.rows - 10);
    ++w;  // room for the scroll bar
  }
  (void)SetDimensions(w, h);
  last_ = static_cast<uint16_t>(h >= 3 ? h - 3 : 0);
  (void)SetAttributes(SchemeAttribute(engine(), 14), SchemeAttribute(engine(), 15));
  set_border(true);
  if (!saved_once_) {
    SaveScreen();
    saved_once_ = true;
  }
}

base::Result<void> ListBoxControl::InitializeOptions(const FormControl& control, OptionConditions& conditions) {
  const SetupControl& record = control.record();
  const ControlOptions options = TRY(GetControlOptions(control.question_code(), conditions));
  if (options.list.count > UINT16_MAX) return base::kBadBufferSize;
  TRY(BaseControl::Initialize(record));
  set_help_layout(static_cast<uint16_t>(ListBoxMode::kOptions));
  hii_handle_ = options.engine_strings ? HandleValue(kEngineStrings) : record.hii_handle;
  const size_t count = options.list.count;
  std::unique_ptr<ListBoxItem[]> items(new (std::nothrow) ListBoxItem[count == 0 ? 1 : count]());
  if (items == nullptr) return base::kOutOfResources;
  const TextScreen& screen = engine().text();
  size_t widest = 0;
  for (size_t i = 0; i < count; ++i) {
    items[i].string_id = options.list.items[i].text;
    if (std::optional<base::Text> text = ReadPopupString(engine(), hii_handle_, items[i].string_id)) {
      widest = std::max(widest, screen.TextColumns(text->view()));
    }
  }
  items_ = std::move(items);
  count_ = static_cast<uint16_t>(count);
  trailing_ = 0;
  const auto w = static_cast<uint16_t>(std::min<size_t>(widest, screen.size().columns - 6));
  (void)SetDimensions(w, static_cast<uint16_t>(count_ + 2));
  // The prompt is the formset's string, whatever the options' strings are.
  if (std::optional<base::Text> title = ReadPopupString(engine(), record.hii_handle, OpcodePrompt(record.question))) {
    SetListBoxTitle(std::move(*title));
  }
  FinishListBoxLayout();
  return {};
}

base::Result<void> ListBoxControl::SetListItems(const ListBoxDefinition& definition) {
  set_help_layout(static_cast<uint16_t>(ListBoxMode::kItems));
  if (definition.record != nullptr) {
    mutable_control() = *definition.record;
    hii_handle_ = definition.record->hii_handle;
  }
  if (definition.count != 0 && definition.items == nullptr) return base::kInvalidParameter;
  TRY(CopyItems(std::span<const ListBoxItem>(definition.items, definition.count)));
  trailing_ = std::min(definition.trailing, count_);
  const TextScreen& screen = engine().text();
  size_t widest = 0;
  for (const ListBoxItem& item : items()) {
    if (item.trailing()) continue;
    if (std::optional<base::Text> text = ReadPopupString(engine(), hii_handle_, item.string_id)) {
      widest = std::max(widest, screen.TextColumns(text->view()));
    }
  }
  const auto w = static_cast<uint16_t>(std::min<size_t>(widest, screen.size().columns - 6));
  (void)SetDimensions(w, static_cast<uint16_t>(shown() + 2));
  if (definition.title != 0) {
    if (std::optional<base::Text> title = ReadPopupString(engine(), hii_handle_, definition.title)) {
      SetListBoxTitle(std::move(*title));
    }
  }
  if (definition.help != 0) {
    if (std::optional<base::Text> help = ReadPopupString(engine(), hii_handle_, definition.help)) {
      const size_t widest_line = GetMultiLineColumns(screen, help->view());
      if (width() < widest_line + 4) (void)SetDimensions(static_cast<uint16_t>(widest_line + 4), height());
      set_help_text(std::move(*help));
    }
  }
  FinishListBoxLayout();
  return {};
}

bool ListBoxControl::Skipped(uint16_t index) const {
  const ListBoxItem& item = items_[index];
  return item.string_id == 0 || item.type == ListItemType::kDisabled;
}

void ListBoxControl::MoveUp(int depth) {
  if (count_ == 0 || shown() == 0 || depth > count_) return;
  if (selected_ > 0) {
    --selected_;
    if (mode() == ListBoxMode::kItems && Skipped(selected_)) MoveUp(depth + 1);
    return;
  }
  if (mode() == ListBoxMode::kOptions) {
    selected_ = static_cast<uint16_t>(count_ - 1);
    return;
  }
  uint16_t last = static_cast<uint16_t>(count_ - 1);
  while (last > 0 && (items_[last].type != ListItemType::kNormal || items_[last].string_id == 0)) --last;
  selected_ = last;
}

void ListBoxControl::MoveDown(int depth) {
  if (count_ == 0 || shown() == 0 || depth > count_) return;
  if (selected_ + 1 < shown()) {
    ++selected_;
    if (mode() == ListBoxMode::kItems && Skipped(selected_)) MoveDown(depth + 1);
    return;
  }
  selected_ = 0;
  if (mode() == ListBoxMode::kItems) {
    while (selected_ + 1 < shown() &&
           (items_[selected_].type != ListItemType::kNormal || items_[selected_].string_id == 0)) {
      ++selected_;
    }
  }
}

void ListBoxControl::PlaceWindow() {
  const ScreenSize size = engine().text().size();
  scroll_bar_ = shown() > size.rows - 12;
  if (!scroll_bar_) {
    first_ = 0;
    last_ = shown() == 0 ? 0 : static_cast<uint16_t>(shown() - 1);
    return;
  }
  const uint16_t span = static_cast<uint16_t>(height() > 2 ? height() - 2 : 1);
  if (selected_ < first_) {
    first_ = selected_;
  } else if (selected_ > last_) {
    if (selected_ == last_ + 1 || selected_ + span > shown()) {
      first_ = static_cast<uint16_t>(selected_ + 1 >= span ? selected_ + 1 - span : 0);
    } else {
      first_ = selected_;
    }
  }
  if (first_ + span > shown()) first_ = static_cast<uint16_t>(shown() - span);
  last_ = static_cast<uint16_t>(first_ + span - 1);
}

void ListBoxControl::DrawScrollBar() {
  TextScreen& screen = engine().text();
  const uint32_t bar = column() + width() - 2u;
  screen.PutString(bar, row() + 1u, u"\u25B2", attribute());
  screen.PutString(bar, row() + height() - 2u, u"\u25BC", attribute());
  const uint32_t start = row() + 2u + (height() - 2u) * first_ / shown();
  const uint32_t end = row() + 2u + (height() - 2u) * last_ / shown();
  for (uint32_t r = row() + 2u; r + 3u <= uint32_t{row()} + height(); ++r) {
    screen.PutString(bar, r, (r >= start && r < end) ? u"\u2588" : u"\u2591", attribute());
  }
}

void ListBoxControl::DrawItem(uint16_t index, uint32_t at_row) {
  TextScreen& screen = engine().text();
  const ListBoxItem& item = items_[index];
  const uint32_t inner_end = column() + width() - (scroll_bar_ ? 2u : 1u);
  if (item.string_id == 0) {
    const uint32_t span = scroll_bar_ ? width() - 2u : width();
    char16_t line[kMaxScreenColumns];
    const uint32_t n = std::min<uint32_t>(span, kMaxScreenColumns);
    std::fill_n(line, n, u'\u2500');
    line[0] = u'\u251C';
    if (!scroll_bar_) line[n - 1] = u'\u2524';
    screen.PutString(column(), at_row, base::Ucs2View(line, n), 0);
    return;
  }
  const bool disabled = item.type == ListItemType::kDisabled;
  uint8_t shown_attribute = disabled ? static_cast<uint8_t>(background() | 7) : attribute();
  if (index == selected_) shown_attribute = disabled ? static_cast<uint8_t>(background() | 7) : kSelectedAttribute;
  // The highlight spans the row inside the frame, so that the selection reads at a glance.
  screen.FillBox(column() + 1u, at_row, inner_end - column() - 1u, 1, shown_attribute);
  std::optional<base::Text> text = ReadPopupString(engine(), hii_handle_, item.string_id);
  if (!text.has_value()) return;
  const uint32_t room = width() > (scroll_bar_ ? 5u : 4u) ? width() - (scroll_bar_ ? 5u : 4u) : 0u;
  const base::Ucs2View label = text->view().substr(0, screen.FitColumns(text->view(), room));
  screen.PutString(column() + 2u, at_row, label, shown_attribute);
}

base::Result<void> ListBoxControl::Draw() {
  TRY(PopupControl::Draw());
  PlaceWindow();
  if (scroll_bar_) DrawScrollBar();
  for (uint16_t i = first_; i <= last_ && i < shown(); ++i) DrawItem(i, row() + 1u + (i - first_));
  engine().text().MarkRowsDirty(row(), row() + height() + 1u);
  return {};
}

void ListBoxControl::ReportIndex(uint16_t index) {
  if (cookie() == nullptr) return;
  *cookie() = ItemChosen{index};
  Report(cookie());
}

bool ListBoxControl::HotKey(const KeyRecord& key) {
  for (uint32_t step = 0; step < count_; ++step) {
    const auto index = static_cast<uint16_t>((selected_ + step) % count_);
    const ListBoxItem& item = items_[index];
    if (item.type == ListItemType::kDisabled || item.type == ListItemType::kInactive || !item.has_hot_key()) continue;
    if (item.scan_code != key.scan_code || item.unicode_char != key.unicode_char) continue;
    if (!MatchShiftState(key.shift_state, item.shift_mask)) continue;
    if (item.type != ListItemType::kHotKeyOnly) selected_ = index;
    ReportIndex(index);
    return true;
  }
  return false;
}

base::Result<void> ListBoxControl::HandleAction(ActionSource& source) {
  const KeyRecord* key = source.key();
  if (key == nullptr) return base::kUnsupported;
  const uint16_t page = static_cast<uint16_t>(height() > 3 ? height() - 3 : 1);
  switch (GetKeyAction(engine(), *key)) {
    case KeyAction::kUp:
      MoveUp();
      break;
    case KeyAction::kDown:
      MoveDown();
      break;
    case KeyAction::kPageUp:
      if (mode() == ListBoxMode::kOptions) selected_ = selected_ > page ? static_cast<uint16_t>(selected_ - page) : 0;
      break;
    case KeyAction::kPageDown:
      if (mode() == ListBoxMode::kOptions && count_ != 0) {
        selected_ = static_cast<uint16_t>(std::min<uint32_t>(selected_ + page, count_ - 1u));
      }
      break;
    case KeyAction::kEnter:
      ReportIndex(selected_);
      break;
    case KeyAction::kEscape:
      Report(nullptr);
      break;
    default:
      if (mode() == ListBoxMode::kItems) (void)HotKey(*key);
      break;
  }
  return {};
}

}  // namespace engine
