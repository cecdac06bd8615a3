// The board's test program for the internet update, until the update screens exist: with the switch
// update=dhcp, update=fixed or update=pppoe it drives the update client's protocols as the screens do (link,
// name lookup, connection, index, download with unpacking and the copy to the USB stick) and logs each step as
// "board: update ..." lines. The fixed mode takes ip=, netmask=, gateway= and dns=; PPPoE takes pppoe_user= and
// pppoe_password= (never logged). Host, index path and replacement name server are the build's settings.
#pragma once

#include "uefi/types.h"

namespace board {

class UpdateProbe {
 public:
  static bool Wanted();
  // One attempt; true when the release was downloaded.
  static bool Attempt(uefi::Handle image);
};

}  // namespace board
