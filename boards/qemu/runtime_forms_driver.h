// A driver that changes its forms while setup is shown, as a late or hot-plugged device's driver would, and that
// talks to the user through the POST services from inside its callbacks.
//
// With `runtime-forms=on` the launcher publishes its formset "Run-time driver" (one form of action questions and a
// counter that the driver asks setup to read again through a refresh group). Its actions, when setup calls them:
// add a second formset, "Late device", with NewPackageList; replace it with a longer one with UpdatePackageList;
// remove it with RemovePackageList; count up and signal the counter's refresh group; show a message box, a menu of
// three entries and a progress box through PostServicesProtocol. Each step is logged (`board: runtime forms: ...`).
#pragma once

#include "base/result.h"
#include "uefi/hii.h"

namespace board {

class RuntimeFormsDriver {
 public:
  // True when the switch asks for the driver.
  static bool Wanted();
  // Makes the driver's handle (a vendor device path and Config Access) and publishes its formset.
  static base::Status Install();
  // The package list of the driver's formset; null before Install.
  static uefi::HiiHandle OwnForms();
};

}  // namespace board
