// The board's drives with ATA security, simulated: each is a handle on a SATA port of the chipset's storage
// controller with a device path, Disk Info (its port) and HddSecurityProtocol, and HddReady once it is up. A drive
// with a user password starts every boot locked; five wrong passwords expire the count until the next boot; a frozen
// drive takes no security command until the next boot. The passwords persist in QuorDriveSecurity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "protocols/hdd_security.h"
#include "uefi/guid.h"

namespace board {

inline constexpr uefi::Guid kDriveSecurityStoreGuid = uefi::MakeGuid("8B3F2C61-94D7-4E0A-B5C8-2D61F0A7E943");
inline constexpr char16_t kDriveSecurityStoreName[] = u"QuorDriveSecurity";
inline constexpr size_t kMostSecurityDrives = 4;

// What the simulated drives do on request.
struct DriveOptions {
  size_t count = 1;
  bool master_usable = true;  // high security level: the master password unlocks too
  bool refuse_set = false;    // every set and disable is refused, as a drive with a faulty command would
};

// "N[,master=off][,refuse-set]" of the drives switch; kInvalidParameter for anything else.
base::Result<DriveOptions> ParseDriveOptions(std::u16string_view text);

class SecurityDrives {
 public:
  // Stores "USER[:MASTER]" (upper-cased, at most 32 characters each) as the passwords of the first `count` drives,
  // as an earlier boot would have left them: the drives come up locked. kInvalidParameter for an empty or long text.
  static base::Result<void> PresetPasswords(std::u16string_view text, size_t count);
  static base::Result<void> Install(const DriveOptions& options);
  static void Uninstall();
  // The interface of drive i, for tests; null past the last.
  static protocols::HddSecurity* Interface(size_t index);
};

}  // namespace board
