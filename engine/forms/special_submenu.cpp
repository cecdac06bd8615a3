#include "engine/forms/special_submenu.h"

#include "engine/boot/boot_options.h"
#include "engine/boot/launch.h"
#include "engine/boot/legacy_order.h"
#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/driver_health/driver_health.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/page_walk.h"
#include "engine/forms/records.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/popups/post_boxes.h"
#include "engine/strings/hii_strings.h"
#include "resources/strings/string_ids.h"

namespace engine {
namespace {

using base::Result;
using base::Status;

// The list kind that stands for the graphical setup's exit actions; the others are in special_kind.
constexpr uint32_t kExitActions = 2;
constexpr uint32_t kBootTargets = special_flag::kBootFirmwareFile | special_flag::kBootRemovablePaths;

// Each path of the list in turn on every file system, until one starts.
Status BootFirstPath(Engine& engine, base::Ucs2View paths) {
  Status last = base::kNotFound;
  for (size_t start = 0; start <= paths.size();) {
    size_t end = start;
    while (end < paths.size() && paths[end] != u'|') ++end;
    if (end > start) {
      base::Text path = TRY(base::Text::Copy(paths.substr(start, end - start)));
      last = BootRemovableMedia(engine, path.c_str());
      if (last.ok()) return last;
    }
    start = end + 1;
  }
  return last;
}

void ShowNothingStarted(Engine& engine) {
  Result<base::Text> title = engine.strings().GetHiiString(kEngineStrings, strings::kBootTargetTitle);
  Result<base::Text> message = engine.strings().GetHiiString(kEngineStrings, strings::kBootTargetNotStarted);
  if (!title.ok() || !message.ok()) return;
  uint8_t answer = kNoAnswer;
  (void)ShowPostMessageBox(engine, title->c_str(), message->c_str(), 0, &answer);
}

Status BootSpecialTarget(Engine& engine, const FormControl& control, const SpecialVariableRecord& special) {
  PageWalk& walk = engine.forms().walk();
  const std::optional<ConditionProbe> probe = walk.FindConditionOpcode(control, walk.FindConditionVarIndex(control));
  if (!probe) return base::kNotFound;
  const SpecialBootTarget target =
      TRY(ParseSpecialBootTarget(special.flags, engine.tables().image().special_tail(probe->guid_record)));
  Status last = base::kNotFound;
  if (target.file) {
    last = BootFirmwareFile(engine, *target.file);
    if (last.ok()) return last;
  }
  if (!target.paths.empty()) {
    last = BootFirstPath(engine, target.paths.view());
    if (last.ok()) return last;
  }
  ShowNothingStarted(engine);
  return last;
}

}  // namespace

Status RunSpecialSubmenuAction(Engine& engine, const FormControl& control) {
  SpecialVariableRecord special;
  const uint16_t value = engine.forms().walk().GetConditionValue(control, special);
  if (value == PageWalk::kNoConditionValue) return base::kNotFound;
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
    case special_kind::kDriveSecurity:
      // The drive page shows this drive's record from now on.
      if (GetHddDrive(engine, value) == nullptr) return base::kNotFound;
      engine.hdd().current_index = value;
      RefreshHddSecurityPage(engine);
      return base::kSuccess;
    case special_kind::kHealthDrivers:
      return RebuildDriverHealthList(engine, value);
    case special_kind::kHealthEntries:
      if (value >= engine.health().nodes.size()) return base::kNotFound;
      // The entry's control may be pointed at the driver's configuration form.
      ProcessDriverHealthNode(engine, const_cast<SetupControl*>(&control.record()), value);
      return base::kSuccess;
    default:
      if ((special.flags & kBootTargets) != 0) return BootSpecialTarget(engine, control, special);
      return special.kind == special_kind::kNone ? base::kNotFound : base::kUnsupported;
  }
}

}  // namespace engine
