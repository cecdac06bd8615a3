// The copy of a download on every USB drive below a PCI root port, under a plain file name in the root folder.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/device_path.h"

namespace net {

// Whether a volume's device path is ACPI, PCI, USB in that order: a drive on a root port's USB controller.
bool IsUsbDriveBelowRootPort(const uefi::DevicePathNode* path);

// Writes data to name on each such volume; an older file of that name is replaced whole. A volume that fails is
// skipped; the result is the status of the last volume tried (kNotFound when there was none).
base::Result<void> CopyToUsbDrives(std::u16string_view name, base::Bytes data);

}  // namespace net
