#include "engine/forms/special_submenu.h"

#include "engine/boot/boot_options.h"
#include "engine/boot/launch.h"
#include "engine/boot/legacy_order.h"
#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/page_walk.h"
#include "engine/forms/records.h"

namespace engine {
namespace {

// The list kind that stands for the graphical setup's exit actions; the others are in special_kind.
constexpr uint32_t kExitActions = 2;

}  // namespace

base::Status RunSpecialSubmenuAction(Engine& engine, const FormControl& control) {
  SpecialVariableRecord special;
  const uint16_t value = engine.forms().walk().GetConditionValue(control, special);
  if (value == PageWalk::kNoConditionValue || special.kind == special_kind::kNone) return base::kNotFound;
  switch (special.kind) {
    case special_kind::kBootEntries:
      return BootEntryByIndex(engine, value);
    case kExitActions:
      return engine.front_end() != nullptr && engine.front_end()->RunExitAction(value) ? base::kSuccess
                                                                                       : base::kNotFound;
    case special_kind::kFormLinks:
      return engine.forms().walk().NotifyQuestionChanged(HandleOf(control.record().hii_handle),
                                                         control.record().question_id, value);
    case special_kind::kLegacyGroups: {
      SelectBbsGroup(engine, value);
      const BootOptionRecord* selected = SelectedBbsGroup(engine);
      if (selected == nullptr) return base::kNotFound;
      const auto count = static_cast<uint16_t>(selected->devices.size());
      return engine.variables().SetCachedValue(var_index::kLegacyDeviceCount, 0, sizeof count,
                                               reinterpret_cast<const uint8_t*>(&count));
    }
    default:
      // Drive security and driver health records have no engine code behind them yet.
      return base::kUnsupported;
  }
}

}  // namespace engine
