// The base of every control: the question or statement it shows, where it sits on the text screen, its colours
// and its focus.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/forms/condition_code.h"
#include "engine/forms/records.h"
#include "engine/objects/engine_object.h"

namespace engine {

// The layout type of the frame that holds a control; controls outside a frame have none.
enum class FrameType : uint32_t { kNone = 0, kHelp = 2 };

class BaseControl : public EngineObject {
 public:
  explicit BaseControl(Engine& engine) : EngineObject(engine) {}

  // Copies the control's record. kUnsupported, and the copy stays empty, unless the record has a question or
  // statement opcode and is marked as parsed.
  base::Result<void> Initialize(const SetupControl& record);

  // The base refuses the focus; focusable classes override this.
  virtual base::Result<void> SetFocus(bool take);
  virtual base::Result<void> SetPosition(uint16_t column, uint16_t row);
  virtual base::Result<void> SetDimensions(uint16_t width, uint16_t height);
  // A 0 leaves that half of the attribute as it is.
  virtual base::Result<void> SetAttributes(uint8_t foreground, uint8_t background);
  // The text rows the control needs, at the width of the frame when one is given. The base has no height:
  // kUnsupported.
  virtual base::Result<uint32_t> GetControlHeight(std::optional<uint32_t> frame_width);

  const SetupControl& control() const { return control_; }
  uint16_t column() const { return column_; }
  uint16_t row() const { return row_; }
  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }
  uint8_t foreground() const { return foreground_; }
  uint8_t background() const { return background_; }
  uint8_t attribute() const { return foreground_ | background_; }
  bool focused() const { return focus_; }
  // True while the control holds an edit that is not yet confirmed.
  bool editing() const { return editing_; }
  FrameType frame_type() const { return frame_type_; }
  void set_frame_type(FrameType type) { frame_type_ = type; }

 protected:
  // The focus rule of the focusable controls: any condition (suppressed, greyed out, inconsistent, no submit)
  // refuses the focus with kUnsupported and leaves the flag as it was.
  base::Result<void> TakeFocusUnlessConditioned(bool take, ConditionCode conditions);
  // The pop-ups store the flag without a check.
  void StoreFocus(bool take) { focus_ = take; }
  void set_editing(bool editing) { editing_ = editing; }
  SetupControl& mutable_control() { return control_; }

 private:
  SetupControl control_{};
  uint16_t column_ = 0;
  uint16_t row_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint8_t foreground_ = 0;
  uint8_t background_ = 0;
  bool focus_ = false;
  bool editing_ = false;
  FrameType frame_type_ = FrameType::kNone;
};

}  // namespace engine
