// A block of wrapped text: a message box's message, and the text items of the text-mode front end. The text is the
// prompt of the control's opcode in the control's HII handle.
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "base/text.h"
#include "engine/objects/base_control.h"
#include "engine/text/text_screen.h"

namespace engine {

class TextAreaControl : public BaseControl {
 public:
  explicit TextAreaControl(Engine& engine) : BaseControl(engine) {}

  // Background from the colour scheme's second entry, foreground 0, left-justified, the refresh countdown from the
  // record's refresh interval.
  base::Result<void> Initialize(const SetupControl& record);
  base::Result<void> Draw() override;
  // Timer ticks count the refresh down: success, so that the frame redraws, each time it runs out. In the help
  // frame 'k' and 'm' scroll by a line.
  base::Result<void> HandleAction(ActionSource& source) override;
  base::Result<void> SetCallback(ObjectListener*, CallbackRecord*) override { return base::kUnsupported; }
  base::Result<void> SetFocus(bool) override { return base::kUnsupported; }
  base::Result<void> SetDimensions(uint16_t width, uint16_t height) override;
  // The number of lines of the text wrapped at the width (the frame's less 4 when a frame is given).
  base::Result<uint32_t> GetControlHeight(std::optional<uint32_t> frame_width) override;
  // kInvalidParameter, and the justification stays, above 2.
  base::Result<void> SetJustification(uint8_t justification);

  Justification justification() const { return justification_; }
  uint16_t first_line() const { return first_line_; }
  uint16_t lines_drawn() const { return lines_drawn_; }

 private:
  base::Result<base::Text> ReadText() const;

  Justification justification_ = Justification::kLeft;
  uint16_t lines_drawn_ = 0;
  uint16_t first_line_ = 0;
  uint8_t refresh_interval_ = 0;
  uint8_t refresh_countdown_ = 0;
};

}  // namespace engine
