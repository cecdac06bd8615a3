// The text-entry pop-up: a box with the question's prompt as title and a text of bounded length, shown as typed or
// masked. Escape puts back the text of before the first change.
#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "base/text.h"
#include "engine/hooks/key_action.h"
#include "engine/popups/popup_control.h"

namespace engine {

class PopupEditControl : public PopupControl {
 public:
  static constexpr char16_t kEchoCharacter = u'*';

  explicit PopupEditControl(Engine& engine) : PopupControl(engine) {}
  // A masked text and its backup are overwritten before they are released.
  ~PopupEditControl() override;

  // record.question is a STRING or PASSWORD opcode; its maximum size bounds the text.
  base::Result<void> Initialize(const SetupControl& record);
  base::Result<void> Draw() override;
  base::Result<void> HandleAction(ActionSource& source) override;
  base::Result<void> SetFocus(bool take) override {
    StoreFocus(take);
    return {};
  }
  base::Result<void> SetDimensions(uint16_t width, uint16_t height) override;
  // 1: every character is shown as '*' and only ' ' to '~' is accepted.
  void SetEchoMode(uint8_t mode);
  // The text (null: empty), cut to the buffer; before Initialize a buffer of the text's length is made.
  base::Result<void> SetEditText(const char16_t* text);

  base::Ucs2View text() const { return base::Ucs2View(text_.c_str(), length_); }
  uint16_t maximum() const { return maximum_; }
  bool echo() const { return echo_mode_ == 1; }
  // Where the string loop puts the hardware cursor after a Draw.
  uint32_t cursor_column() const { return cursor_column_; }
  uint32_t cursor_row() const { return cursor_row_; }

 private:
  // Takes the backup before the first change of an edit.
  void BeginChange();
  bool InsideBox(const MouseRecord& mouse) const;
  base::Result<void> HandleKeyAction(KeyAction action, const KeyRecord* key, ActionSource& source);
  void ReportValue(bool cancelled);

  uint8_t echo_mode_ = 0;
  char16_t echo_char_ = 0;
  base::Text text_;
  size_t length_ = 0;
  base::Text backup_;
  size_t backup_length_ = 0;
  base::Text blank_line_;
  uint16_t maximum_ = 0;
  uint32_t cursor_column_ = 0;
  uint32_t cursor_row_ = 0;
};

// The maximum length in characters of a STRING or PASSWORD opcode; 0 for any other.
uint16_t GetQuestionMaximum(uint64_t opcode_address);

}  // namespace engine
