// The driver behind the board's main formset, as a board's own setup driver would be: a handle with a device path
// of its own that publishes the formset's package list and answers for it with HII Config Access.
//
// It keeps two stores that the engine reaches only through configuration strings: BoardDevice, eight bytes that
// Config Routing reads and writes as a byte range, and BoardLeds, a name/value store (LedBrightness, LedBlink). Both
// persist in the board's NVRAM variable QuorBoardDevices. Its callbacks accept Wake on LAN, veto a case fan minimum
// below 20 and ask the browser to apply or to undo the page's edits from the two actions. Every request,
// configuration and callback is logged.
//
// With `forms-driver=exercise` it also edits BoardDevice through Form Browser 2's BrowserCallback on the retrieve
// pass that loading setup's forms makes, and says what its own store holds then.
#pragma once

#include "base/result.h"
#include "uefi/hii.h"
#include "uefi/types.h"

namespace board {

class FormsDriver {
 public:
  // Makes the handle, installs the device path and Config Access on it, and publishes the package list with it.
  static base::Result<uefi::HiiHandle> Install(const uefi::HiiPackageListHeader* package_list);
};

}  // namespace board
