// The text console: Simple Text Output over a grid of characters and attributes that remembers every call and every
// cell written, and Simple Text Input (and Input Ex) over a queue of keys that tests fill. Console in and console
// out live on different handles, as on the real platform.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/fake_uefi/clock.h"
#include "uefi/text_console.h"

namespace fake {

class Firmware;

class TextOutput {
 public:
  struct Cell {
    char16_t character = u' ';
    uint8_t attribute = 0x07;
    bool wide_tail = false;  // the right half of a wide character
  };
  struct Write {
    int32_t column;
    int32_t row;
    char16_t character;
    uint8_t attribute;
  };
  enum class CallKind { kReset, kOutputString, kSetMode, kSetAttribute, kClearScreen, kSetCursor, kEnableCursor };
  struct Call {
    CallKind kind;
    std::u16string text;  // kOutputString
    int64_t first = 0;    // the mode, attribute, column or visibility
    int64_t second = 0;   // the row of kSetCursor
  };
  struct ModeSize {
    uint32_t columns;
    uint32_t rows;  // 0: the mode does not exist
  };

  explicit TextOutput(uint32_t mode);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  uefi::SimpleTextOutput* protocol() { return &port_.protocol; }
  uint32_t columns() const { return modes_[mode_.Mode].columns; }
  uint32_t rows() const { return modes_[mode_.Mode].rows; }
  const Cell& At(uint32_t column, uint32_t row) const { return grid_[row * columns() + column]; }
  // The characters of a row, the right halves of wide characters left out.
  std::u16string Row(uint32_t row) const;
  // The whole screen as rows joined by '\n', trailing spaces of each row removed.
  std::u16string Text() const;
  const uefi::SimpleTextOutputMode& mode() const { return mode_; }

  const std::vector<Call>& calls() const { return calls_; }
  const std::vector<Write>& writes() const { return writes_; }
  void ClearLog() {
    calls_.clear();
    writes_.clear();
  }

  // The services.
  uefi::EfiStatus Reset();
  uefi::EfiStatus OutputString(const char16_t* text);
  uefi::EfiStatus TestString(const char16_t* text);
  uefi::EfiStatus QueryMode(uint64_t mode, uint64_t* columns, uint64_t* rows);
  uefi::EfiStatus SetMode(uint64_t mode);
  uefi::EfiStatus SetAttribute(uint64_t attribute);
  uefi::EfiStatus ClearScreen();
  uefi::EfiStatus SetCursorPosition(uint64_t column, uint64_t row);
  uefi::EfiStatus EnableCursor(uint8_t visible);

  struct Port {
    uefi::SimpleTextOutput protocol;
    TextOutput* owner;
  };

 private:
  void Put(char16_t character);
  void LineFeed();
  void Fill();

  Port port_;
  uefi::SimpleTextOutputMode mode_{};
  std::vector<ModeSize> modes_;
  std::vector<Cell> grid_;
  std::vector<Call> calls_;
  std::vector<Write> writes_;
};

class TextInput {
 public:
  explicit TextInput(Firmware& firmware);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  uefi::SimpleTextInput* protocol() { return &port_.protocol; }
  uefi::SimpleTextInputEx* protocol_ex() { return &port_ex_.protocol; }

  void Press(uefi::KeyData key);
  void PressCharacter(char16_t character) { Press({{uefi::scan::kNull, character}, {0, 0}}); }
  void PressScan(uint16_t scan_code) { Press({{scan_code, 0}, {0, 0}}); }
  void Type(std::u16string_view text) {
    for (char16_t c : text) PressCharacter(c);
  }
  // The key arrives when the firmware's time reaches now + delay.
  void PressAfter(Nanoseconds delay, uefi::KeyData key);
  size_t pending() const { return keys_.size(); }
  // The toggle state last set through Input Ex.
  uint8_t toggle_state() const { return toggle_state_; }

  // The services.
  uefi::EfiStatus Reset();
  uefi::EfiStatus ReadKeyStroke(uefi::InputKey* key);
  uefi::EfiStatus ReadKeyStrokeEx(uefi::KeyData* key);
  uefi::EfiStatus SetState(const uint8_t* toggle_state);
  uefi::EfiStatus RegisterKeyNotify(const uefi::KeyData* key, uefi::KeyNotify notify, void** handle);
  uefi::EfiStatus UnregisterKeyNotify(void* handle);

  struct Port {
    uefi::SimpleTextInput protocol;
    TextInput* owner;
  };
  struct PortEx {
    uefi::SimpleTextInputEx protocol;
    TextInput* owner;
  };

 private:
  static void EFIAPI OnWait(uefi::Event event, void* context);

  struct KeyNotification {
    uefi::KeyData key;
    uefi::KeyNotify notify;
  };

  Firmware& firmware_;
  Port port_;
  PortEx port_ex_;
  std::deque<uefi::KeyData> keys_;
  std::vector<std::unique_ptr<KeyNotification>> notifications_;
  uint8_t toggle_state_ = 0;
};

}  // namespace fake
