// The variables that the boot phase reads and writes beside the load options themselves.
#pragma once

#include <cstdint>

#include "uefi/guid.h"

namespace engine {

// The boot-flow value that drivers and resets hand to the boot phase; volatile, boot-service access only.
inline constexpr uefi::Guid kBootFlowGuid = uefi::MakeGuid("EF152FB4-7B2F-427D-BDB4-7E0A05826E64");
inline constexpr uefi::Guid kTpmBootFlowGuid = uefi::MakeGuid("B6460A49-0AC1-484F-AE58-F16EB239DB3D");
inline constexpr uefi::Guid kEnterQvUpdateGuid = uefi::MakeGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
inline constexpr uefi::Guid kCmosFailFlagGuid = uefi::MakeGuid("C89DC9C7-5105-472C-A743-B1621E142B41");
inline constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
inline constexpr uefi::Guid kBootManagerGuid = uefi::MakeGuid("B4909CF3-7B93-4751-9BD8-5BA8220B9BB2");
inline constexpr uefi::Guid kDriverManagerGuid = uefi::MakeGuid("C0B4FB05-15E5-4588-9FE9-B3D39C067715");
inline constexpr uefi::Guid kBootNowCountGuid = uefi::MakeGuid("052E6EB0-F240-42C5-8309-45874545C6B4");
inline constexpr uefi::Guid kBbsPopupCalledGuid = uefi::MakeGuid("B540A530-6978-4DA7-91CB-7207D764D262");

namespace var_attr {
inline constexpr uint32_t kNonVolatile = 0x1;
inline constexpr uint32_t kBootService = 0x2;
inline constexpr uint32_t kRuntime = 0x4;
inline constexpr uint32_t kOrder = kNonVolatile | kBootService | kRuntime;
inline constexpr uint32_t kVolatile = kBootService | kRuntime;
}  // namespace var_attr

// Boot-flow values of the boot-flow table.
namespace boot_flow {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kFirmwareUi = 4;
inline constexpr uint32_t kNoSetup = 5;
inline constexpr uint32_t kBootMenu = 6;
inline constexpr uint32_t kStop = 7;
inline constexpr uint32_t kHotKey = 0xA;
inline constexpr uint32_t kBootFlowImage = 0xB;
inline constexpr uint32_t kFlashTool = 0xA001;
inline constexpr uint32_t kEnd = 0xFFFFFFFF;
}  // namespace boot_flow

// The value of BootFlow, TPMBootFlow when that holds one; 0 when neither can be read.
uint32_t ReadBootFlow();
// BootFlow alone, as step 8 of the boot phase and the enumeration read it.
uint32_t ReadBootFlowVariable();
void WriteBootFlow(uint32_t value);

}  // namespace engine
