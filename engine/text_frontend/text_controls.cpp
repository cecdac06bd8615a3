#include "engine/text_frontend/text_controls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/list.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/text_frontend/control_texts.h"

namespace engine {
namespace {

constexpr char16_t kEnter = u'\r';

bool IsEnter(const KeyRecord& key) { return key.scan_code == 0 && key.unicode_char == kEnter; }

std::u16string Decimal(int64_t value, int digits = 0) {
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (out.size() < static_cast<size_t>(digits)) out.insert(out.begin(), u'0');
  if (negative) out.insert(out.begin(), u'-');
  return out;
}

std::u16string Hex(uint64_t value) {
  std::u16string out;
  do {
    const unsigned digit = value & 0xF;
    out.insert(out.begin(), static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + digit - 10));
    value >>= 4;
  } while (value != 0);
  return out;
}

// A statement that shows its prompt: subtitles and labels.
class LabelControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
};

// A link to another page: "► prompt", Enter opens the page. A link of the exit tab that names an exit action (by
// the value its condition tests) asks that action's question instead.
class SubmenuControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool Focusable() const override { return record_.destination_page != 0xFFFF; }
  void Draw(TextScreen& screen, bool focused) override {
    const uint8_t attribute = focused ? kFocusedAttribute : PlainAttribute();
    const uint32_t start = column_ >= 2 ? column_ - 2 : column_;
    screen.PutString(start, row_, u"\u25BA", attribute);
    screen.PutString(start + 2, row_, prompt_.view().substr(0, screen.FitColumns(prompt_.view(), width_)), attribute);
  }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key)) return base::kUnsupported;
    TextApplication& application = app();
    if (record_.destination_page == page_index()) {
      switch (ExitAction()) {
        case 1:
          application.AskSaveAndExit();
          return {};
        case 2:
          application.AskExitWithoutSaving();
          return {};
        case 3:
          application.AskSaveValues();
          return {};
        case 4:
          application.AskPreviousValues();
          return {};
        case 5:
          application.AskDefaults(0);
          return {};
        case 10:
          application.AskResetWithoutSaving();
          return {};
        default:
          break;
      }
    }
    return application.OpenPage(record_.destination_page, record_.ref_question_id);
  }

 private:
  // The value the SUPPRESS_IF around the link compares its exit action with; -1 when it has none.
  int32_t ExitAction() {
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty() || record_.condition == 0 || record_.condition >= record_.question) return -1;
    const size_t distance = static_cast<size_t>(record_.question - record_.condition);
    const base::Bytes condition(code.data() - distance, code.size() + distance);
    return GetSuppressIfValue(condition, distance);
  }
};

// Options under a SUPPRESS_IF inside their question, as the forms decide.
class FormsConditions final : public OptionConditions {
 public:
  explicit FormsConditions(FrontEndForms& forms) : forms_(forms) {}
  bool IsSuppressed(base::Bytes condition) override { return forms_.IsSuppressed(condition); }

 private:
  FrontEndForms& forms_;
};

// A one-of or checkbox question: its prompt, then "[option]" at the prompt column; '+' and '-' step through the
// options, wrapping, Enter opens the list of them; each choice is stored.
class SelectionControl final : public FrameControl, private DialogClient {
 public:
  using FrameControl::FrameControl;
  bool HasValueColumn() const override { return true; }
  bool Focusable() const override { return options_.list.count != 0; }

  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kUnsupported;
    FormsConditions conditions(forms());
    base::Result<ControlOptions> options = GetControlOptions(code, conditions);
    if (!options.ok()) return options.status();
    options_ = std::move(*options);
    if (options_.list.count == 0) return base::kSuccess;
    return FindCurrent();
  }

  void Reload() override {
    if (options_.list.count != 0) (void)FindCurrent();
  }

  void Draw(TextScreen& screen, bool focused) override {
    DrawPrompt(screen, PlainAttribute());
    if (options_.list.count == 0) return;
    base::Result<base::Text> text = OptionText(current_);
    std::u16string shown = u"[";
    shown += text.ok() ? text->view() : base::Ucs2View(u"");
    shown += u"]";
    DrawValue(screen, shown, focused ? kFocusedAttribute : PlainAttribute());
  }

  base::Result<void> HandleKey(const KeyRecord& key) override {
    const size_t count = options_.list.count;
    if (count == 0 || (record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    if (IsEnter(key)) return OpenList();
    if (key.scan_code != 0 || (key.unicode_char != u'+' && key.unicode_char != u'-')) return base::kUnsupported;
    const size_t next = key.unicode_char == u'+' ? (current_ + 1) % count : (current_ + count - 1) % count;
    return Choose(next);
  }

 private:
  base::Result<base::Text> OptionText(size_t index) {
    const uint16_t id = options_.list.items[index].text;
    return forms().String(options_.engine_strings ? 0 : record_.hii_handle, id);
  }

  base::Result<void> OpenList() {
    std::u16string lines;
    for (size_t i = 0; i < options_.list.count; ++i) {
      base::Result<base::Text> text = OptionText(i);
      if (i != 0) lines += u'\n';
      lines += text.ok() ? text->view() : base::Ucs2View(u" ");
    }
    TextDialog::Request request;
    request.kind = TextDialog::Kind::kList;
    request.title = prompt_.view();
    request.text = lines;
    request.client = this;
    request.selected = current_;
    TRY(app().OpenDialog(request));
    return {};
  }

  void DialogDone(uint32_t, DialogAnswer answer, base::Ucs2View) override {
    const size_t chosen = app().dialog().chosen();
    if (answer == DialogAnswer::kOk && chosen < options_.list.count && chosen != current_) (void)Choose(chosen);
  }

  base::Result<void> Choose(size_t next) {
    TRY(forms().WriteQuestion(page_index(), position_, options_.list.items[next].value));
    current_ = next;
    AfterWrite();
    return {};
  }

  // The option the stored value names; a value that names none gives way to the default when that is an option,
  // else to the smallest option, and the replacement is stored.
  base::Status FindCurrent() {
    base::Result<uint64_t> stored = forms().ReadQuestion(page_index(), position_);
    size_t smallest = 0;
    for (size_t i = 0; i < options_.list.count; ++i) {
      if (stored.ok() && options_.list.items[i].value == *stored) {
        current_ = i;
        return base::kSuccess;
      }
      if (options_.list.items[i].value < options_.list.items[smallest].value) smallest = i;
    }
    size_t chosen = smallest;
    uint64_t standard = 0;
    if (StandardDefault(standard)) {
      for (size_t i = 0; i < options_.list.count; ++i) {
        if (options_.list.items[i].value == standard) chosen = i;
      }
    }
    current_ = chosen;
    // A value that cannot be stored is shown all the same; the next choice tries again.
    (void)forms().WriteQuestion(page_index(), position_, options_.list.items[chosen].value);
    return base::kSuccess;
  }

  ControlOptions options_;
  size_t current_ = 0;
};

// A TEXT statement: its prompt, and its second text at the prompt column, both greyed; it takes no focus.
class TextControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool HasValueColumn() const override { return true; }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kSuccess;
    const base::Bytes opcode = OpcodeBytes(code.data());
    if (opcode.size() < 8) return base::kSuccess;
    const uint16_t second = static_cast<uint16_t>(opcode[6] | opcode[7] << 8);
    base::Result<base::Text> text = forms().String(record_.hii_handle, second);
    if (text.ok()) second_ = std::move(*text);
    return base::kSuccess;
  }
  void Draw(TextScreen& screen, bool) override {
    const uint8_t grey = static_cast<uint8_t>((frame_.layout().background & 0xF0) | kGreyForeground);
    DrawPrompt(screen, grey);
    DrawValue(screen, second_.view(), grey);
  }

 private:
  base::Text second_;
};

// A STRING question: its prompt and the stored text; Enter opens a box to type a new one, which must be as long as
// the question's minimum and no longer than its maximum.
class StringControl final : public FrameControl, private DialogClient {
 public:
  using FrameControl::FrameControl;
  bool HasValueColumn() const override { return true; }
  bool Focusable() const override { return width_bytes_ != 0; }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kUnsupported;
    const base::Bytes opcode = OpcodeBytes(code.data());
    minimum_ = static_cast<uint16_t>(GetQuestionMinimum(opcode));
    maximum_ = static_cast<uint16_t>(GetQuestionMaximum(opcode));
    width_bytes_ = forms().QuestionWidth(page_index(), position_);
    Reload();
    return base::kSuccess;
  }
  void Reload() override {
    base::Result<base::Buffer> bytes = base::Buffer::Allocate(width_bytes_);
    if (!bytes.ok() || forms().ReadQuestionBytes(page_index(), position_, bytes->span()) != base::kSuccess) return;
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
      const char16_t c = static_cast<char16_t>((*bytes)[i] | (*bytes)[i + 1] << 8);
      if (c == 0) break;
      text += c;
    }
    text_ = text;
  }
  void Draw(TextScreen& screen, bool focused) override {
    DrawPrompt(screen, PlainAttribute());
    DrawValue(screen, text_, focused ? kFocusedAttribute : PlainAttribute());
  }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key) || (record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    TextDialog::Request request;
    request.kind = TextDialog::Kind::kEdit;
    request.title = prompt_.view();
    request.client = this;
    request.maximum = maximum_;
    request.preset = text_;
    TRY(app().OpenDialog(request));
    return {};
  }

 private:
  void DialogDone(uint32_t, DialogAnswer answer, base::Ucs2View typed) override {
    if (answer != DialogAnswer::kOk) return;
    if (typed.size() < minimum_ || typed.size() > maximum_) {
      ShowError(frontend_string::kInvalidInputRange);
      return;
    }
    base::Result<base::Buffer> old_bytes = base::Buffer::Allocate(width_bytes_);
    base::Result<base::Buffer> bytes = base::Buffer::Allocate(width_bytes_);
    if (!bytes.ok() || !old_bytes.ok()) return;
    (void)forms().ReadQuestionBytes(page_index(), position_, old_bytes->span());
    for (size_t i = 0; i < typed.size() && 2 * i + 1 < bytes->size(); ++i) {
      (*bytes)[2 * i] = static_cast<uint8_t>(typed[i]);
      (*bytes)[2 * i + 1] = static_cast<uint8_t>(typed[i] >> 8);
    }
    if (forms().WriteQuestionBytes(page_index(), position_, base::Bytes(*bytes)) != base::kSuccess) return;
    if ((record_.flags & control_flag::kCallback) != 0) {
      const base::Status called = forms().QuestionChanged(page_index(), position_);
      if (called != base::kSuccess && called != base::kUnsupported) {
        // The driver refused the text: the old one stays.
        (void)forms().WriteQuestionBytes(page_index(), position_, base::Bytes(*old_bytes));
        Reload();
        return;
      }
    }
    if ((record_.flags & control_flag::kResetRequired) != 0) app().set_reset_required();
    Reload();
  }

  std::u16string text_;
  uint16_t minimum_ = 0;
  uint16_t maximum_ = 0;
  uint32_t width_bytes_ = 0;
};

// A DATE or TIME question: "[Www MM/DD/YYYY]" or "[HH:MM:SS]". Tab and Enter select the next field, Shift-Tab
// the previous one, '+' and '-' step the selected field (wrapping), digits type it (committed by any other key,
// dropped by Escape).
class DateTimeControl final : public FrameControl {
 public:
  DateTimeControl(TextFrame& frame, const SetupControl& record, uint32_t position, bool date)
      : FrameControl(frame, record, position), date_(date) {}
  bool HasValueColumn() const override { return true; }
  bool Focusable() const override { return true; }
  bool editing() const override { return typing_; }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    Reload();
    return base::kSuccess;
  }
  void Reload() override {
    if (typing_) return;
    base::Result<uefi::Time> time = forms().ReadDateTime(page_index(), position_);
    if (time.ok()) time_ = *time;
  }
  void Blur() override {
    Commit();
    field_ = 0;
  }

  void Draw(TextScreen& screen, bool focused) override {
    DrawPrompt(screen, PlainAttribute());
    std::u16string fields[3];
    for (int f = 0; f < 3; ++f) fields[f] = typing_ && f == field_ ? typed_ : FieldText(f);
    std::u16string shown = u"[";
    size_t starts[3] = {};
    if (date_) {
      base::Result<base::Text> day = forms().String(
          0, static_cast<uint16_t>(frontend_string::kSunday + DayOfWeek(time_.Year, time_.Month, time_.Day)));
      shown += day.ok() ? day->view() : base::Ucs2View(u"   ");
      shown += u' ';
    }
    for (int f = 0; f < 3; ++f) {
      if (f != 0) shown += date_ ? u'/' : u':';
      starts[f] = shown.size();
      shown += fields[f];
    }
    shown += u']';
    const uint8_t plain = PlainAttribute();
    DrawValue(screen, shown, plain);
    if (!focused) return;
    // The selected field in the focused colours.
    const uint32_t column = ValueColumn();
    uint32_t offset = static_cast<uint32_t>(screen.TextColumns(base::Ucs2View(shown).substr(0, starts[field_])));
    if (column + offset < column_ + width_) {
      screen.PutString(column + offset, row_, fields[field_], kFocusedAttribute);
    }
  }

  base::Result<void> HandleKey(const KeyRecord& key) override {
    if ((record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    const KeyAction action = KeyToAction(key);
    switch (action) {
      case KeyAction::kShiftTab:
        Commit();
        field_ = field_ == 0 ? 2 : field_ - 1;
        return {};
      case KeyAction::kTab:
      case KeyAction::kEnter:
        Commit();
        field_ = field_ == 2 ? 0 : field_ + 1;
        return {};
      case KeyAction::kPlus:
      case KeyAction::kMinus:
        Commit();
        Step(action == KeyAction::kPlus ? +1 : -1);
        return {};
      case KeyAction::kEscape:
        if (!typing_) return base::kUnsupported;
        typing_ = false;
        return {};
      case KeyAction::kDigit:
        Type(key.unicode_char);
        return {};
      default:
        Commit();
        return base::kUnsupported;
    }
  }

 private:
  static constexpr int kLimits[2][3][2] = {{{0, 23}, {0, 59}, {0, 59}}, {{1, 12}, {1, 31}, {0, 9999}}};

  int Field(int f) const {
    if (date_) return f == 0 ? time_.Month : f == 1 ? time_.Day : time_.Year;
    return f == 0 ? time_.Hour : f == 1 ? time_.Minute : time_.Second;
  }
  int Digits(int f) const { return date_ && f == 2 ? 4 : 2; }
  std::u16string FieldText(int f) const { return Decimal(Field(f), Digits(f)); }

  static int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month + 11) % 12];
  }

  // Writes a field's new value; a rejected write leaves the value as it was.
  void Store(int f, int value) {
    uefi::Time time = time_;
    if (date_) {
      if (f == 0) time.Month = static_cast<uint8_t>(value);
      if (f == 1) time.Day = static_cast<uint8_t>(value);
      if (f == 2) time.Year = static_cast<uint16_t>(value);
      // A day the month does not have becomes its last.
      time.Day = static_cast<uint8_t>(std::min<int>(time.Day, DaysIn(time.Year, time.Month)));
    } else {
      (f == 0 ? time.Hour : f == 1 ? time.Minute : time.Second) = static_cast<uint8_t>(value);
    }
    if (forms().WriteDateTime(page_index(), position_, time) != base::kSuccess) return;
    time_ = time;
    AfterWrite();
  }

  void Step(int direction) {
    const int low = kLimits[date_][field_][0];
    const int high = kLimits[date_][field_][1];
    int value = Field(field_) + direction;
    if (date_ && field_ == 1) {
      const int last = DaysIn(time_.Year, time_.Month);
      value = value > last ? 1 : value < 1 ? last : value;
    } else {
      value = value > high ? low : value < low ? high : value;
    }
    Store(field_, value);
  }

  void Type(char16_t digit) {
    if (!typing_) {
      typing_ = true;
      typed_ = FieldText(field_);
    }
    typed_.erase(0, 1);
    typed_ += digit;
  }

  void Commit() {
    if (!typing_) return;
    typing_ = false;
    int value = 0;
    for (char16_t c : typed_) value = value * 10 + (c - u'0');
    const int low = kLimits[date_][field_][0];
    const int high = date_ && field_ == 1 ? DaysIn(time_.Year, time_.Month) : kLimits[date_][field_][1];
    if (value < low || value > high) return;  // out of range: the value stays
    Store(field_, value);
  }

  bool date_;
  uefi::Time time_{};
  int field_ = 0;
  bool typing_ = false;
  std::u16string typed_;
};

// A NUMERIC question: the value in decimal or hexadecimal as its flags say. Digits start an edit in place, which
// Enter stores when the value lies between the question's minimum and maximum and Escape drops; '+' and '-' step
// by the question's step (1 when it has none), not past either bound.
class NumericControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool HasValueColumn() const override { return true; }
  bool Focusable() const override { return true; }
  bool editing() const override { return editing_; }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kUnsupported;
    const base::Bytes opcode = OpcodeBytes(code.data());
    if (opcode.size() <= question::kHeaderEnd) return base::kUnsupported;
    const uint8_t flags = opcode[question::kHeaderEnd];
    width_ = 1u << (flags & question::kSizeMask);
    hex_ = (flags & 0x30) == 0x20;
    signed_ = (flags & 0x30) == 0x00;
    minimum_ = GetQuestionMinimum(opcode);
    maximum_ = GetQuestionMaximum(opcode);
    step_ = GetQuestionStep(opcode);
    has_default_ = StandardDefault(default_);
    Reload();
    return base::kSuccess;
  }
  void Reload() override {
    if (editing_) return;
    base::Result<uint64_t> stored = forms().ReadQuestion(page_index(), position_);
    if (stored.ok()) value_ = *stored;
  }
  void Blur() override { editing_ = false; }

  void Draw(TextScreen& screen, bool focused) override {
    DrawPrompt(screen, PlainAttribute());
    std::u16string shown = editing_ ? edit_ + u"_" : Format(Shown());
    DrawValue(screen, shown, focused ? kFocusedAttribute : PlainAttribute());
  }

  base::Result<void> HandleKey(const KeyRecord& key) override {
    if ((record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    const char16_t c = key.scan_code == 0 ? key.unicode_char : 0;
    const bool hex_letter = hex_ && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if ((c >= u'0' && c <= u'9') || hex_letter || (c == u'-' && editing_ && edit_.empty() && signed_)) {
      if (!editing_) {
        editing_ = true;
        edit_.clear();
      }
      if (edit_.size() < MaxDigits()) edit_ += hex_letter && c >= u'a' ? static_cast<char16_t>(c - 0x20) : c;
      return {};
    }
    const KeyAction action = KeyToAction(key);
    if (editing_) {
      switch (action) {
        case KeyAction::kBackspace:
          if (!edit_.empty()) edit_.pop_back();
          return {};
        case KeyAction::kEscape:
          editing_ = false;
          return {};
        case KeyAction::kEnter:
          Enter();
          return {};
        default:
          return base::kUnsupported;
      }
    }
    if (action != KeyAction::kPlus && action != KeyAction::kMinus) return base::kUnsupported;
    const uint64_t step = step_ == 0 ? 1 : step_;
    const int64_t now = Signed(Shown());
    int64_t next = 0;
    if (signed_) {
      next = action == KeyAction::kPlus ? now + static_cast<int64_t>(step) : now - static_cast<int64_t>(step);
      next = std::clamp(next, Signed(minimum_), Signed(maximum_));
      Store(static_cast<uint64_t>(next));
    } else {
      const uint64_t value = Shown();
      uint64_t stepped = value;
      if (action == KeyAction::kPlus) {
        stepped = maximum_ - value < step ? maximum_ : value + step;
      } else {
        stepped = value - minimum_ < step ? minimum_ : value - step;
      }
      Store(stepped);
    }
    return {};
  }

 private:
  uint64_t Mask() const { return width_ >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width_)) - 1; }
  // The value sign-extended from its width in signed display.
  int64_t Signed(uint64_t value) const {
    if (!signed_ || width_ >= 8) return static_cast<int64_t>(value);
    const uint64_t sign = uint64_t{1} << (8 * width_ - 1);
    value &= Mask();
    return static_cast<int64_t>((value ^ sign) - sign);
  }
  bool InRange(uint64_t value) const {
    if (signed_) return Signed(value) >= Signed(minimum_) && Signed(value) <= Signed(maximum_);
    return value >= minimum_ && value <= maximum_;
  }
  // A stored value outside the range shows as the default, held inside it.
  uint64_t Shown() const {
    if (InRange(value_)) return value_;
    const uint64_t fallback = has_default_ ? default_ : minimum_;
    if (signed_) return static_cast<uint64_t>(std::clamp(Signed(fallback), Signed(minimum_), Signed(maximum_)));
    return std::clamp(fallback, minimum_, maximum_);
  }
  std::u16string Format(uint64_t value) const {
    if (hex_) return Hex(value & Mask());
    if (signed_) return Decimal(Signed(value));
    return Decimal(static_cast<int64_t>(value & Mask()));
  }
  size_t MaxDigits() const {
    if (hex_) return 2 * width_;
    return width_ == 1 ? 4 : 3 * width_;
  }
  void Store(uint64_t value) {
    if (forms().WriteQuestion(page_index(), position_, value & Mask()) != base::kSuccess) return;
    value_ = value & Mask();
    AfterWrite();
  }
  void Enter() {
    uint64_t value = minimum_;
    bool negative = false;
    bool overflow = false;
    if (!edit_.empty()) {
      value = 0;
      for (char16_t c : edit_) {
        if (c == u'-') {
          negative = true;
          continue;
        }
        const uint64_t digit = c <= u'9' ? c - u'0' : c - u'A' + 10;
        const uint64_t base = hex_ ? 16 : 10;
        if (value > (~uint64_t{0} - digit) / base) overflow = true;
        value = value * base + digit;
      }
      if (negative) value = 0 - value;
    }
    if (overflow || !InRange(value)) {
      ShowError(frontend_string::kInvalidInputRange);
      edit_.clear();  // the edit starts again
      return;
    }
    editing_ = false;
    Store(value);
  }

  uint32_t width_ = 1;
  bool hex_ = false;
  bool signed_ = false;
  uint64_t minimum_ = 0;
  uint64_t maximum_ = 0;
  uint64_t step_ = 0;
  uint64_t default_ = 0;
  bool has_default_ = false;
  uint64_t value_ = 0;
  bool editing_ = false;
  std::u16string edit_;
};

// An ORDERED_LIST question: the prompt, then one "[entry]" a row in the stored order. Enter starts moving entries:
// Up and Down select one, '+' and '-' move it up or down, Enter stores the order and Escape puts it back.
class OrderedListControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool Focusable() const override { return options_.list.count != 0; }
  bool editing() const override { return editing_; }
  bool HasValueColumn() const override { return true; }
  uint32_t Height() const override { return std::max(FrameControl::Height(), static_cast<uint32_t>(order_.size())); }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kUnsupported;
    FormsConditions conditions(forms());
    base::Result<ControlOptions> options = GetControlOptions(code, conditions);
    if (!options.ok()) return options.status();
    options_ = std::move(*options);
    const std::optional<OptionWidth> width = GetOptionValueWidth(code, conditions);
    entry_width_ = record_.variable_index == 7 || record_.variable_index == 8 ? 2 : width ? width->width : 1;
    Reload();
    return base::kSuccess;
  }
  void Reload() override {
    if (editing_) return;
    order_.Truncate(0);
    const uint32_t width = forms().QuestionWidth(page_index(), position_);
    base::Result<base::Buffer> bytes = base::Buffer::Allocate(width);
    bool read = bytes.ok() && forms().ReadQuestionBytes(page_index(), position_, bytes->span()) == base::kSuccess;
    // The entries in the stored order; those the store does not name follow in the question's order.
    for (size_t at = 0; read && at + entry_width_ <= bytes->size(); at += entry_width_) {
      uint64_t value = 0;
      for (uint32_t b = 0; b < entry_width_; ++b) value |= uint64_t{(*bytes)[at + b]} << (8 * b);
      const size_t option = Find(value);
      if (value != 0 && option < options_.list.count && !Listed(option)) (void)order_.Append(option);
    }
    for (size_t i = 0; i < options_.list.count; ++i) {
      if (!Listed(i)) (void)order_.Append(i);
    }
  }
  void Blur() override {
    if (editing_) {
      editing_ = false;
      Reload();
    }
  }

  void Draw(TextScreen& screen, bool focused) override {
    DrawPrompt(screen, PlainAttribute());
    for (size_t i = 0; i < order_.size(); ++i) {
      base::Result<base::Text> text = forms().String(record_.hii_handle, options_.list.items[order_[i]].text);
      std::u16string shown = u"[";
      shown += text.ok() ? text->view() : base::Ucs2View(u"");
      shown += u"]";
      const bool lit = focused && (!editing_ || i == selected_);
      DrawValue(screen, shown, lit ? kFocusedAttribute : PlainAttribute(), static_cast<uint32_t>(i));
    }
  }

  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (order_.empty() || (record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    const KeyAction action = KeyToAction(key);
    if (!editing_) {
      if (action != KeyAction::kEnter) return base::kUnsupported;
      editing_ = true;
      selected_ = 0;
      return {};
    }
    switch (action) {
      case KeyAction::kUp:
        selected_ = selected_ == 0 ? order_.size() - 1 : selected_ - 1;
        return {};
      case KeyAction::kDown:
        selected_ = (selected_ + 1) % order_.size();
        return {};
      case KeyAction::kPlus:
        if (selected_ > 0) {
          std::swap(order_[selected_], order_[selected_ - 1]);
          --selected_;
        }
        return {};
      case KeyAction::kMinus:
        if (selected_ + 1 < order_.size()) {
          std::swap(order_[selected_], order_[selected_ + 1]);
          ++selected_;
        }
        return {};
      case KeyAction::kEscape:
        editing_ = false;
        Reload();
        return {};
      case KeyAction::kEnter:
        editing_ = false;
        Store();
        return {};
      default:
        return {};  // while moving, the other keys stay here
    }
  }

 private:
  size_t Find(uint64_t value) const {
    for (size_t i = 0; i < options_.list.count; ++i) {
      if (options_.list.items[i].value == value) return i;
    }
    return options_.list.count;
  }
  bool Listed(size_t option) const { return std::find(order_.begin(), order_.end(), option) != order_.end(); }
  void Store() {
    const uint32_t width = forms().QuestionWidth(page_index(), position_);
    base::Result<base::Buffer> bytes = base::Buffer::Allocate(width);
    if (!bytes.ok()) return;
    for (size_t i = 0; i < order_.size() && (i + 1) * entry_width_ <= bytes->size(); ++i) {
      const uint64_t value = options_.list.items[order_[i]].value;
      for (uint32_t b = 0; b < entry_width_; ++b) (*bytes)[i * entry_width_ + b] = static_cast<uint8_t>(value >> 8 * b);
    }
    if (forms().WriteQuestionBytes(page_index(), position_, base::Bytes(*bytes)) != base::kSuccess) return;
    AfterWrite();
    Reload();
  }

  ControlOptions options_;
  uint32_t entry_width_ = 1;
  base::List<size_t> order_;
  size_t selected_ = 0;
  bool editing_ = false;
};

// A PASSWORD question: its prompt. Enter asks for the current password when one is set, then for the new one
// twice; an empty new one clears the password after a warning.
class PasswordControl final : public FrameControl, private DialogClient {
 public:
  using FrameControl::FrameControl;
  ~PasswordControl() override { new_.Wipe(); }
  bool Focusable() const override { return true; }
  base::Status Initialize() override {
    TRY(FrameControl::Initialize());
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    if (code.empty()) return base::kUnsupported;
    const base::Bytes opcode = OpcodeBytes(code.data());
    minimum_ = static_cast<uint16_t>(GetQuestionMinimum(opcode));
    maximum_ = static_cast<uint16_t>(GetQuestionMaximum(opcode));
    return base::kSuccess;
  }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key) || (record_.flags & control_flag::kReadOnly) != 0) return base::kUnsupported;
    if (IsSet()) {
      Ask(kCurrent, frontend_string::kEnterCurrentPassword);
    } else {
      Ask(kNew, frontend_string::kCreateNewPassword);
    }
    return {};
  }

 private:
  enum Step : uint32_t { kCurrent = 1, kNew, kConfirm, kClear };

  base::Result<base::Buffer> Stored() {
    base::Buffer bytes = TRY(base::Buffer::Allocate(forms().QuestionWidth(page_index(), position_)));
    TRY(forms().ReadQuestionBytes(page_index(), position_, bytes.span()));
    return bytes;
  }
  bool IsSet() {
    base::Result<base::Buffer> stored = Stored();
    if (!stored.ok()) return false;
    const bool set = std::any_of(stored->data(), stored->data() + stored->size(), [](uint8_t b) { return b != 0; });
    stored->Wipe();
    return set;
  }
  void Ask(Step step, uint16_t title) {
    base::Result<base::Text> text = forms().String(0, title);
    TextDialog::Request request;
    request.kind = TextDialog::Kind::kEdit;
    request.title = text.ok() ? text->view() : base::Ucs2View(u"");
    request.client = this;
    request.tag = step;
    request.maximum = maximum_;
    request.masked = true;
    (void)app().OpenDialog(request);
  }
  void Write(base::Ucs2View text) {
    base::Result<base::Buffer> bytes = forms().PasswordBytes(page_index(), position_, text);
    if (!bytes.ok()) return;
    const base::Status written = forms().WriteQuestionBytes(page_index(), position_, base::Bytes(*bytes));
    bytes->Wipe();
    if (written == base::kSuccess) AfterWrite();
  }

  void DialogDone(uint32_t tag, DialogAnswer answer, base::Ucs2View typed) override {
    switch (tag) {
      case kCurrent: {
        if (answer != DialogAnswer::kOk) return;
        base::Result<base::Buffer> stored = Stored();
        base::Result<base::Buffer> entered = forms().PasswordBytes(page_index(), position_, typed);
        const bool same = stored.ok() && entered.ok() && stored->size() == entered->size() &&
                          std::equal(stored->data(), stored->data() + stored->size(), entered->data());
        if (stored.ok()) stored->Wipe();
        if (entered.ok()) entered->Wipe();
        if (!same) {
          app().ShowMessage(frontend_string::kError, frontend_string::kInvalidPassword);
          return;
        }
        Ask(kNew, frontend_string::kCreateNewPassword);
        return;
      }
      case kNew:
        if (answer != DialogAnswer::kOk) return;
        if (typed.empty() && IsSet()) {
          base::Result<base::Text> title = forms().String(0, frontend_string::kWarning);
          base::Result<base::Text> text = forms().String(0, frontend_string::kClearPassword);
          TextDialog::Request request;
          request.kind = TextDialog::Kind::kQuestion;
          request.title = title.ok() ? title->view() : base::Ucs2View(u"");
          request.text = text.ok() ? text->view() : base::Ucs2View(u"");
          request.client = this;
          request.tag = kClear;
          (void)app().OpenDialog(request);
          return;
        }
        if (typed.empty()) return;  // no password before and none now
        if (typed.size() < minimum_ || typed.size() > maximum_) {
          ShowError(frontend_string::kInvalidInputRange);
          return;
        }
        new_.Wipe();
        if (base::Result<base::Text> copy = base::Text::Copy(typed); copy.ok()) new_ = std::move(*copy);
        Ask(kConfirm, frontend_string::kConfirmNewPassword);
        return;
      case kConfirm: {
        const bool same = answer == DialogAnswer::kOk && typed == new_.view();
        if (answer == DialogAnswer::kOk && !same) {
          app().ShowMessage(frontend_string::kError, frontend_string::kInvalidPassword);
        }
        if (same) Write(new_.view());
        new_.Wipe();
        new_ = {};
        return;
      }
      case kClear:
        if (answer == DialogAnswer::kYes) {
          Write(u"");
        } else {
          Ask(kNew, frontend_string::kCreateNewPassword);
        }
        return;
      default:
        return;
    }
  }

  uint16_t minimum_ = 0;
  uint16_t maximum_ = 0;
  base::Text new_;
};

// An ACTION question: its prompt; Enter runs the action.
class ActionControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool Focusable() const override { return true; }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key)) return base::kUnsupported;
    if ((record_.flags & control_flag::kResetRequired) != 0) app().set_reset_required();
    const base::Status ran = forms().RunAction(page_index(), position_);
    if (ran == base::kSuccess) app().ReloadValues();
    return {};
  }
};

// A RESET_BUTTON: its prompt; Enter loads its default id's defaults into every question of its page.
class ResetButtonControl final : public FrameControl {
 public:
  using FrameControl::FrameControl;
  bool Focusable() const override { return true; }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key)) return base::kUnsupported;
    const base::Bytes code = forms().QuestionCode(page_index(), position_);
    const base::Bytes opcode = code.empty() ? base::Bytes() : OpcodeBytes(code.data());
    const uint16_t default_id = opcode.size() >= 8 ? static_cast<uint16_t>(opcode[6] | opcode[7] << 8) : 0;
    if (forms().LoadPageDefaults(page_index(), default_id) == base::kSuccess) app().ReloadValues();
    return {};
  }
};

// A row of the exit page: one of the setup's own strings; Enter asks its question.
class ExitRowControl final : public FrameControl {
 public:
  ExitRowControl(TextFrame& frame, const SetupControl& record, size_t row)
      : FrameControl(frame, record, static_cast<uint32_t>(row)), row_kind_(row) {}
  bool Focusable() const override { return true; }
  base::Result<void> HandleKey(const KeyRecord& key) override {
    if (!IsEnter(key)) return base::kUnsupported;
    TextApplication& application = app();
    switch (row_kind_) {
      case 0:
        application.AskDefaults(1);
        break;
      case 1:
        application.AskDefaults(0);
        break;
      case 2:
        application.AskSaveAndExit();
        break;
      case 3:
        application.AskExitWithoutSaving();
        break;
      case 4:
        application.AskSaveAndReset();
        break;
      default:
        application.AskResetWithoutSaving();
        break;
    }
    return {};
  }

 private:
  size_t row_kind_;
};

}  // namespace

std::unique_ptr<FrameControl> MakeControl(TextFrame& frame, const SetupControl& record, uint32_t position) {
  FrameControl* made = nullptr;
  switch (record.kind) {
    case EngineKind::kRef:
      made = new (std::nothrow) SubmenuControl(frame, record, position);
      break;
    case EngineKind::kLabel:
    case EngineKind::kSubtitle:
      made = new (std::nothrow) LabelControl(frame, record, position);
      break;
    case EngineKind::kText:
      made = new (std::nothrow) TextControl(frame, record, position);
      break;
    case EngineKind::kOneOf:
    case EngineKind::kCheckbox:
      made = new (std::nothrow) SelectionControl(frame, record, position);
      break;
    case EngineKind::kString:
      made = new (std::nothrow) StringControl(frame, record, position);
      break;
    case EngineKind::kDate:
    case EngineKind::kTime:
      made = new (std::nothrow) DateTimeControl(frame, record, position, record.kind == EngineKind::kDate);
      break;
    case EngineKind::kNumeric:
      made = new (std::nothrow) NumericControl(frame, record, position);
      break;
    case EngineKind::kOrderedList:
      made = new (std::nothrow) OrderedListControl(frame, record, position);
      break;
    case EngineKind::kPassword:
      made = new (std::nothrow) PasswordControl(frame, record, position);
      break;
    case EngineKind::kAction:
      made = new (std::nothrow) ActionControl(frame, record, position);
      break;
    case EngineKind::kResetButton:
      made = new (std::nothrow) ResetButtonControl(frame, record, position);
      break;
    default:
      return nullptr;
  }
  return std::unique_ptr<FrameControl>(made);
}

std::unique_ptr<FrameControl> MakeExitRow(TextFrame& frame, size_t row) {
  struct Row {
    uint16_t prompt;
    uint16_t help;
  };
  static constexpr Row kRows[kExitRowCount] = {
      {frontend_string::kLoadFailSafeTitle, frontend_string::kLoadFailSafeHelp},
      {frontend_string::kLoadOptimizedTitle, frontend_string::kLoadOptimizedHelp},
      {frontend_string::kSaveAndExitTitle, frontend_string::kSaveAndExitHelp},
      {frontend_string::kExitTitle, frontend_string::kExitHelp},
      {frontend_string::kSaveAndResetTitle, frontend_string::kSaveAndResetHelp},
      {frontend_string::kResetTitle, frontend_string::kResetHelp},
  };
  if (row >= kExitRowCount) return nullptr;
  SetupControl record{};
  record.kind = EngineKind::kLabel;
  record.destination_page = 0xFFFF;
  record.prompt = kRows[row].prompt;
  record.help = kRows[row].help;
  return std::unique_ptr<FrameControl>(new (std::nothrow) ExitRowControl(frame, record, row));
}

}  // namespace engine
