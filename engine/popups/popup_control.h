// A centred box with a title: the base of every pop-up on the text screen. The edit box, the message box and the
// list box derive from it; each runs in a modal loop and is destroyed by the worker that made it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/objects/base_control.h"
#include "engine/text/text_screen.h"

namespace engine {

class PopupControl : public BaseControl {
 public:
  explicit PopupControl(Engine& engine) : BaseControl(engine) {}
  // Puts back the screen saved under the pop-up, when it saved one.
  ~PopupControl() override;

  // The box's geometry, shadow, fill, frame and title; every pop-up's Draw runs this first.
  base::Result<void> Draw() override;
  base::Result<void> HandleAction(ActionSource&) override { return base::kUnsupported; }
  // A pop-up takes the focus without keeping it.
  base::Result<void> SetFocus(bool) override { return {}; }
  base::Result<uint32_t> GetControlHeight(std::optional<uint32_t>) override { return base::kUnsupported; }

  void set_title(base::Text title) { title_ = std::move(title); }
  void set_help_text(base::Text help) { help_text_ = std::move(help); }
  void set_border(bool border) { border_ = border; }
  // Non-zero: a title area above the box and a help area below it.
  void set_help_layout(uint16_t layout) { help_layout_ = layout; }
  const base::Text& title() const { return title_; }
  const base::Text& help_text() const { return help_text_; }
  uint16_t help_layout() const { return help_layout_; }
  bool has_saved_screen() const { return saved_.has_value(); }

  // The help text's line count: 1 + its line feeds, CR LF counted once; a lone CR ends no line here.
  static uint32_t CountHelpLines(base::Ucs2View text);

 protected:
  TextScreen& screen() const;
  // Copies the active screen; a failed copy leaves the pop-up without one.
  void SaveScreen();
  // Puts the saved copy back, once.
  void RestoreScreen();

 public:
  // Puts the saved copy back and keeps it, for a pop-up that shrinks while it is shown.
  void PutBackScreen() {
    RestoreScreen();
    SaveScreen();
  }

 protected:
  // The title or a help line, centred on the screen on the given row as " text ", shortened with "..." to the box.
  void DrawPopupTitle(base::Ucs2View text, uint32_t row);
  // The text cut to width - 5 columns with "..." when it is wider than width - 2 columns.
  static base::Result<base::Text> EllipsizeToBox(const TextScreen& screen, base::Ucs2View text, uint32_t width);

 private:
  void DrawPlain();
  void DrawWithHelpAreas();

  base::Text title_;
  base::Text help_text_;
  bool border_ = true;
  uint16_t help_layout_ = 0;
  std::optional<SavedTextScreen> saved_;
};

// The engine's own package, as a record's HII handle holds it.
inline constexpr uint64_t kEngineHandleValue = ~uint64_t{0};

// Reads a string of the pop-ups: an id of 0 or 0xFFFF, or a string that cannot be read, gives nothing.
std::optional<base::Text> ReadPopupString(Engine& engine, uint64_t hii_handle, uint16_t id);

// The engine's shape of the UEFI statement header: opcode, length, then the prompt and help string ids.
inline constexpr uint8_t kSubtitleOpcode = 0x02;
inline constexpr uint8_t kStringOpcode = 0x1C;
inline constexpr uint8_t kPasswordOpcode = 0x08;
uint16_t OpcodePrompt(uint64_t opcode_address);
uint8_t OpcodeKind(uint64_t opcode_address);

}  // namespace engine
