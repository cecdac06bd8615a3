// The message box: a title, a wrapped message and a row of buttons, a list of labels or a progress bar.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "base/text.h"
#include "engine/popups/popup_control.h"
#include "engine/popups/text_area_control.h"

namespace engine {

class ActionSource;

// What a worker hands a message box: title and text ids in an HII handle (all ones: the engine's own strings).
#pragma pack(push, 1)
struct MessageBoxTemplate {
  uint8_t opcode = 0;
  uint8_t length = 0;
  uint16_t title = 0;  // 0: no title
  uint8_t reserved4[4] = {};
  uint64_t hii_handle = ~uint64_t{0};
  uint16_t text = 0;
  uint8_t reserved18[6] = {};
};
#pragma pack(pop)
static_assert(sizeof(MessageBoxTemplate) == 24);

// The low four bits of a message box's type.
enum class ButtonKind : uint8_t { kNone = 0, kOk = 1, kOkCancel = 2, kYesNo = 3, kLabels = 4, kProgress = 5 };

class MessageBoxControl : public PopupControl {
 public:
  static constexpr uint16_t kWidestBox = 45;
  static constexpr uint8_t kSelectedAttribute = 0x0F;

  // Also makes the box's text area.
  static base::Result<std::unique_ptr<MessageBoxControl>> Create(Engine& engine);

  // record.question is the address of a MessageBoxTemplate, which must outlive the box.
  base::Result<void> Initialize(const SetupControl& record);
  base::Result<void> Draw() override;
  base::Result<void> HandleAction(ActionSource& source) override;
  base::Result<void> SetFocus(bool take) override {
    StoreFocus(take);
    return {};
  }
  // A type with a button kind adds two rows, for the separator and the buttons.
  void SetMessageBoxType(uint8_t type);

  // Before Initialize: the colour style (low byte used) and the footer, which may widen the box.
  void set_style(uint32_t style) { style_ = style; }
  void set_footer(base::Text footer) { footer_ = std::move(footer); }
  // The string ids of kind 4's labels; 0xFFFF ends the row early.
  base::Result<void> SetLabels(std::span<const uint16_t> labels);
  void set_percent(uint64_t percent) { percent_ = percent; }
  // A box that must be erased again where no screen is saved otherwise (the information box at POST).
  void set_keeps_screen(bool keep) { keeps_screen_ = keep; }

  uint8_t type() const { return type_; }
  ButtonKind kind() const;
  uint8_t selected() const { return selected_; }
  uint64_t percent() const { return percent_; }
  TextAreaControl& text_area() { return *text_area_; }
  // The SUBTITLE opcode whose prompt the text area shows; the progress box changes its prompt.
  void SetTextString(uint16_t id);
  uint16_t text_string() const { return static_cast<uint16_t>(text_opcode_[2] | (text_opcode_[3] << 8)); }

 private:
  explicit MessageBoxControl(Engine& engine) : PopupControl(engine) {}
  friend base::Result<std::unique_ptr<MessageBoxControl>> CreateMessageBox(Engine& engine);

  void DrawButtons();
  void DrawLabel(uint32_t at, uint16_t id, uint32_t columns, bool selected);
  void DrawProgress(uint32_t bar_row, uint32_t separator_row);
  void DrawFooterOn(uint32_t row);
  void Answer(uint64_t answer);

  std::unique_ptr<TextAreaControl> text_area_;
  uint8_t text_opcode_[7] = {kSubtitleOpcode, 7, 0, 0, 0, 0, 0};
  uint8_t type_ = 0;
  uint8_t selected_ = 0;
  base::Text footer_;
  uint32_t style_ = 0;
  std::unique_ptr<uint16_t[]> labels_;
  uint16_t label_count_ = 0;
  uint64_t percent_ = 0;
  bool keeps_screen_ = false;
};

// Shows one message box made from the template and returns its answer: 0 the first button, 1 the second or
// Escape, n label n; 255 when the box could not be made. Runs on the shared action source, which the caller holds.
// The screen under the box is put back in setup, and everywhere with kPutBack.
enum class ScreenUnderBox : uint8_t { kOnlyInSetup, kPutBack };
uint8_t RunMessageBox(Engine& engine, const MessageBoxTemplate& tmpl, uint8_t type,
                      ScreenUnderBox under = ScreenUnderBox::kOnlyInSetup);

// The columns of the widest line of a text whose lines end at CR LF (or LF).
size_t GetMultiLineColumns(const TextScreen& screen, base::Ucs2View text);

}  // namespace engine
