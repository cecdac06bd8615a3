/*
 * Connects the console protocol tables to C++ objects: each entry point finds its owner from the
 * protocol pointer and forwards to the method of the same purpose. Output goes through
 * OutputString() to Put(), which writes the grid at the cursor and wraps or scrolls through
 * LineFeed(); the cursor lives in the mode structure that callers can read directly. Input goes
 * through Press(), which queues a key and then calls matching notifications, and both read
 * services take from that one queue. The wait events are signaled only when somebody checks them
 * while keys are pending.
 */
#include "tests/fake_uefi/console.h"

#include <algorithm>

#include "base/status.h"
#include "base/ucs2.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/glyphs.h"

namespace fake {
namespace {
using base::kInvalidParameter;
using base::kUnsupported;

// The protocol is the first member of its Port, so both have the same address and the cast reaches
// the owner. Moving that member would break every entry point, here and in the input ports below.
TextOutput& OutOf(uefi::SimpleTextOutput* self) { return *reinterpret_cast<TextOutput::Port*>(self)->owner; }
TextInput& InOf(uefi::SimpleTextInput* self) { return *reinterpret_cast<TextInput::Port*>(self)->owner; }
TextInput& InOf(uefi::SimpleTextInputEx* self) { return *reinterpret_cast<TextInput::PortEx*>(self)->owner; }

EFIAPI uefi::EfiStatus OutReset(uefi::SimpleTextOutput* self, uint8_t) { return OutOf(self).Reset(); }
EFIAPI uefi::EfiStatus OutOutputString(uefi::SimpleTextOutput* self, const char16_t* text) {
  return OutOf(self).OutputString(text);
}
EFIAPI uefi::EfiStatus OutTestString(uefi::SimpleTextOutput* self, const char16_t* text) {
  return OutOf(self).TestString(text);
}
EFIAPI uefi::EfiStatus OutQueryMode(uefi::SimpleTextOutput* self, uint64_t mode, uint64_t* columns, uint64_t* rows) {
  return OutOf(self).QueryMode(mode, columns, rows);
}
EFIAPI uefi::EfiStatus OutSetMode(uefi::SimpleTextOutput* self, uint64_t mode) { return OutOf(self).SetMode(mode); }
EFIAPI uefi::EfiStatus OutSetAttribute(uefi::SimpleTextOutput* self, uint64_t attribute) {
  return OutOf(self).SetAttribute(attribute);
}
EFIAPI uefi::EfiStatus OutClearScreen(uefi::SimpleTextOutput* self) { return OutOf(self).ClearScreen(); }
EFIAPI uefi::EfiStatus OutSetCursorPosition(uefi::SimpleTextOutput* self, uint64_t column, uint64_t row) {
  return OutOf(self).SetCursorPosition(column, row);
}
EFIAPI uefi::EfiStatus OutEnableCursor(uefi::SimpleTextOutput* self, uint8_t visible) {
  return OutOf(self).EnableCursor(visible);
}

EFIAPI uefi::EfiStatus InReset(uefi::SimpleTextInput* self, uint8_t) { return InOf(self).Reset(); }
EFIAPI uefi::EfiStatus InReadKeyStroke(uefi::SimpleTextInput* self, uefi::InputKey* key) {
  return InOf(self).ReadKeyStroke(key);
}
EFIAPI uefi::EfiStatus InExReset(uefi::SimpleTextInputEx* self, uint8_t) { return InOf(self).Reset(); }
EFIAPI uefi::EfiStatus InExReadKeyStroke(uefi::SimpleTextInputEx* self, uefi::KeyData* key) {
  return InOf(self).ReadKeyStrokeEx(key);
}
EFIAPI uefi::EfiStatus InExSetState(uefi::SimpleTextInputEx* self, const uint8_t* state) {
  return InOf(self).SetState(state);
}
EFIAPI uefi::EfiStatus InExRegisterKeyNotify(uefi::SimpleTextInputEx* self, uefi::KeyData* key, uefi::KeyNotify notify,
                                             void** handle) {
  return InOf(self).RegisterKeyNotify(key, notify, handle);
}
EFIAPI uefi::EfiStatus InExUnregisterKeyNotify(uefi::SimpleTextInputEx* self, void* handle) {
  return InOf(self).UnregisterKeyNotify(handle);
}
}  // namespace

// Modes as the platform offers them: 80x25, no 80x50, and 100x31.
TextOutput::TextOutput(uint32_t mode) : modes_{{80, 25}, {80, 0}, {100, 31}} {
  // The table holds a pointer to mode_, so callers see changes of cursor, attribute and mode
  // without another call. This is one reason the object must not be copied.
  port_.protocol = {OutReset,        OutOutputString, OutTestString,        OutQueryMode,    OutSetMode,
                    OutSetAttribute, OutClearScreen,  OutSetCursorPosition, OutEnableCursor, &mode_};
  port_.owner = this;
  mode_.MaxMode = static_cast<int32_t>(modes_.size());
  // A mode that is out of range or has no rows falls back to mode 0: asking for 1 gives 80x25.
  mode_.Mode = static_cast<int32_t>(mode < modes_.size() && modes_[mode].rows != 0 ? mode : 0);
  mode_.Attribute = 0x07;
  mode_.CursorVisible = 1;
  // Must come after Mode and Attribute are set, since the grid takes its size from one and its
  // blank cells from the other.
  Fill();
}

void TextOutput::Fill() {
  grid_.assign(columns() * rows(), Cell{u' ', static_cast<uint8_t>(mode_.Attribute), false});
  mode_.CursorColumn = 0;
  mode_.CursorRow = 0;
}

std::u16string TextOutput::Row(uint32_t row) const {
  std::u16string text;
  for (uint32_t column = 0; column < columns(); ++column) {
    const Cell& cell = At(column, row);
    if (!cell.wide_tail) text.push_back(cell.character);
  }
  return text;
}

std::u16string TextOutput::Text() const {
  std::u16string text;
  for (uint32_t row = 0; row < rows(); ++row) {
    std::u16string line = Row(row);
    // On a blank row find_last_not_of() returns npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(u' ') + 1);
    if (row != 0) text.push_back(u'\n');
    text += line;
  }
  return text;
}

uefi::EfiStatus TextOutput::Reset() {
  calls_.push_back(Call{CallKind::kReset, {}, 0, 0});
  mode_.Attribute = 0x07;
  Fill();
  return 0;
}

// Moves down and leaves the column alone, so a bare '\n' continues below the current position and
// only '\r' returns to column 0. On the last row the cursor stays and the grid moves instead.
void TextOutput::LineFeed() {
  if (mode_.CursorRow + 1 < static_cast<int32_t>(rows())) {
    ++mode_.CursorRow;
    return;
  }
  // Scroll up by one row; the new row takes the current attribute.
  std::copy(grid_.begin() + columns(), grid_.end(), grid_.begin());
  std::fill(grid_.end() - columns(), grid_.end(), Cell{u' ', static_cast<uint8_t>(mode_.Attribute), false});
}

void TextOutput::Put(char16_t character) {
  const uint32_t width = IsWideCharacter(character) ? 2 : 1;
  // A wide character never straddles two rows: at column 79 of 80, 79 + 2 exceeds 80, so it starts
  // the next row and column 79 keeps its old cell.
  if (static_cast<uint32_t>(mode_.CursorColumn) + width > columns()) {
    mode_.CursorColumn = 0;
    LineFeed();
  }
  const auto attribute = static_cast<uint8_t>(mode_.Attribute);
  // Cells are stored row by row: column 5 of row 2 in an 80-column mode is index 165.
  const uint32_t at = static_cast<uint32_t>(mode_.CursorRow) * columns() + static_cast<uint32_t>(mode_.CursorColumn);
  grid_[at] = Cell{character, attribute, false};
  if (width == 2) grid_[at + 1] = Cell{u' ', attribute, true};
  // Logged before the cursor moves, so the entry keeps the position at which the character was
  // drawn, even if the line feed below then scrolls it up.
  writes_.push_back({mode_.CursorColumn, mode_.CursorRow, character, attribute});
  mode_.CursorColumn += static_cast<int32_t>(width);
  // The wrap happens as soon as the row is full, not at the next character. Filling the last cell
  // of the bottom row therefore scrolls the screen at once.
  if (static_cast<uint32_t>(mode_.CursorColumn) >= columns()) {
    mode_.CursorColumn = 0;
    LineFeed();
  }
}

uefi::EfiStatus TextOutput::OutputString(const char16_t* text) {
  if (text == nullptr) return kInvalidParameter.raw();
  calls_.push_back(Call{CallKind::kOutputString, std::u16string(base::Ucs2Of(text)), 0, 0});
  uefi::EfiStatus status = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    switch (*c) {
      case u'\r':
        mode_.CursorColumn = 0;
        break;
      case u'\n':
        LineFeed();
        break;
      case u'\b':
        // Backspace only moves the cursor; the cell keeps its character, and at column 0 nothing
        // happens.
        if (mode_.CursorColumn > 0) --mode_.CursorColumn;
        break;
      default:
        // An unknown character is still drawn, and the warning remains the result even if known
        // ones follow.
        if (!HasGlyph(*c)) status = base::kWarnUnknownGlyph.raw();
        Put(*c);
    }
  }
  return status;
}

// Answers for the whole string without drawing or logging. The three control characters that
// OutputString() handles itself need no glyph.
uefi::EfiStatus TextOutput::TestString(const char16_t* text) {
  if (text == nullptr) return kInvalidParameter.raw();
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c != u'\r' && *c != u'\n' && *c != u'\b' && !HasGlyph(*c)) return kUnsupported.raw();
  }
  return 0;
}

uefi::EfiStatus TextOutput::QueryMode(uint64_t mode, uint64_t* columns_out, uint64_t* rows_out) {
  if (columns_out == nullptr || rows_out == nullptr) return kInvalidParameter.raw();
  if (mode >= modes_.size() || modes_[mode].rows == 0) return kUnsupported.raw();
  *columns_out = modes_[mode].columns;
  *rows_out = modes_[mode].rows;
  return 0;
}

uefi::EfiStatus TextOutput::SetMode(uint64_t mode) {
  // Logged before the check, so tests also see refused requests. SetAttribute() and
  // SetCursorPosition() do the same.
  calls_.push_back(Call{CallKind::kSetMode, {}, static_cast<int64_t>(mode), 0});
  if (mode >= modes_.size() || modes_[mode].rows == 0) return kUnsupported.raw();
  mode_.Mode = static_cast<int32_t>(mode);
  // The grid is rebuilt at the new size, which clears the screen and puts the cursor at the top
  // left.
  Fill();
  return 0;
}

uefi::EfiStatus TextOutput::SetAttribute(uint64_t attribute) {
  calls_.push_back(Call{CallKind::kSetAttribute, {}, static_cast<int64_t>(attribute), 0});
  // Only the low seven bits may be set: 0x7F passes, 0x80 is refused and the old attribute stays.
  if ((attribute | 0x7F) != 0x7F) return kUnsupported.raw();
  mode_.Attribute = static_cast<int32_t>(attribute);
  return 0;
}

uefi::EfiStatus TextOutput::ClearScreen() {
  calls_.push_back(Call{CallKind::kClearScreen, {}, 0, 0});
  Fill();
  return 0;
}

uefi::EfiStatus TextOutput::SetCursorPosition(uint64_t column, uint64_t row) {
  calls_.push_back(Call{CallKind::kSetCursor, {}, static_cast<int64_t>(column), static_cast<int64_t>(row)});
  if (column >= columns() || row >= rows()) return kUnsupported.raw();
  mode_.CursorColumn = static_cast<int32_t>(column);
  mode_.CursorRow = static_cast<int32_t>(row);
  return 0;
}

uefi::EfiStatus TextOutput::EnableCursor(uint8_t visible) {
  calls_.push_back(Call{CallKind::kEnableCursor, {}, visible, 0});
  mode_.CursorVisible = visible != 0;
  return 0;
}

TextInput::TextInput(Firmware& firmware) : firmware_(firmware) {
  // Each of the two protocols gets its own wait event, but both use OnWait and look at the same
  // queue. The firmware's events must already exist when this constructor runs.
  port_.protocol = {InReset, InReadKeyStroke,
                    firmware.events().CreateOwned(uefi::kEvtNotifyWait, uefi::kTplNotify, OnWait, this)};
  port_.owner = this;
  port_ex_.protocol = {InExReset,
                       InExReadKeyStroke,
                       firmware.events().CreateOwned(uefi::kEvtNotifyWait, uefi::kTplNotify, OnWait, this),
                       InExSetState,
                       InExRegisterKeyNotify,
                       InExUnregisterKeyNotify};
  port_ex_.owner = this;
}

TextInput::~TextInput() = default;

void EFIAPI TextInput::OnWait(uefi::Event event, void* context) {
  auto* input = static_cast<TextInput*>(context);
  // Runs when a wait event is checked and not yet signaled. Signaling it here lets that same check
  // succeed; with no key it stays unsignaled.
  if (!input->keys_.empty()) input->firmware_.events().Signal(event);
}

void TextInput::Press(uefi::KeyData key) {
  // The key is queued before the notifications run, and they do not consume it: a reader still
  // gets it afterwards.
  keys_.push_back(key);
  // The size is read anew on each pass because a notify function may register another
  // notification, which can move the vector's storage.
  for (size_t i = 0; i < notifications_.size(); ++i) {
    const KeyNotification& wanted = *notifications_[i];
    if (wanted.key.Key.ScanCode != key.Key.ScanCode || wanted.key.Key.UnicodeChar != key.Key.UnicodeChar) continue;
    const uint32_t shift = wanted.key.KeyState.KeyShiftState;
    // Without the valid bit the wanted shift state is ignored. With it the states must be equal,
    // valid bit included, so a key from PressCharacter(), whose state is 0, does not match.
    if ((shift & uefi::kShiftStateValid) && shift != key.KeyState.KeyShiftState) continue;
    // The notify function gets a copy, so what it writes there reaches neither the queue nor the
    // next notification.
    uefi::KeyData copy = key;
    wanted.notify(&copy);
  }
}

void TextInput::PressAfter(Nanoseconds delay, uefi::KeyData key) {
  // The scheduled action keeps a plain pointer to this object, which must still exist when the
  // time comes.
  firmware_.clock().After(delay, [this, key] { Press(key); });
}

uefi::EfiStatus TextInput::Reset() {
  // Drops pending keys only; notifications and the toggle state stay.
  keys_.clear();
  return 0;
}

uefi::EfiStatus TextInput::ReadKeyStroke(uefi::InputKey* key) {
  if (key == nullptr) return kInvalidParameter.raw();
  if (keys_.empty()) return base::kNotReady.raw();
  *key = keys_.front().Key;
  keys_.pop_front();
  return 0;
}

uefi::EfiStatus TextInput::ReadKeyStrokeEx(uefi::KeyData* key) {
  if (key == nullptr) return kInvalidParameter.raw();
  if (keys_.empty()) return base::kNotReady.raw();
  *key = keys_.front();
  // The valid bits are added to the caller's copy as the key is read; the plain read above returns
  // no shift or toggle state at all.
  key->KeyState.KeyShiftState |= uefi::kShiftStateValid;
  key->KeyState.KeyToggleState |= uefi::kToggleStateValid;
  keys_.pop_front();
  return 0;
}

uefi::EfiStatus TextInput::SetState(const uint8_t* toggle_state) {
  if (toggle_state == nullptr) return kInvalidParameter.raw();
  if (!(*toggle_state & uefi::kToggleStateValid)) return kUnsupported.raw();
  toggle_state_ = *toggle_state;
  return 0;
}

uefi::EfiStatus TextInput::RegisterKeyNotify(const uefi::KeyData* key, uefi::KeyNotify notify, void** handle) {
  if (key == nullptr || notify == nullptr || handle == nullptr) return kInvalidParameter.raw();
  // Each notification has its own allocation, so the address given out as the handle stays the
  // same when the vector grows.
  notifications_.push_back(std::make_unique<KeyNotification>(KeyNotification{*key, notify}));
  *handle = notifications_.back().get();
  return 0;
}

uefi::EfiStatus TextInput::UnregisterKeyNotify(void* handle) {
  // The handle is only compared, not dereferenced, so an unknown one gives an error instead of a
  // bad access.
  auto found = std::find_if(notifications_.begin(), notifications_.end(),
                            [&](const auto& notification) { return notification.get() == handle; });
  if (found == notifications_.end()) return kInvalidParameter.raw();
  notifications_.erase(found);
  return 0;
}

}  // namespace fake
