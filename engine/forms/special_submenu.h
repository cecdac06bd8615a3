// The text-mode front end's submenu controls: a row whose condition compares one of the special list variables with
// an entry's index runs that entry's action when it is chosen. The list's kind, from the GUID record of the compared
// variable, says what the action is; a record may instead name a firmware file or file paths that its entries boot.
#pragma once

#include "base/result.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/special_boot_target.h"

namespace engine {

class Engine;

// Runs the action of a submenu control:
//   boot entries (kind 1)   boots the boot-menu entry with the condition's value as its index;
//   exit actions (kind 2)   runs the graphical setup's exit action with that id;
//   form links (kind 3)     tells the question's driver that its value changed to the condition's value;
//   legacy groups (kind 7)  selects that legacy option's device group and stores its device count in variable 15;
//   drive security (kind 8) loads that drive's record into the drive page's copy of variable 6;
//   health drivers (kind 16) lists that driver's controllers;
//   health entries (kind 17) acts on that controller's health.
// A record of another kind that names a firmware file boots it from the firmware volumes; one that names file paths
// boots the first path that starts on a file system, after the file if both are named. When neither starts, a
// message box says so and the status of the last try is returned.
// kNotFound when the control has no condition naming a special list, kUnsupported for any other kind; a boot that
// returns gives the launch's status.
base::Status RunSpecialSubmenuAction(Engine& engine, const FormControl& control);

}  // namespace engine
