#include "engine/popups/edit_control.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/hooks/default_color_scheme.h"
#include "engine/objects/action_source.h"

namespace engine {
namespace {

// The EFI key codes of the lock keys, which change no text.
constexpr uint16_t kLockKeyScanCodes[] = {31, 85, 103};

void EditFieldKeyHook(Engine& engine, const KeyRecord& key) {
  engine.hooks().CallWithArgs(engine, Hook::kEditFieldKey, EmptyHookRoutine, reinterpret_cast<uint64_t>(&key), 0);
}

}  // namespace

uint16_t GetQuestionMaximum(uint64_t opcode_address) {
  if (opcode_address == 0) return 0;
  const auto* opcode = reinterpret_cast<const uint8_t*>(opcode_address);  // NOLINT(performance-no-int-to-ptr)
  if (opcode[0] == kStringOpcode && opcode[1] >= 15) return opcode[13];
  if (opcode[0] == kPasswordOpcode && opcode[1] >= 17) {
    uint16_t maximum = 0;
    std::memcpy(&maximum, opcode + 15, sizeof maximum);
    return maximum;
  }
  return 0;
}

PopupEditControl::~PopupEditControl() {
  if (echo_mode_ == 1) {
    text_.Wipe();
    backup_.Wipe();
  }
}

void PopupEditControl::SetEchoMode(uint8_t mode) {
  echo_mode_ = mode;
  if (mode == 1) echo_char_ = kEchoCharacter;
}

base::Result<void> PopupEditControl::SetEditText(const char16_t* text) {
  const base::Ucs2View given = text == nullptr ? base::Ucs2View() : base::Ucs2Of(text);
  if (text_.data() == nullptr) text_ = TRY(base::Text::WithLength(given.size()));
  length_ = std::min(given.size(), text_.length());
  std::copy(given.begin(), given.begin() + static_cast<ptrdiff_t>(length_), text_.data());
  std::fill(text_.data() + length_, text_.data() + text_.length(), char16_t{0});
  return {};
}

base::Result<void> PopupEditControl::SetDimensions(uint16_t width, uint16_t height) {
  TRY(BaseControl::SetDimensions(width, height));
  const size_t blanks = width > 2 ? width - 2u : 0;
  base::Result<base::Text> line = base::Text::WithLength(blanks);
  if (!line.ok()) return base::kOutOfResources;
  std::fill_n(line->data(), blanks, kBlank);
  blank_line_ = std::move(*line);
  return {};
}

base::Result<void> PopupEditControl::Initialize(const SetupControl& record) {
  TRY(BaseControl::Initialize(record));
  (void)SetAttributes(SchemeAttribute(engine(), 14), SchemeAttribute(engine(), 15));
  set_border(true);
  std::optional<base::Text> prompt = ReadPopupString(engine(), record.hii_handle, OpcodePrompt(record.question));
  if (prompt.has_value()) set_title(std::move(*prompt));
  maximum_ = GetQuestionMaximum(record.question);
  const TextScreen& screen = engine().text();
  const uint32_t c = screen.size().columns - 10;
  uint32_t w = static_cast<uint32_t>(std::max<size_t>(screen.TextColumns(title().view()), maximum_)) + 4;
  uint32_t h = 0;
  if (w > c) {
    h += (w + c - 1) / c - 1;
    w = c;
  }
  // The text keeps what was set before, cut to the maximum.
  base::Text text = TRY(base::Text::WithLength(maximum_));
  length_ = std::min<size_t>(length_, maximum_);
  std::copy_n(text_.c_str(), length_, text.data());
  if (echo_mode_ == 1) text_.Wipe();
  text_ = std::move(text);
  SaveScreen();
  backup_ = TRY(base::Text::WithLength(maximum_));
  h += maximum_ / w + 3;
  return SetDimensions(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

base::Result<void> PopupEditControl::Draw() {
  TRY(PopupControl::Draw());
  TextScreen& screen = engine().text();
  const uint32_t inner = width() > 2 ? width() - 2u : 1u;
  const uint32_t text_rows = maximum_ / width();
  const uint32_t first_row = row() + (height() >= text_rows + 2 ? height() - text_rows - 2u : 0u);
  uint32_t last_row = first_row;
  size_t last_length = 0;
  if (echo_mode_ == 1) {
    base::Result<base::Text> stars = base::Text::WithLength(length_);
    if (stars.ok()) {
      std::fill_n(stars->data(), length_, echo_char_);
      screen.PutString(column() + 1, first_row, stars->view(), attribute());
    }
    last_length = length_;
  } else {
    base::Result<WrappedText> wrapped = screen.WrapText(text(), inner);
    if (wrapped.ok()) {
      base::Ucs2View rest = wrapped->text.view();
      uint32_t r = first_row;
      while (!rest.empty()) {
        const size_t end = rest.find(u'\n');
        const base::Ucs2View line = rest.substr(0, end);
        screen.PutString(column() + 1, r, line, attribute());
        last_row = r;
        last_length = screen.TextColumns(line);
        ++r;
        rest = end == base::Ucs2View::npos ? base::Ucs2View() : rest.substr(end + 1);
      }
    }
  }
  if (last_length == 0 || last_length > inner) {
    cursor_column_ = column() + 1u;
    cursor_row_ = last_length == 0 ? last_row : last_row + 1;
  } else {
    cursor_column_ = column() + 1u + static_cast<uint32_t>(last_length);
    cursor_row_ = last_row;
  }
  screen.MarkRowsDirty(row(), row() + height() + 1u);
  return {};
}

bool PopupEditControl::InsideBox(const MouseRecord& mouse) const {
  return mouse.row >= row() && mouse.row <= uint32_t{row()} + height() && mouse.column >= column() &&
         mouse.column <= uint32_t{column()} + width();
}

void PopupEditControl::BeginChange() {
  if (editing()) return;
  std::copy_n(text_.c_str(), length_, backup_.data());
  backup_length_ = length_;
  set_editing(true);
}

void PopupEditControl::ReportValue(bool cancelled) {
  if (listener() == nullptr || cookie() == nullptr) return;
  *cookie() =
      ValueEntered{control().variable_index, 0, static_cast<uint32_t>(maximum_ * sizeof(char16_t)), text_.c_str()};
  Report(cancelled ? nullptr : cookie());
}

base::Result<void> PopupEditControl::HandleAction(ActionSource& source) {
  if (const MouseRecord* mouse = source.mouse()) {
    KeyAction action = GetMouseAction(engine(), mouse);
    if ((action == KeyAction::kEnter || action == KeyAction::kPointer20) && !InsideBox(*mouse)) {
      action = KeyAction::kEscape;
    }
    return HandleKeyAction(action, nullptr, source);
  }
  const KeyRecord* key = source.key();
  if (key == nullptr) return base::kUnsupported;
  return HandleKeyAction(GetKeyAction(engine(), *key), key, source);
}

base::Result<void> PopupEditControl::HandleKeyAction(KeyAction action, const KeyRecord* key, ActionSource&) {
  switch (action) {
    case KeyAction::kLeft:
    case KeyAction::kRight:
    case KeyAction::kUp:
    case KeyAction::kDown:
    case KeyAction::kTab:
      (void)Draw();
      return {};
    case KeyAction::kEnter:
      ReportValue(false);
      set_editing(false);
      (void)Draw();
      return {};
    case KeyAction::kEscape:
      if (editing()) {
        std::fill_n(text_.data(), text_.length(), char16_t{0});
        std::copy_n(backup_.c_str(), backup_length_, text_.data());
        length_ = backup_length_;
      }
      ReportValue(true);
      set_editing(false);
      (void)Draw();
      return {};
    case KeyAction::kBackspace:
      if (length_ != 0) {
        BeginChange();
        text_.data()[--length_] = 0;
      }
      (void)Draw();
      return {};
    default:
      break;
  }
  if (key == nullptr) return {};  // pointer actions type nothing
  const char16_t c = key->unicode_char;
  if (c != 0 && c != u'\r') {
    const bool allowed = echo_mode_ == 1 ? (c >= u' ' && c <= u'~') : true;
    if (allowed && length_ < maximum_) {
      BeginChange();
      text_.data()[length_++] = c;
      (void)Draw();
    } else {
      EditFieldKeyHook(engine(), *key);
    }
    return {};
  }
  const bool lock_key = std::find(std::begin(kLockKeyScanCodes), std::end(kLockKeyScanCodes), key->scan_code) !=
                        std::end(kLockKeyScanCodes);
  if (!lock_key && (key->scan_code != 0 || c != 0)) EditFieldKeyHook(engine(), *key);
  return {};
}

}  // namespace engine
