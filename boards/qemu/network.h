// The board's network controller as the update screens expect it: the platform's network stack, switched by the
// board maker's variable NetworkStackVar, and an IP4 Config protocol on each controller that takes fixed
// addresses.
#pragma once

#include "base/result.h"
#include "uefi/guid.h"

namespace board {

inline constexpr uefi::Guid kNetworkStackVariableGuid = uefi::MakeGuid("D1405D16-7AFC-4695-BB12-41459D3695A2");
inline constexpr char16_t kNetworkStackVariable[] = u"NetworkStackVar";

class NetworkStack {
 public:
  // Reads NetworkStackVar, writing it first when it is missing (byte 0 is 1 unless the switch network_stack=off
  // says otherwise). With byte 0 other than 1 the stack is taken off every controller again, as if the board had
  // not loaded it. Returns whether the stack runs.
  static base::Result<bool> Apply();
};

// The marker: the controllers that carry the platform's TCP4 service. Its members answer EFI_UNSUPPORTED: the
// update client configures its own children and only looks for the marker's handles.
class Ip4ConfigMarker {
 public:
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
