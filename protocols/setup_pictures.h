// The pictures that the graphical setup shows, which the board publishes through its ImageResourceProtocol under
// this package: the setup's mark in the header, the help line's icon and the arrows of submenu and back rows.
#pragma once

#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

inline constexpr uefi::Guid kSetupPicturePackage = uefi::MakeGuid("B6E3A1F4-2C57-4D89-9E0B-7A4C1D2F8E63");
inline constexpr uint16_t kSetupMark = 2600;
inline constexpr uint16_t kSetupHelpIcon = 2601;
inline constexpr uint16_t kSetupSubmenuArrow = 2602;
inline constexpr uint16_t kSetupBackArrow = 2603;

}  // namespace protocols
