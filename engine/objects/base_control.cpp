#include "engine/objects/base_control.h"

namespace engine {

base::Result<void> BaseControl::Initialize(const SetupControl& record) {
  if (record.question == 0 || (record.flags & control_flag::kParsed) == 0) return base::kUnsupported;
  control_ = record;
  return {};
}

base::Result<void> BaseControl::SetFocus(bool) { return base::kUnsupported; }

base::Result<void> BaseControl::SetPosition(uint16_t column, uint16_t row) {
  column_ = column;
  row_ = row;
  return {};
}

base::Result<void> BaseControl::SetDimensions(uint16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  return {};
}

base::Result<void> BaseControl::SetAttributes(uint8_t foreground, uint8_t background) {
  if (foreground != 0) foreground_ = foreground;
  if (background != 0) background_ = background;
  return {};
}

base::Result<uint32_t> BaseControl::GetControlHeight(std::optional<uint32_t>) { return base::kUnsupported; }

base::Result<void> BaseControl::TakeFocusUnlessConditioned(bool take, ConditionCode conditions) {
  if (take && conditions != ConditionCode::kNone) return base::kUnsupported;
  focus_ = take;
  return {};
}

}  // namespace engine
