// The pictures that the graphical setup shows, which the board publishes through its ImageResourceProtocol under
// this package: the setup's mark in the header, the help line's icon, the arrows of submenu and back rows, and the
// pictures of the "Qv Mode" page (a fan, the four tuning profiles, the kinds of boot device), the start page's
// launchers and the FAQ panel's picture.
#pragma once

#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

inline constexpr uefi::Guid kSetupPicturePackage = uefi::MakeGuid("B6E3A1F4-2C57-4D89-9E0B-7A4C1D2F8E63");
inline constexpr uint16_t kSetupMark = 2600;
inline constexpr uint16_t kSetupHelpIcon = 2601;
inline constexpr uint16_t kSetupSubmenuArrow = 2602;
inline constexpr uint16_t kSetupBackArrow = 2603;
inline constexpr uint16_t kSetupFanIcon = 2604;
inline constexpr uint16_t kSetupTuningFirst = 2605;  // 2605-2608: power saving, normal, optimal, customized
inline constexpr uint16_t kSetupBootDisk = 2609;
inline constexpr uint16_t kSetupBootOptical = 2610;
inline constexpr uint16_t kSetupBootUsb = 2611;
inline constexpr uint16_t kSetupBootFloppy = 2612;
inline constexpr uint16_t kSetupArrowLeft = 2613;
inline constexpr uint16_t kSetupArrowRight = 2614;
inline constexpr uint16_t kSetupChartGround = 2615;
// The start page's launchers, and the FAQ panel's picture.
inline constexpr uint16_t kSetupStartSetup = 2616;
inline constexpr uint16_t kSetupStartExit = 2617;
inline constexpr uint16_t kSetupStartShell = 2618;
inline constexpr uint16_t kSetupStartBootOrder = 2619;
inline constexpr uint16_t kSetupStartBootMenu = 2620;
inline constexpr uint16_t kSetupFaq = 2621;
// The fan control page: the graph's ground (normal, and dimmed while the fan list has the focus), a curve point
// (normal, focused, disabled), the fan-stop box (off, on, each focused) and the drive switch (PWM or DC marked,
// each focused).
inline constexpr uint16_t kSetupFanGraph = 2640;
inline constexpr uint16_t kSetupFanGraphDim = 2641;
inline constexpr uint16_t kSetupFanPoint = 2642;
inline constexpr uint16_t kSetupFanPointFocused = 2643;
inline constexpr uint16_t kSetupFanPointDisabled = 2644;
inline constexpr uint16_t kSetupFanStopOff = 2645;
inline constexpr uint16_t kSetupFanStopOn = 2646;
inline constexpr uint16_t kSetupFanStopOffFocused = 2647;
inline constexpr uint16_t kSetupFanStopOnFocused = 2648;
inline constexpr uint16_t kSetupFanDrivePwm = 2649;
inline constexpr uint16_t kSetupFanDriveDc = 2650;
inline constexpr uint16_t kSetupFanDrivePwmFocused = 2651;
inline constexpr uint16_t kSetupFanDriveDcFocused = 2652;
// The chart widget fills the area under a history with the picture of this id from its own package.
inline constexpr uint16_t kSetupChartArea = 1838;

}  // namespace protocols
