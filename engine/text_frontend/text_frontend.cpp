#include "engine/text_frontend/text_frontend.h"

#include <algorithm>

#include "engine/forms/form_tables.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/text_frontend/control_texts.h"
#include "engine/text_frontend/text_controls.h"

namespace engine {
namespace {

constexpr FrameLayoutRow kLayout80[kFrameCount] = {
    {FrameKind::kControls, 1, 51, 20, 3, 1, 0x01, 0x70, {}},
    {FrameKind::kTitle, 1, 80, 1, 0, 0, 0x0F, 0x10, {}},
    {FrameKind::kItemHelp, 1, 25, 9, 3, 54, 0x01, 0x70, {}},
    {FrameKind::kNavigationHelp, 1, 25, 9, 13, 54, 0x01, 0x70, {}},
    {FrameKind::kTabs, 1, 80, 1, 1, 0, 0x07, 0x10, {}},
    {FrameKind::kVersion, 1, 80, 1, 23, 0, 0x07, 0x10, {}},
};
constexpr FrameLayoutRow kLayout100[kFrameCount] = {
    {FrameKind::kControls, 1, 64, 26, 3, 1, 0x01, 0x70, {}},
    {FrameKind::kTitle, 1, 100, 1, 0, 0, 0x0F, 0x10, {}},
    {FrameKind::kItemHelp, 1, 32, 11, 3, 67, 0x01, 0x70, {}},
    {FrameKind::kNavigationHelp, 1, 32, 13, 16, 67, 0x01, 0x70, {}},
    {FrameKind::kTabs, 1, 100, 1, 1, 0, 0x07, 0x10, {}},
    {FrameKind::kVersion, 1, 100, 1, 30, 0, 0x07, 0x10, {}},
};

constexpr uint32_t kFrameMargin = 2;
constexpr uint8_t kScrollBarAttribute = 0x71;
constexpr uint8_t kCurrentTabAttribute = 0x70;

constexpr uint16_t kScanUp = 0x01;
constexpr uint16_t kScanDown = 0x02;
constexpr uint16_t kScanRight = 0x03;
constexpr uint16_t kScanLeft = 0x04;
constexpr uint16_t kScanHome = 0x05;
constexpr uint16_t kScanEnd = 0x06;
constexpr uint16_t kScanPageUp = 0x09;
constexpr uint16_t kScanPageDown = 0x0A;
constexpr uint16_t kScanEscape = 0x17;
constexpr uint16_t kScanF1 = 0x0B;
constexpr uint16_t kScanF2 = 0x0C;
constexpr uint16_t kScanF5 = 0x0F;
constexpr uint16_t kScanF10 = 0x14;
constexpr uint16_t kScanF11 = 0x15;
constexpr char16_t kEnter = u'\r';
constexpr uint16_t kInconsistencyError = 76;

uint8_t Attribute(const FrameLayoutRow& row) { return static_cast<uint8_t>(row.foreground | row.background); }

// Text cut to the given columns.
base::Ucs2View Cut(const TextScreen& screen, base::Ucs2View text, size_t columns) {
  return text.substr(0, screen.FitColumns(text, columns));
}

}  // namespace

ScreenLayout LayoutForScreen(ScreenSize size) {
  if (size.columns >= 100) return {kLayout100, kFrameMargin, 37};
  return {kLayout80, kFrameMargin, 24};
}

ScreenLayout ApplyScreenLayout(TextScreen& screen) {
  (void)screen.SetTextModeForScreen();
  return LayoutForScreen(screen.size());
}

// FrameControl

FrontEndForms& FrameControl::forms() { return frame_.page().app().forms(); }
TextApplication& FrameControl::app() { return frame_.page().app(); }
uint32_t FrameControl::page_index() const { return frame_.page().index(); }

base::Status FrameControl::Initialize() {
  base::Result<base::Text> text = forms().String(record_.hii_handle, record_.prompt);
  if (text.ok()) {
    prompt_ = std::move(*text);
  } else {
    prompt_ = TRY(base::Text::Copy(u" "));
  }
  countdown_ = (record_.flags & control_flag::kRefreshPeriodMask) >> 8;
  return base::kSuccess;
}

base::Result<void> FrameControl::HandleKey(const KeyRecord&) { return base::kUnsupported; }

uint8_t FrameControl::PlainAttribute() const {
  const FrameLayoutRow& row = frame_.layout();
  if (condition_ == ConditionCode::kGreyedOut) return static_cast<uint8_t>(row.background | kGreyForeground);
  return Attribute(row);
}

uint32_t FrameControl::ValueColumn() const { return column_ + frame_.page().app().layout().prompt_columns; }

uint32_t FrameControl::Height() const {
  if (!HasValueColumn()) return 1;
  TextScreen& screen = frame_.page().app().screen();
  const uint32_t room = std::min(width_, frame_.page().app().layout().prompt_columns - 1u);
  base::Result<WrappedText> wrapped = screen.WrapText(prompt_.view(), room);
  return wrapped.ok() && wrapped->lines > 1 ? static_cast<uint32_t>(wrapped->lines) : 1;
}

void FrameControl::DrawPrompt(TextScreen& screen, uint8_t attribute) {
  const uint32_t prompt_columns = frame_.page().app().layout().prompt_columns;
  const uint32_t room = std::min(width_, prompt_columns - 1u);
  // A long prompt wraps into the rows of the control's prompt column.
  (void)screen.DrawTextLines(column_, row_, room, Height(), prompt_.view(), attribute);
}

bool FrameControl::StandardDefault(uint64_t& value) {
  base::Result<base::Buffer> bytes = forms().Default(page_index(), position_, 0);
  if (!bytes.ok() || bytes->empty() || bytes->size() > 8) return false;
  value = 0;
  for (size_t i = 0; i < bytes->size(); ++i) value |= uint64_t{(*bytes)[i]} << (8 * i);
  return true;
}

void FrameControl::DrawValue(TextScreen& screen, base::Ucs2View text, uint8_t attribute, uint32_t row_offset) {
  const uint32_t prompt_columns = frame_.page().app().layout().prompt_columns;
  if (width_ <= prompt_columns) return;
  const uint32_t room = width_ - prompt_columns;
  std::u16string shown(text);
  if (screen.TextColumns(shown) > room && room > 4) {
    const bool bracketed = !shown.empty() && shown.back() == u']';
    shown = std::u16string(Cut(screen, shown, room - (bracketed ? 4 : 3))) + (bracketed ? u"...]" : u"...");
  }
  screen.PutString(ValueColumn(), row_ + row_offset, Cut(screen, shown, room), attribute);
}

bool FrameControl::CountDown() {
  const uint32_t period = (record_.flags & control_flag::kRefreshPeriodMask) >> 8;
  if (period == 0) return false;
  if (countdown_ <= 1) {
    countdown_ = period;
    return true;
  }
  --countdown_;
  return false;
}

base::Result<void> FrameControl::Tick() {
  if (editing() || frame_.page().IsControlEditing()) return base::kUnsupported;
  if (!CountDown()) return base::kUnsupported;
  Reload();
  return {};
}

void FrameControl::AfterWrite() {
  if ((record_.flags & control_flag::kResetRequired) != 0) app().set_reset_required();
  if ((record_.flags & control_flag::kCallback) != 0) {
    if (forms().QuestionChanged(page_index(), position_) == base::kSuccess) app().ReloadValues();
  }
}

void FrameControl::ShowError(uint16_t text) { app().ShowMessage(frontend_string::kError, text); }

void FrameControl::Draw(TextScreen& screen, bool focused) {
  const uint8_t attribute = focused ? kFocusedAttribute : PlainAttribute();
  screen.PutString(column_, row_, Cut(screen, prompt_.view(), width_), attribute);
}

// TextFrame

base::Status TextFrame::AddControl(const SetupControl& record, uint32_t position) {
  std::unique_ptr<FrameControl> control = MakeControl(*this, record, position);
  if (control == nullptr) {
    return record.kind == EngineKind::kRef || record.kind == EngineKind::kLabel ? base::kOutOfResources
                                                                                : base::kUnsupported;
  }
  const uint32_t margin = page_.app().layout().frame_margin;
  control->Place(row_.left + margin, row_.top, row_.width > margin + 2 ? row_.width - margin - 2 : 1);
  const base::Status status = control->Initialize();
  if (status != base::kSuccess) return status;
  control->set_condition(page_.app().forms().Condition(page_.index(), position));
  base::Result<size_t> added = controls_.Append(std::move(control));
  return added.ok() ? base::kSuccess : added.status();
}

base::Status TextFrame::AddMade(std::unique_ptr<FrameControl> control) {
  if (control == nullptr) return base::kOutOfResources;
  const uint32_t margin = page_.app().layout().frame_margin;
  control->Place(row_.left + margin, row_.top, row_.width > margin + 2 ? row_.width - margin - 2 : 1);
  TRY(control->Initialize());
  base::Result<size_t> added = controls_.Append(std::move(control));
  return added.ok() ? base::kSuccess : added.status();
}

uint32_t TextFrame::RowsBetween(size_t first, size_t last) {
  uint32_t rows = 0;
  for (size_t i = first; i <= last && i < controls_.size(); ++i) rows += RowsOf(i);
  return rows;
}

uint32_t TextFrame::TotalRows() { return controls_.empty() ? 0 : RowsBetween(0, controls_.size() - 1); }

size_t TextFrame::LastFitting(size_t first) {
  uint32_t rows = 0;
  size_t last = first;
  for (size_t i = first; i < controls_.size(); ++i) {
    const uint32_t height = RowsOf(i);
    if (rows + height > row_.height) break;
    rows += height;
    last = i;
  }
  return last;
}

void TextFrame::SetFocusTo(int32_t index) {
  if (index == current_) return;
  if (FrameControl* old = focused()) old->Blur();
  current_ = index;
}

bool TextFrame::Focus(size_t index) {
  if (index >= controls_.size() || !CanFocus(index)) return false;
  SetFocusTo(static_cast<int32_t>(index));
  ScrollToCurrent();
  return true;
}

void TextFrame::FocusFirst() {
  SetFocusTo(-1);
  first_ = 0;
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (CanFocus(i)) {
      current_ = static_cast<int32_t>(i);
      break;
    }
  }
  ScrollToCurrent();
}

void TextFrame::ScrollToCurrent() {
  if (current_ < 0) return;
  const size_t index = static_cast<size_t>(current_);
  if (index < first_) first_ = static_cast<uint32_t>(index);
  // Down until the current control's last row is inside the window.
  while (first_ < index && RowsBetween(first_, index) > row_.height) ++first_;
}

void TextFrame::MoveFocus(int direction) {
  const size_t count = controls_.size();
  if (count == 0) return;
  size_t at = current_ < 0 ? (direction > 0 ? count - 1 : 0) : static_cast<size_t>(current_);
  for (size_t step = 0; step < count; ++step) {
    at = direction > 0 ? (at + 1) % count : (at + count - 1) % count;
    if (!CanFocus(at)) continue;
    // Wrapping past the end shows the list from its top again, and the other way round.
    if (direction > 0 && current_ >= 0 && at < static_cast<size_t>(current_)) first_ = 0;
    if (direction < 0 && current_ >= 0 && at > static_cast<size_t>(current_)) first_ = static_cast<uint32_t>(at);
    SetFocusTo(static_cast<int32_t>(at));
    if (direction < 0 && first_ == at) {
      // Show as much as fits above the last control.
      while (first_ > 0 && RowsBetween(first_ - 1, at) <= row_.height) --first_;
    }
    ScrollToCurrent();
    return;
  }
}

base::Result<void> TextFrame::HandleKey(const KeyRecord& key) {
  if (controls_.empty()) return base::kUnsupported;
  if (FrameControl* control = focused()) {
    base::Result<void> taken = control->HandleKey(key);
    if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  }
  // While a question of the page is inconsistent, nothing moves until it is mended.
  const KeyAction action = KeyToAction(key);
  if (action != KeyAction::kNone || IsHotKey(key)) {
    for (const auto& control : controls_) {
      if (control->condition() == ConditionCode::kInconsistent) {
        page_.app().ShowMessage(frontend_string::kError, kInconsistencyError);
        return {};
      }
    }
  }
  const uint32_t count = static_cast<uint32_t>(controls_.size());
  auto focus_first_in_window = [this](bool last_one) {
    const size_t last = LastFitting(first_);
    int32_t chosen = -1;
    for (size_t i = first_; i <= last && i < controls_.size(); ++i) {
      if (!CanFocus(i)) continue;
      chosen = static_cast<int32_t>(i);
      if (!last_one) break;
    }
    SetFocusTo(chosen);
  };
  // The first index whose window ends at the last control.
  auto last_first = [this, count]() {
    uint32_t first = count - 1;
    while (first > 0 && RowsBetween(first - 1, count - 1) <= row_.height) --first;
    return first;
  };
  switch (key.scan_code) {
    case kScanUp:
      MoveFocus(-1);
      return {};
    case kScanDown:
      MoveFocus(+1);
      return {};
    case kScanPageUp:
    case kScanHome: {
      uint32_t target = 0;
      if (key.scan_code == kScanPageUp) {
        target = first_;
        uint32_t rows = 0;
        while (target > 0 && rows + RowsOf(target - 1) <= row_.height) rows += RowsOf(--target);
      }
      first_ = target;
      focus_first_in_window(false);
      return {};
    }
    case kScanPageDown:
    case kScanEnd: {
      const uint32_t bottom = last_first();
      const uint32_t next = static_cast<uint32_t>(LastFitting(first_)) + 1;
      first_ = key.scan_code == kScanEnd ? bottom : std::min(bottom, next);
      focus_first_in_window(key.scan_code == kScanEnd);
      return {};
    }
    default:
      return base::kUnsupported;
  }
}

base::Result<void> TextFrame::HandleClick(uint32_t column, uint32_t row) {
  const size_t last = controls_.empty() ? 0 : LastFitting(first_);
  for (size_t i = first_; i <= last && i < controls_.size(); ++i) {
    FrameControl& control = *controls_[i];
    if (!control.Shown() || !control.Contains(column, row)) continue;
    if (!CanFocus(i)) return {};
    if (current_ != static_cast<int32_t>(i)) {
      SetFocusTo(static_cast<int32_t>(i));
      return {};
    }
    KeyRecord enter{};
    enter.unicode_char = kEnter;
    return control.HandleKey(enter);
  }
  return base::kUnsupported;
}

base::Result<void> TextFrame::Tick() {
  bool taken = false;
  for (const auto& control : controls_) taken |= control->Tick().ok();
  if (!taken) return base::kUnsupported;
  return {};
}

void TextFrame::Reload() {
  for (const auto& control : controls_) {
    control->set_condition(page_.app().forms().Condition(page_.index(), control->position()));
    control->Reload();
  }
}

void TextFrame::Draw(TextScreen& screen) {
  if (row_.shown == 0) return;
  screen.FillBox(row_.left, row_.top, row_.width, row_.height, Attribute(row_));
  if (row_.kind == FrameKind::kControls) {
    DrawControls(screen);
  } else if (row_.kind == FrameKind::kTitle || row_.kind == FrameKind::kVersion) {
    screen.PutStringJustified(row_.left, row_.left + row_.width, row_.top, Justification::kCentre,
                              Cut(screen, text_.view(), row_.width), Attribute(row_));
  } else if (row_.kind == FrameKind::kItemHelp || row_.kind == FrameKind::kNavigationHelp) {
    const uint32_t width = row_.kind == FrameKind::kItemHelp ? row_.width - 1u : row_.width;
    (void)screen.DrawTextLines(row_.left, row_.top, width, row_.height, text_.view(), Attribute(row_));
  }
  screen.MarkRowsDirty(row_.top, row_.top + row_.height - 1u);
}

void TextFrame::DrawControls(TextScreen& screen) {
  // The conditions follow the values.
  if (!editing()) {
    for (const auto& control : controls_) {
      control->set_condition(page_.app().forms().Condition(page_.index(), control->position()));
    }
    if (current_ >= 0 && !CanFocus(static_cast<size_t>(current_))) SetFocusTo(-1);
  }
  const uint32_t total = TotalRows();
  scroll_bar_ = total > row_.height;
  if (!scroll_bar_) first_ = 0;
  if (current_ < 0) {
    for (size_t i = first_; i < controls_.size() && i <= LastFitting(first_); ++i) {
      if (CanFocus(i)) {
        current_ = static_cast<int32_t>(i);
        break;
      }
    }
  }
  const uint32_t margin = page_.app().layout().frame_margin;
  const size_t last = controls_.empty() ? 0 : LastFitting(first_);
  uint32_t row = row_.top;
  for (size_t i = first_; i <= last && i < controls_.size(); ++i) {
    FrameControl& control = *controls_[i];
    if (!control.Shown()) continue;
    control.Place(row_.left + margin, row, row_.width - margin - 2u);
    control.Draw(screen, current_ == static_cast<int32_t>(i));
    row += control.Height();
  }
  if (scroll_bar_) DrawScrollBar(screen, total, first_ == 0 ? 0 : RowsBetween(0, first_ - 1));
}

void TextFrame::DrawScrollBar(TextScreen& screen, uint32_t total_rows, uint32_t rows_above) {
  const uint32_t column = row_.left + row_.width;
  const uint32_t track = row_.height > 2 ? row_.height - 2u : 0;
  screen.PutString(column, row_.top, u"\u25B2", kScrollBarAttribute);
  screen.PutString(column, row_.top + row_.height - 1u, u"\u25BC", kScrollBarAttribute);
  // The thumb covers the track's share of the window, at the share of the rows above it.
  const uint32_t thumb = std::max<uint32_t>(1, track * row_.height / total_rows);
  const uint32_t travel = track - thumb;
  const uint32_t hidden = total_rows - row_.height;
  const uint32_t at = hidden == 0 ? 0 : (travel * std::min(rows_above, hidden) + hidden / 2) / hidden;
  for (uint32_t r = 0; r < track; ++r) {
    const bool in_thumb = r >= at && r < at + thumb;
    screen.PutString(column, row_.top + 1u + r, in_thumb ? u"\u2588" : u"\u2591", kScrollBarAttribute);
  }
}

// TextPage

base::Status TextPage::MakeFrames() {
  for (size_t f = 0; f < kFrameCount; ++f) {
    const FrameLayoutRow& row = app_.layout().rows[f];
    frames_[static_cast<size_t>(row.kind)].reset(new (std::nothrow) TextFrame(*this, row));
    if (frames_[static_cast<size_t>(row.kind)] == nullptr) return base::kOutOfResources;
  }
  return base::kSuccess;
}

base::Status TextPage::AddExitRows() {
  for (size_t r = 0; r < kExitRowCount; ++r) TRY(controls().AddMade(MakeExitRow(controls(), r)));
  return base::kSuccess;
}

base::Status TextPage::Initialize() {
  if (is_exit_page()) {
    record_ = SetupPage{};
    record_.title = frontend_string::kSaveAndExitTitle;
    TRY(MakeFrames());
    TRY(AddExitRows());
    controls().FocusFirst();
    return base::kSuccess;
  }
  const SetupPage* record = app_.forms().page(index_);
  if (record == nullptr) return base::kNotFound;
  record_ = *record;
  TRY(MakeFrames());
  TextFrame& list = controls();
  const uint32_t count = app_.forms().control_count(index_);
  for (uint32_t c = 0; c < count; ++c) {
    const SetupControl* control = app_.forms().control(index_, c);
    if (control == nullptr || control->hii_handle == 0) continue;
    const base::Status status = list.AddControl(*control, c);
    if (status == base::kOutOfResources) return status;  // a kind without a control is passed over
  }
  list.FocusFirst();
  return base::kSuccess;
}

base::Status TextPage::RefreshTexts() {
  FrontEndForms& forms = app_.forms();
  auto text_or_blank = [](base::Result<base::Text> text) { return text.ok() ? std::move(*text) : base::Text{}; };
  const uint64_t handle = is_exit_page() ? 0 : record_.hii_handle;
  frame(FrameKind::kTitle)
      .SetText(text_or_blank(record_.title != 0 ? forms.String(handle, record_.title)
                                                : forms.String(0, frontend_string::kSetupTitle)));
  frame(FrameKind::kVersion).SetText(text_or_blank(forms.String(0, frontend_string::kVersionLine)));
  frame(FrameKind::kNavigationHelp).SetText(text_or_blank(forms.String(0, frontend_string::kNavigationHelp)));
  if (FrameControl* focused = controls().focused()) {
    const SetupControl& record = focused->record();
    frame(FrameKind::kItemHelp).SetText(text_or_blank(forms.String(record.hii_handle, record.help)));
  } else {
    frame(FrameKind::kItemHelp).SetText(text_or_blank(forms.String(0, frontend_string::kEmpty)));
  }
  return base::kSuccess;
}

void TextPage::DrawTabs(TextScreen& screen) {
  const FrameLayoutRow& tabs = frame(FrameKind::kTabs).layout();
  // The tab this page belongs to: itself, or the tab its parents lead to.
  uint32_t tab_page = index_;
  for (uint32_t guard = 0; guard < app_.forms().page_count() && !app_.IsTab(tab_page); ++guard) {
    TextPage* page = app_.page(tab_page);
    if (page == nullptr || page->record().parent_index == 0) break;
    tab_page = page->record().parent_index;
  }
  base::List<base::Text> titles;
  size_t current = 0;
  for (uint32_t tab : app_.tabs()) {
    TextPage* page = app_.page(tab);
    base::Result<base::Text> title = base::kNotFound;
    if (page != nullptr)
      title = app_.forms().String(page->is_exit_page() ? 0 : page->record().hii_handle, page->record().title);
    if (tab == tab_page) current = titles.size();
    (void)titles.Append(title.ok() ? std::move(*title) : base::Text{});
  }
  const uint32_t room = tabs.width > 4 ? tabs.width - 4u : 0;  // a marker at either end
  auto width_of = [&](size_t i) { return static_cast<uint32_t>(screen.TextColumns(titles[i].view())) + 2; };
  // The first tab shown: the current one must fit.
  size_t first = 0;
  auto span = [&](size_t from, size_t to) {
    uint32_t sum = 0;
    for (size_t i = from; i <= to; ++i) sum += width_of(i);
    return sum;
  };
  while (first < current && span(first, current) > room) ++first;
  uint32_t column = tabs.left + 1u;
  if (first > 0) {
    screen.PutString(tabs.left, tabs.top, u"\u25C4 ", Attribute(tabs));
    column = tabs.left + 2u;
  }
  for (size_t i = first; i < titles.size(); ++i) {
    const uint32_t wanted = width_of(i);
    if (column + wanted > tabs.left + tabs.width - 1u) {
      screen.PutString(tabs.left + tabs.width - 1u, tabs.top, u"\u25BA", Attribute(tabs));
      break;
    }
    const uint8_t attribute = i == current ? kCurrentTabAttribute : Attribute(tabs);
    screen.PutString(column, tabs.top, u" ", attribute);
    screen.PutString(column + 1u, tabs.top, titles[i].view(), attribute);
    screen.PutString(column + wanted - 1u, tabs.top, u" ", attribute);
    column += wanted;
  }
}

base::Status TextPage::Draw(TextScreen& screen) {
  if (IsControlEditing()) {
    controls().Draw(screen);
    return base::kSuccess;
  }
  // Drawing may move the focus (a control that is no longer shown), and the item help follows it.
  controls().Draw(screen);
  (void)RefreshTexts();
  for (const auto& frame : frames_) frame->Draw(screen);
  DrawTabs(screen);
  return base::kSuccess;
}

base::Result<void> TextPage::HandleKey(const KeyRecord& key) {
  base::Result<void> taken = controls().HandleKey(key);
  if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  if (key.scan_code == kScanLeft || key.scan_code == kScanRight) {
    const auto& tabs = app_.tabs();
    if (!app_.IsTab(index_)) return {};  // a sub-page keeps its tab
    size_t at = 0;
    while (at < tabs.size() && tabs[at] != index_) ++at;
    if (at == tabs.size()) return base::kUnsupported;
    at = key.scan_code == kScanRight ? (at + 1) % tabs.size() : (at + tabs.size() - 1) % tabs.size();
    const base::Status opened = app_.OpenPage(tabs[at]);
    if (opened != base::kSuccess) return opened;
    return {};
  }
  return base::kUnsupported;
}

base::Result<void> TextPage::HandleClick(uint32_t column, uint32_t row) { return controls().HandleClick(column, row); }

// Hot keys

bool IsHotKey(const KeyRecord& key) {
  if (key.unicode_char != 0 || !MatchShiftState(key.shift_state, 0)) return false;
  for (uint16_t scan : kHotKeyScanCodes) {
    if (scan == key.scan_code) return true;
  }
  return false;
}

// TextApplication

TextApplication::TextApplication(FrontEndForms& forms, TextScreen& screen)
    : forms_(forms), screen_(screen), layout_(LayoutForScreen(screen.size())) {}

base::Status TextApplication::Initialize() {
  layout_ = ApplyScreenLayout(screen_);
  const uint32_t count = forms_.page_count();
  if (count == 0) return base::kOutOfResources;
  TRY(pages_.Reserve(count));
  for (uint32_t p = 0; p < count; ++p) {
    std::unique_ptr<TextPage> page;
    const SetupPage* record = forms_.page(p);
    if (p == 0 || (record != nullptr && record->hii_handle != 0)) {
      page.reset(new (std::nothrow) TextPage(*this, p));
      if (page != nullptr && page->Initialize() != base::kSuccess) page.reset();
    }
    TRY(pages_.Append(std::move(page)));
  }
  // The tabs are the pages that a top-level page (a formset's root) links to.
  for (uint32_t p = 1; p < count; ++p) {
    const SetupPage* record = forms_.page(p);
    if (pages_[p] == nullptr || record->parent_index == 0 || record->parent_index == p) continue;
    const SetupPage* parent = forms_.page(record->parent_index);
    if (parent != nullptr && parent->parent_index == 0) TRY(tabs_.Append(p));
  }
  if (pages_[0] != nullptr) TRY(tabs_.Append(0));
  if (tabs_.empty()) return base::kNotFound;
  current_ = tabs_[0];
  return base::kSuccess;
}

base::Status TextApplication::OpenPage(uint32_t index, uint16_t focus_question) {
  TextPage* target = page(index);
  if (target == nullptr) return base::kNotFound;
  if (TextPage* from = page(current_)) {
    if (FrameControl* focused = from->controls().focused()) focused->Blur();
  }
  if (IsTab(index)) {
    history_ = {};
  } else if (index != current_) {
    // Coming back to a page already in the history cuts it behind that page.
    size_t at = 0;
    while (at < history_.size() && history_[at] != index) ++at;
    if (at < history_.size()) {
      history_.Truncate(at);
    } else {
      TRY(history_.Append(current_));
    }
  }
  current_ = index;
  TextFrame& list = target->controls();
  list.Reload();
  list.FocusFirst();
  if (focus_question != 0) {
    for (size_t c = 0; c < list.control_count(); ++c) {
      if (list.control(c).record().question_id == focus_question && list.Focus(c)) break;
    }
  }
  return base::kSuccess;
}

base::Status TextApplication::LeavePage() {
  if (history_.empty()) return base::kNotFound;
  const uint32_t back = history_.back();
  history_.Truncate(history_.size() - 1);
  if (page(back) == nullptr) return base::kNotFound;
  current_ = back;
  page(back)->controls().Reload();
  return base::kSuccess;
}

void TextApplication::ShowMessage(uint16_t title, uint16_t text) {
  base::Result<base::Text> title_text = EngineString(title);
  base::Result<base::Text> body = EngineString(text);
  TextDialog::Request request;
  request.kind = TextDialog::Kind::kMessage;
  request.title = title_text.ok() ? title_text->view() : base::Ucs2View(u"");
  request.text = body.ok() ? body->view() : base::Ucs2View(u"");
  (void)OpenDialog(request);
}

base::Status TextApplication::OpenDialog(const TextDialog::Request& request) {
  base::Result<base::Text> yes = EngineString(frontend_string::kButtonYes);
  base::Result<base::Text> no = EngineString(frontend_string::kButtonNo);
  base::Result<base::Text> ok = EngineString(frontend_string::kButtonOk);
  return dialog_.Open(request, yes.ok() ? yes->view() : base::Ucs2View(u"Yes"),
                      no.ok() ? no->view() : base::Ucs2View(u"No"), ok.ok() ? ok->view() : base::Ucs2View(u"Ok"));
}

void TextApplication::Ask(uint32_t tag, uint16_t title, uint16_t text) {
  base::Result<base::Text> title_text = EngineString(title);
  base::Result<base::Text> body = EngineString(text);
  TextDialog::Request request;
  request.kind = TextDialog::Kind::kQuestion;
  request.title = title_text.ok() ? title_text->view() : base::Ucs2View(u"");
  request.text = body.ok() ? body->view() : base::Ucs2View(u"");
  request.client = this;
  request.tag = tag;
  (void)OpenDialog(request);
}

void TextApplication::AskSaveAndExit() {
  Ask(kAskSaveAndExit, frontend_string::kSaveAndExitTitle, frontend_string::kSaveAndExitQuestion);
}
void TextApplication::AskSaveAndReset() {
  Ask(kAskSaveAndReset, frontend_string::kSaveAndResetTitle, frontend_string::kSaveAndResetQuestion);
}
void TextApplication::AskExitWithoutSaving() {
  Ask(kAskExit, frontend_string::kExitTitle, frontend_string::kExitQuestion);
}
void TextApplication::AskResetWithoutSaving() {
  Ask(kAskReset, frontend_string::kResetTitle, frontend_string::kResetQuestion);
}
void TextApplication::AskDefaults(uint16_t default_id) {
  if (default_id == 1) {
    Ask(kAskFailSafe, frontend_string::kLoadFailSafeTitle, frontend_string::kLoadFailSafeQuestion);
  } else {
    Ask(kAskOptimized, frontend_string::kLoadOptimizedTitle, frontend_string::kLoadOptimizedQuestion);
  }
}
void TextApplication::AskPreviousValues() {
  Ask(kAskPrevious, frontend_string::kLoadPreviousTitle, frontend_string::kLoadPreviousQuestion);
}
void TextApplication::AskSaveValues() {
  Ask(kAskSave, frontend_string::kSaveValuesTitle, frontend_string::kSaveValuesQuestion);
}
void TextApplication::ShowGeneralHelp() {
  ShowMessage(frontend_string::kGeneralHelpTitle, frontend_string::kNavigationHelp);
}

void TextApplication::ReloadValues() {
  for (const auto& page : pages_) {
    if (page != nullptr) page->controls().Reload();
  }
}

void TextApplication::DialogDone(uint32_t tag, DialogAnswer answer, base::Ucs2View) {
  if (answer != DialogAnswer::kYes) return;
  switch (tag) {
    case kAskSaveAndExit:
    case kAskSaveAndReset:
      if (forms_.SaveValues() != base::kSuccess) {
        ShowMessage(frontend_string::kError, 77);  // the values could not be saved
        return;
      }
      exit_answer_ = tag == kAskSaveAndExit ? ExitAnswer::kSaved : ExitAnswer::kSavedReset;
      return;
    case kAskExit:
    case kAskReset:
      (void)forms_.DiscardValues();
      exit_answer_ = tag == kAskExit ? ExitAnswer::kDiscarded : ExitAnswer::kDiscardedReset;
      return;
    case kAskOptimized:
    case kAskFailSafe:
      if (forms_.LoadDefaults(tag == kAskFailSafe ? 1 : 0) == base::kSuccess) ReloadValues();
      return;
    case kAskPrevious:
      if (forms_.DiscardValues() == base::kSuccess) ReloadValues();
      return;
    case kAskSave:
      if (forms_.SaveValues() != base::kSuccess) ShowMessage(frontend_string::kError, 77);
      return;
    default:
      return;
  }
}

base::Result<void> TextApplication::RunHotKey(uint16_t scan_code) {
  switch (scan_code) {
    case kScanF10:
      AskSaveAndExit();
      return {};
    case kScanF2:
      AskPreviousValues();
      return {};
    case kScanF5:
      AskDefaults(0);
      return {};
    case kScanF1:
      ShowGeneralHelp();
      return {};
    case kScanF11:
      return {};
    case kScanEscape: {
      // Back along the pages visited; on a tab, the question of leaving without saving.
      if (LeavePage() == base::kSuccess) return {};
      AskExitWithoutSaving();
      return {};
    }
    default: {
      const base::Status ran = forms_.RunHotKey(scan_code);
      if (ran == base::kSuccess) return {};
      return ran;
    }
  }
}

base::Result<void> TextApplication::HandleKey(const KeyRecord& key) {
  if (dialog_.open()) return dialog_.HandleKey(key);
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  // A control that is being edited has the keys first (Escape drops its edit).
  if (current->IsControlEditing()) {
    base::Result<void> taken = current->HandleKey(key);
    if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  }
  if (IsHotKey(key)) {
    base::Result<void> taken = RunHotKey(key.scan_code);
    if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  }
  base::Result<void> taken = current->HandleKey(key);
  if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  // Lock keys and records without a key are nobody's, and not an error.
  constexpr uint16_t kScanLocks[] = {0x0104, 0x0105, 0x0106};  // caps, num and scroll lock as the board reports
  if (key.scan_code == 0 && key.unicode_char == 0) return {};
  for (uint16_t lock : kScanLocks) {
    if (key.scan_code == lock) return {};
  }
  return base::kUnsupported;
}

base::Result<void> TextApplication::NavigationHelpClick(uint32_t line) {
  switch (line) {
    case 4:
      ShowGeneralHelp();
      return {};
    case 5:
      AskPreviousValues();
      return {};
    case 6:
      AskDefaults(0);
      return {};
    case 7:
      AskSaveAndExit();
      return {};
    case 8:
      return RunHotKey(kScanEscape);
    default:
      return base::kUnsupported;
  }
}

base::Result<void> TextApplication::HandleClick(uint32_t column, uint32_t row) {
  if (dialog_.open()) return {};
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  // The first half of the table is the 100-column screen's, the second the 80-column one's.
  const size_t half = std::size(kClickRegions) / 2;
  const size_t first = screen_.size().columns >= 100 ? 0 : half;
  for (size_t r = first; r < first + half; ++r) {
    const ClickRegion& region = kClickRegions[r];
    if (column < region.left || column > region.right || row < region.top || row > region.bottom) continue;
    switch (region.action) {
      case ClickRegion::Action::kMainFrame:
        return current->HandleClick(column, row);
      case ClickRegion::Action::kNavigationHelp:
        return NavigationHelpClick(row - region.top);
      case ClickRegion::Action::kNone:
        return base::kUnsupported;
    }
  }
  return base::kUnsupported;
}

base::Result<void> TextApplication::Tick() {
  if (dialog_.open()) return base::kUnsupported;
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  return current->Tick();
}

base::Status TextApplication::Draw() {
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  const base::Status status = current->Draw(screen_);
  dialog_.Draw(screen_);
  screen_.MarkAllRowsDirty();
  screen_.FlushScreen();
  return status;
}

bool TextApplication::IsTab(uint32_t index) const {
  for (uint32_t tab : tabs_) {
    if (tab == index) return true;
  }
  return false;
}

// FrontEndForms

uint32_t FrontEndForms::QuestionWidth(uint32_t page, uint32_t position) const {
  const base::Bytes code = QuestionCode(page, position);
  if (code.empty()) return 0;
  const base::Bytes opcode = OpcodeBytes(code.data());
  if (opcode.size() < 2 || opcode[0] != ifr::kOrderedList) return GetQuestionWidth(opcode);
  if (opcode.size() <= question::kHeaderEnd) return 0;
  const SetupControl* record = control(page, position);
  const uint32_t containers = opcode[question::kHeaderEnd];
  if (record != nullptr && (record->variable_index == 7 || record->variable_index == 8)) return 2 * containers;
  class AllShown final : public OptionConditions {
   public:
    bool IsSuppressed(base::Bytes) override { return false; }
  } all;
  const std::optional<OptionWidth> width = GetOptionValueWidth(code, all);
  return containers * (width ? width->width : 1u);
}

base::Result<uint64_t> FrontEndForms::ReadQuestion(uint32_t page, uint32_t position) {
  const uint32_t width = QuestionWidth(page, position);
  if (width == 0 || width > 8) return base::kUnsupported;
  uint8_t bytes[8] = {};
  TRY(ReadQuestionBytes(page, position, base::MutableBytes(bytes, width)));
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

base::Status FrontEndForms::WriteQuestion(uint32_t page, uint32_t position, uint64_t value) {
  const uint32_t width = QuestionWidth(page, position);
  if (width == 0 || width > 8) return base::kUnsupported;
  uint8_t bytes[8] = {};
  for (uint32_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return WriteQuestionBytes(page, position, base::Bytes(bytes, width));
}

base::Result<base::Buffer> FrontEndForms::PasswordBytes(uint32_t page, uint32_t position, base::Ucs2View text) {
  const uint32_t width = QuestionWidth(page, position);
  base::Buffer bytes = TRY(base::Buffer::Allocate(width));
  const SetupControl* record = control(page, position);
  const bool upper = record != nullptr && (record->variable_index == 5 || record->variable_index == 6);
  for (size_t i = 0; i < text.size() && 2 * i + 1 < bytes.size(); ++i) {
    char16_t c = text[i];
    if (upper) ToUpperAsciiN(&c, 1);
    bytes[2 * i] = static_cast<uint8_t>(c);
    bytes[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
  return bytes;
}

// TablesForms

uint32_t TablesForms::page_count() const { return static_cast<uint32_t>(tables_.pages.size()); }

const SetupPage* TablesForms::page(uint32_t index) const {
  if (index >= tables_.pages.size() || !tables_.pages[index].exists()) return nullptr;
  return &tables_.pages[index].record();
}

uint32_t TablesForms::control_count(uint32_t page) const {
  const SetupPage* record = this->page(page);
  return record == nullptr ? 0 : record->control_count;
}

const FormControl* TablesForms::Control(uint32_t page, uint32_t position) const {
  if (position >= control_count(page)) return nullptr;
  const uint32_t index = tables_.pages[page].control_index(position);
  if (index >= tables_.controls.size() || !tables_.controls[index].exists()) return nullptr;
  return &tables_.controls[index];
}

const SetupControl* TablesForms::control(uint32_t page, uint32_t position) const {
  const FormControl* found = Control(page, position);
  return found == nullptr ? nullptr : &found->record();
}

base::Bytes TablesForms::QuestionCode(uint32_t page, uint32_t position) const {
  const FormControl* found = Control(page, position);
  return found == nullptr ? base::Bytes() : found->question_code();
}

ConditionCode TablesForms::Condition(uint32_t page, uint32_t position) {
  const FormControl* found = Control(page, position);
  return found == nullptr ? ConditionCode::kNone : services_.Condition(*found);
}

namespace {

struct QuestionPlace {
  uint32_t variable;
  uint32_t offset;
};

base::Result<QuestionPlace> PlaceOf(const FrontEndForms& forms, uint32_t page, uint32_t position) {
  const SetupControl* control = forms.control(page, position);
  const base::Bytes code = forms.QuestionCode(page, position);
  if (control == nullptr || code.empty()) return base::kNotFound;
  const base::Bytes opcode = OpcodeBytes(code.data());
  if (opcode.size() < 12) return base::kUnsupported;
  return QuestionPlace{control->variable_index, static_cast<uint32_t>(opcode[10] | (opcode[11] << 8))};
}

}  // namespace

base::Status TablesForms::ReadQuestionBytes(uint32_t page, uint32_t position, base::MutableBytes out) {
  const QuestionPlace place = TRY(PlaceOf(*this, page, position));
  if (out.size() != QuestionWidth(page, position) || out.empty()) return base::kBadBufferSize;
  return services_.ReadVariable(place.variable, place.offset, static_cast<uint32_t>(out.size()), out.data());
}

base::Status TablesForms::WriteQuestionBytes(uint32_t page, uint32_t position, base::Bytes value) {
  const QuestionPlace place = TRY(PlaceOf(*this, page, position));
  if (value.size() != QuestionWidth(page, position) || value.empty()) return base::kBadBufferSize;
  return services_.WriteVariable(place.variable, place.offset, static_cast<uint32_t>(value.size()), value.data());
}

base::Result<uefi::Time> TablesForms::ReadDateTime(uint32_t page, uint32_t position) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  return services_.ReadDateTime(*found);
}

base::Status TablesForms::WriteDateTime(uint32_t page, uint32_t position, const uefi::Time& time) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  return services_.WriteDateTime(*found, time);
}

base::Status TablesForms::QuestionChanged(uint32_t page, uint32_t position) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  return services_.QuestionChanged(*found, tables_.pages[page].control_index(position));
}

base::Status TablesForms::RunAction(uint32_t page, uint32_t position) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  return services_.RunAction(*found, tables_.pages[page].control_index(position));
}

base::Result<base::Buffer> TablesForms::PasswordBytes(uint32_t page, uint32_t position, base::Ucs2View text) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  base::Buffer plain = TRY(FrontEndForms::PasswordBytes(page, position, text));
  return services_.EncodePassword(*found, std::move(plain));
}

base::Result<base::Buffer> TablesForms::Default(uint32_t page, uint32_t position, uint16_t default_id) {
  const FormControl* found = Control(page, position);
  if (found == nullptr) return base::kNotFound;
  for (uint8_t d = 0; d < found->record().default_count && found->record().default_width != 0; ++d) {
    if (found->default_id(d) == default_id) return base::Buffer::CopyOf(found->default_value(d));
  }
  return base::kNotFound;
}

base::Status TablesForms::LoadPageDefaults(uint32_t page, uint16_t default_id) {
  base::Status status = base::kSuccess;
  for (uint32_t c = 0; c < control_count(page); ++c) {
    const FormControl* found = Control(page, c);
    if (found == nullptr) continue;
    const uint32_t width = QuestionWidth(page, c);
    if (width == 0) continue;
    for (uint8_t d = 0; d < found->record().default_count && found->record().default_width != 0; ++d) {
      if (found->default_id(d) != default_id) continue;
      const base::Bytes value = found->default_value(d);
      base::Result<base::Buffer> bytes = base::Buffer::Allocate(width);
      if (!bytes.ok()) return bytes.status();
      std::copy_n(value.data(), std::min<size_t>(value.size(), width), bytes->data());
      const base::Status written = WriteQuestionBytes(page, c, *bytes);
      if (written != base::kSuccess) status = written;
    }
  }
  return status;
}

base::Status TablesForms::LoadDefaults(uint16_t default_id) {
  base::Status status = base::kSuccess;
  for (uint32_t p = 1; p < page_count(); ++p) {
    if (page(p) == nullptr) continue;
    const base::Status loaded = LoadPageDefaults(p, default_id);
    if (loaded != base::kSuccess) status = loaded;
  }
  return status;
}

}  // namespace engine
