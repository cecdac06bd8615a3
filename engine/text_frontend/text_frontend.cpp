#include "engine/text_frontend/text_frontend.h"

#include <algorithm>

#include "engine/forms/form_tables.h"
#include "engine/forms/question_fields.h"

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
constexpr uint8_t kFocusedAttribute = 0x1F;  // white on blue
constexpr uint8_t kScrollBarAttribute = 0x71;

constexpr uint16_t kScanUp = 0x01;
constexpr uint16_t kScanDown = 0x02;
constexpr uint16_t kScanRight = 0x03;
constexpr uint16_t kScanLeft = 0x04;
constexpr uint16_t kScanHome = 0x05;
constexpr uint16_t kScanEnd = 0x06;
constexpr uint16_t kScanPageUp = 0x09;
constexpr uint16_t kScanPageDown = 0x0A;
constexpr uint16_t kScanEscape = 0x17;
constexpr char16_t kEnter = u'\r';

uint8_t Attribute(const FrameLayoutRow& row) { return static_cast<uint8_t>(row.foreground | row.background); }

// Prompt text cut to the given columns.
base::Ucs2View Cut(const TextScreen& screen, base::Ucs2View text, size_t columns) {
  return text.substr(0, screen.FitColumns(text, columns));
}

// A statement that shows its prompt: subtitles and labels.
class LabelControl final : public FrameControl {
 public:
  LabelControl(TextFrame& frame, const SetupControl& record, uint32_t position)
      : FrameControl(frame, record, position) {}
};

// A link to another page: "► prompt", Enter opens the page.
class SubmenuControl final : public FrameControl {
 public:
  SubmenuControl(TextFrame& frame, const SetupControl& record, uint32_t position)
      : FrameControl(frame, record, position) {}
  bool Focusable() const override { return record_.destination_page != 0xFFFF; }
  void Draw(TextScreen& screen, bool focused) override {
    const uint8_t attribute = focused ? kFocusedAttribute : Attribute(frame_.layout());
    const uint32_t start = column_ >= 2 ? column_ - 2 : column_;
    screen.PutString(start, row_, u"\u25BA", attribute);
    screen.PutString(start + 2, row_, Cut(screen, prompt_.view(), width_), attribute);
  }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (key.scan_code != 0 || key.unicode_char != kEnter) return base::kUnsupported;
    return frame_.page().app().OpenPage(record_.destination_page, record_.ref_question_id);
  }
};

// A one-of or checkbox question: its prompt, then "[option]" at the prompt column; '+' and '-' step through the
// options, wrapping, and store the new value.
class SelectionControl final : public FrameControl, private OptionConditions {
 public:
  SelectionControl(TextFrame& frame, const SetupControl& record, uint32_t position)
      : FrameControl(frame, record, position) {}
  bool Focusable() const override { return options_.list.count != 0; }

  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(frame_.page().index(), position_);
    if (code.empty()) return base::kUnsupported;
    base::Result<ControlOptions> options = GetControlOptions(code, *this);
    if (!options.ok()) return options.status();
    options_ = std::move(*options);
    if (options_.list.count == 0) return base::kSuccess;
    return FindCurrent();
  }

  void Draw(TextScreen& screen, bool focused) override {
    const uint8_t plain = Attribute(frame_.layout());
    const uint32_t prompt_columns = frame_.page().app().layout().prompt_columns;
    screen.PutString(column_, row_, Cut(screen, prompt_.view(), std::min(width_, prompt_columns - 1u)), plain);
    if (options_.list.count == 0 || width_ <= prompt_columns) return;
    const uint32_t room = width_ - prompt_columns;
    base::Result<base::Text> text = OptionText(current_);
    std::u16string shown = u"[";
    shown += text.ok() ? text->view() : base::Ucs2View(u"");
    shown += u"]";
    if (screen.TextColumns(shown) > room && room > 4) {
      shown = std::u16string(Cut(screen, shown, room - 4)) + u"...]";
    }
    screen.PutString(column_ + prompt_columns, row_, Cut(screen, shown, room), focused ? kFocusedAttribute : plain);
  }

  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (key.scan_code != 0 || (key.unicode_char != u'+' && key.unicode_char != u'-')) return base::kUnsupported;
    const size_t count = options_.list.count;
    if (count == 0) return base::kUnsupported;
    const size_t next = key.unicode_char == u'+' ? (current_ + 1) % count : (current_ + count - 1) % count;
    TRY(forms().WriteQuestion(frame_.page().index(), position_, options_.list.items[next].value));
    current_ = next;
    return {};
  }

  uint64_t value() const { return options_.list.items[current_].value; }

 private:
  bool IsSuppressed(base::Bytes condition) override { return forms().IsSuppressed(condition); }

  base::Result<base::Text> OptionText(size_t index) {
    const uint16_t id = options_.list.items[index].text;
    return forms().String(options_.engine_strings ? 0 : record_.hii_handle, id);
  }

  // The option the stored value names; a value that names none is replaced by the smallest option's.
  base::Status FindCurrent() {
    base::Result<uint64_t> stored = forms().ReadQuestion(frame_.page().index(), position_);
    if (!stored.ok()) return stored.status();
    size_t smallest = 0;
    for (size_t i = 0; i < options_.list.count; ++i) {
      if (options_.list.items[i].value == *stored) {
        current_ = i;
        return base::kSuccess;
      }
      if (options_.list.items[i].value < options_.list.items[smallest].value) smallest = i;
    }
    current_ = smallest;
    return forms().WriteQuestion(frame_.page().index(), position_, options_.list.items[smallest].value);
  }

  ControlOptions options_;
  size_t current_ = 0;
};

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

base::Status FrameControl::Initialize() {
  base::Result<base::Text> text = frame_.page().app().forms().String(record_.hii_handle, record_.prompt);
  if (text.ok()) {
    prompt_ = std::move(*text);
  } else {
    base::Result<base::Text> blank = base::Text::Copy(u" ");
    if (!blank.ok()) return blank.status();
    prompt_ = std::move(*blank);
  }
  return base::kSuccess;
}

base::Result<void> FrameControl::HandleKey(const KeyRecord&) { return base::kUnsupported; }

void FrameControl::Draw(TextScreen& screen, bool focused) {
  const uint8_t attribute = focused ? kFocusedAttribute : Attribute(frame_.layout());
  screen.PutString(column_, row_, Cut(screen, prompt_.view(), width_), attribute);
}

// TextFrame

base::Status TextFrame::AddControl(const SetupControl& record, uint32_t position) {
  std::unique_ptr<FrameControl> control;
  switch (record.kind) {
    case EngineKind::kRef:
      control.reset(new (std::nothrow) SubmenuControl(*this, record, position));
      break;
    case EngineKind::kLabel:
    case EngineKind::kSubtitle:
      control.reset(new (std::nothrow) LabelControl(*this, record, position));
      break;
    case EngineKind::kOneOf:
    case EngineKind::kCheckbox:
      control.reset(new (std::nothrow) SelectionControl(*this, record, position));
      break;
    default:
      return base::kUnsupported;
  }
  if (control == nullptr) return base::kOutOfResources;
  const base::Status status = control->Initialize();
  if (status != base::kSuccess) return status;
  const uint32_t margin = page_.app().layout().frame_margin;
  control->Place(row_.left + margin, row_.top, row_.width > margin + 2 ? row_.width - margin - 2 : 1);
  base::Result<size_t> added = controls_.Append(std::move(control));
  return added.ok() ? base::kSuccess : added.status();
}

void TextFrame::FocusFirst() {
  current_ = -1;
  first_ = 0;
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]->Focusable()) {
      current_ = static_cast<int32_t>(i);
      break;
    }
  }
  ScrollToCurrent();
}

void TextFrame::ScrollToCurrent() {
  if (current_ < 0) return;
  const uint32_t index = static_cast<uint32_t>(current_);
  if (index < first_) first_ = index;
  if (index >= first_ + row_.height) first_ = index - row_.height + 1;
}

void TextFrame::MoveFocus(int direction) {
  const size_t count = controls_.size();
  if (count == 0) return;
  size_t at = current_ < 0 ? (direction > 0 ? count - 1 : 0) : static_cast<size_t>(current_);
  for (size_t step = 0; step < count; ++step) {
    at = direction > 0 ? (at + 1) % count : (at + count - 1) % count;
    if (controls_[at]->Focusable()) {
      // Wrapping past the end shows the list from its top again, and the other way round.
      if (direction > 0 && current_ >= 0 && at < static_cast<size_t>(current_)) first_ = 0;
      if (direction < 0 && current_ >= 0 && at > static_cast<size_t>(current_))
        first_ = count > row_.height ? static_cast<uint32_t>(count) - row_.height : 0;
      current_ = static_cast<int32_t>(at);
      ScrollToCurrent();
      return;
    }
  }
}

base::Result<void> TextFrame::HandleKey(const KeyRecord& key) {
  if (controls_.empty()) return base::kUnsupported;
  if (current_ >= 0) {
    base::Result<void> taken = controls_[static_cast<size_t>(current_)]->HandleKey(key);
    if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  }
  switch (key.scan_code) {
    case kScanUp:
      MoveFocus(-1);
      return {};
    case kScanDown:
      MoveFocus(+1);
      return {};
    case kScanPageUp:
    case kScanHome: {
      const uint32_t target = key.scan_code == kScanHome || first_ < row_.height ? 0 : first_ - row_.height;
      first_ = target;
      current_ = -1;
      for (size_t i = first_; i < controls_.size() && i < first_ + row_.height; ++i) {
        if (controls_[i]->Focusable()) {
          current_ = static_cast<int32_t>(i);
          break;
        }
      }
      return {};
    }
    case kScanPageDown:
    case kScanEnd: {
      const uint32_t count = static_cast<uint32_t>(controls_.size());
      const uint32_t last_first = count > row_.height ? count - row_.height : 0;
      first_ = key.scan_code == kScanEnd ? last_first : std::min(last_first, first_ + row_.height);
      current_ = -1;
      for (size_t i = first_; i < controls_.size() && i < first_ + row_.height; ++i) {
        if (controls_[i]->Focusable()) current_ = static_cast<int32_t>(i);
        if (current_ >= 0 && key.scan_code == kScanPageDown) break;
      }
      return {};
    }
    default:
      return base::kUnsupported;
  }
}

void TextFrame::Draw(TextScreen& screen) {
  if (row_.shown == 0) return;
  screen.FillBox(row_.left, row_.top, row_.width, row_.height, Attribute(row_));
  if (row_.kind == FrameKind::kControls) {
    DrawControls(screen);
  } else if (row_.kind == FrameKind::kTitle || row_.kind == FrameKind::kVersion) {
    screen.PutStringJustified(row_.left, row_.left + row_.width, row_.top, Justification::kCentre, text_.view(),
                              Attribute(row_));
  } else if (row_.kind == FrameKind::kItemHelp || row_.kind == FrameKind::kNavigationHelp) {
    const uint32_t width = row_.kind == FrameKind::kItemHelp ? row_.width - 1u : row_.width;
    (void)screen.DrawTextLines(row_.left, row_.top, width, row_.height, text_.view(), Attribute(row_));
  }
  screen.MarkRowsDirty(row_.top, row_.top + row_.height - 1u);
}

void TextFrame::DrawControls(TextScreen& screen) {
  const uint32_t count = static_cast<uint32_t>(controls_.size());
  scroll_bar_ = count > row_.height;
  if (!scroll_bar_) first_ = 0;
  for (uint32_t i = first_; i < count && i < first_ + row_.height; ++i) {
    FrameControl& control = *controls_[i];
    const uint32_t margin = page_.app().layout().frame_margin;
    control.Place(row_.left + margin, row_.top + (i - first_), row_.width - margin - 2u);
    control.Draw(screen, current_ == static_cast<int32_t>(i));
  }
  if (scroll_bar_) DrawScrollBar(screen);
}

void TextFrame::DrawScrollBar(TextScreen& screen) {
  const uint32_t column = row_.left + row_.width;
  const uint32_t count = static_cast<uint32_t>(controls_.size());
  const uint32_t track = row_.height > 2 ? row_.height - 2u : 0;
  screen.PutString(column, row_.top, u"\u25B2", kScrollBarAttribute);
  screen.PutString(column, row_.top + row_.height - 1u, u"\u25BC", kScrollBarAttribute);
  // The thumb covers the track's share of the window, at the share of the rows above it.
  const uint32_t thumb = std::max<uint32_t>(1, track * row_.height / count);
  const uint32_t travel = track - thumb;
  const uint32_t hidden = count - row_.height;
  const uint32_t at = hidden == 0 ? 0 : (travel * std::min(first_, hidden) + hidden / 2) / hidden;
  for (uint32_t r = 0; r < track; ++r) {
    const bool in_thumb = r >= at && r < at + thumb;
    screen.PutString(column, row_.top + 1u + r, in_thumb ? u"\u2588" : u"\u2591", kScrollBarAttribute);
  }
}

// TextPage

base::Status TextPage::Initialize() {
  const SetupPage* record = app_.forms().page(index_);
  if (record == nullptr) return base::kNotFound;
  record_ = *record;
  for (size_t f = 0; f < kFrameCount; ++f) {
    const FrameLayoutRow& row = app_.layout().rows[f];
    frames_[static_cast<size_t>(row.kind)].reset(new (std::nothrow) TextFrame(*this, row));
    if (frames_[static_cast<size_t>(row.kind)] == nullptr) return base::kOutOfResources;
  }
  TextFrame& list = controls();
  const uint32_t count = app_.forms().control_count(index_);
  for (uint32_t c = 0; c < count; ++c) {
    const SetupControl* control = app_.forms().control(index_, c);
    if (control == nullptr || control->hii_handle == 0) continue;
    const base::Status status = list.AddControl(*control, c);
    if (status == base::kOutOfResources) return status;  // an unknown kind is passed over
  }
  list.FocusFirst();
  return base::kSuccess;
}

base::Status TextPage::RefreshTexts() {
  FrontEndForms& forms = app_.forms();
  auto text_or_blank = [](base::Result<base::Text> text) { return text.ok() ? std::move(*text) : base::Text{}; };
  frame(FrameKind::kTitle)
      .SetText(text_or_blank(record_.title != 0 ? forms.String(record_.hii_handle, record_.title)
                                                : forms.String(0, frontend_string::kSetupTitle)));
  frame(FrameKind::kVersion).SetText(text_or_blank(forms.String(0, frontend_string::kVersionLine)));
  frame(FrameKind::kNavigationHelp).SetText(text_or_blank(forms.String(0, frontend_string::kNavigationHelp)));
  TextFrame& list = controls();
  if (list.current() >= 0) {
    const SetupControl& focused = list.control(static_cast<size_t>(list.current())).record();
    frame(FrameKind::kItemHelp).SetText(text_or_blank(forms.String(focused.hii_handle, focused.help)));
  } else {
    frame(FrameKind::kItemHelp).SetText(text_or_blank(forms.String(0, frontend_string::kEmpty)));
  }
  return base::kSuccess;
}

base::Status TextPage::Draw(TextScreen& screen) {
  (void)RefreshTexts();
  for (const auto& frame : frames_) frame->Draw(screen);
  // The tab row: the top-level pages' titles, the one this page belongs to highlighted.
  const FrameLayoutRow& tabs = frame(FrameKind::kTabs).layout();
  uint32_t tab_page = index_;
  for (uint32_t guard = 0; guard < app_.forms().page_count() && !app_.IsTab(tab_page); ++guard) {
    TextPage* page = app_.page(tab_page);
    if (page == nullptr || page->record().parent_index == 0) break;
    tab_page = page->record().parent_index;
  }
  uint32_t column = tabs.left + 1u;
  for (uint32_t tab : app_.tabs()) {
    TextPage* page = app_.page(tab);
    if (page == nullptr) continue;
    base::Result<base::Text> title = app_.forms().String(page->record().hii_handle, page->record().title);
    if (!title.ok()) continue;
    const uint32_t room = tabs.left + tabs.width > column ? tabs.left + tabs.width - column : 0;
    const size_t wanted = title->view().size() + 2;
    if (wanted > room) {
      screen.PutString(tabs.left + tabs.width - 1u, tabs.top, u"\u25BA", Attribute(tabs));
      break;
    }
    const uint8_t attribute = tab == tab_page ? 0x70 : Attribute(tabs);
    screen.PutString(column, tabs.top, u" ", attribute);
    screen.PutString(column + 1u, tabs.top, title->view(), attribute);
    screen.PutString(column + 1u + static_cast<uint32_t>(title->view().size()), tabs.top, u" ", attribute);
    column += static_cast<uint32_t>(wanted);
  }
  return base::kSuccess;
}

base::Result<void> TextPage::HandleKey(const KeyRecord& key) {
  base::Result<void> taken = controls().HandleKey(key);
  if (taken.ok() || taken.status() != base::kUnsupported) return taken;
  if (key.scan_code == kScanEscape) {
    const base::Status left = app_.LeavePage();
    if (left == base::kSuccess) return {};
    return left == base::kNotFound ? base::Result<void>(base::kUnsupported) : base::Result<void>(left);
  }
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
    if (record != nullptr && record->hii_handle != 0) {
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
  if (tabs_.empty()) return base::kNotFound;
  current_ = tabs_[0];
  return base::kSuccess;
}

base::Status TextApplication::OpenPage(uint32_t index, uint16_t focus_question) {
  TextPage* target = page(index);
  if (target == nullptr) return base::kNotFound;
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
  list.FocusFirst();
  if (focus_question != 0) {
    for (size_t c = 0; c < list.control_count(); ++c) {
      if (list.control(c).record().question_id == focus_question && list.control(c).Focusable()) {
        while (list.current() != static_cast<int32_t>(c)) list.MoveFocus(+1);
        break;
      }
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
  return base::kSuccess;
}

base::Result<void> TextApplication::HandleKey(const KeyRecord& key) {
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  return current->HandleKey(key);
}

base::Status TextApplication::Draw() {
  TextPage* current = page(current_);
  if (current == nullptr) return base::kNotFound;
  const base::Status status = current->Draw(screen_);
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

const SetupControl* TablesForms::control(uint32_t page, uint32_t position) const {
  if (position >= control_count(page)) return nullptr;
  const uint32_t index = tables_.pages[page].control_index(position);
  if (index >= tables_.controls.size() || !tables_.controls[index].exists()) return nullptr;
  return &tables_.controls[index].record();
}

base::Bytes TablesForms::QuestionCode(uint32_t page, uint32_t position) const {
  if (position >= control_count(page)) return {};
  const uint32_t index = tables_.pages[page].control_index(position);
  if (index >= tables_.controls.size()) return {};
  return tables_.controls[index].question_code();
}

namespace {

struct QuestionPlace {
  uint32_t variable;
  uint32_t offset;
  uint32_t width;
};

base::Result<QuestionPlace> PlaceOf(const FrontEndForms& forms, uint32_t page, uint32_t position) {
  const SetupControl* control = forms.control(page, position);
  const base::Bytes code = forms.QuestionCode(page, position);
  if (control == nullptr || code.empty()) return base::kNotFound;
  const base::Bytes opcode = OpcodeBytes(code.data());
  const uint32_t width = GetQuestionWidth(opcode);
  if (opcode.size() < 12 || width == 0 || width > 8) return base::kUnsupported;
  return QuestionPlace{control->variable_index, static_cast<uint32_t>(opcode[10] | (opcode[11] << 8)), width};
}

}  // namespace

base::Result<uint64_t> TablesForms::ReadQuestion(uint32_t page, uint32_t position) {
  const QuestionPlace place = TRY(PlaceOf(*this, page, position));
  uint8_t bytes[8] = {};
  TRY(services_.ReadVariable(place.variable, place.offset, place.width, bytes));
  uint64_t value = 0;
  for (uint32_t i = 0; i < place.width; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

base::Status TablesForms::WriteQuestion(uint32_t page, uint32_t position, uint64_t value) {
  const QuestionPlace place = TRY(PlaceOf(*this, page, position));
  uint8_t bytes[8] = {};
  for (uint32_t i = 0; i < place.width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return services_.WriteVariable(place.variable, place.offset, place.width, bytes);
}

}  // namespace engine
