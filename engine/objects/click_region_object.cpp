#include "engine/objects/click_region_object.h"

#include "engine/objects/action_source.h"

namespace engine {

base::Result<void> ClickRegionObject::Initialize(const ClickRegionRow& row) {
  row_ = row;
  return {};
}

base::Result<void> ClickRegionObject::HandleAction(ActionSource& source) {
  const MouseRecord* mouse = source.mouse();
  if (mouse == nullptr || front_end_ == nullptr || !front_end_->ShowsVisiblePage()) return base::kUnsupported;
  if (mouse->column < row_.left || mouse->column > row_.right || mouse->row < row_.top || mouse->row > row_.bottom) {
    return base::kUnsupported;
  }
  Report(cookie());
  source.ClearAction();
  return {};
}

}  // namespace engine
