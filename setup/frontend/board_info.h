// The board information providers: the only way the setup pages learn live facts about the board (clocks,
// memory, temperatures, voltages, fan speeds, memory modules) and the system tuning profile. The pages call them
// through the BoardItemProviders record; each turns readings of the board's protocols into display texts, and a
// protocol that is missing gives 0, "N/A" or no text, never an error.
//
// Texts are UTF-16 pool blocks of kBoardTextBytes, zero-filled, that the caller frees; a provider frees the
// caller's previous text first. A text may carry the colour escapes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocols/memory_profile.h"
#include "protocols/setup_interface.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace engine {
class Engine;
}

namespace setup {

inline constexpr size_t kBoardTextBytes = 162;
inline constexpr size_t kBoardTextChars = kBoardTextBytes / 2;

// Colour escapes of the text element: 0x1B "[;NN;m".
inline constexpr char16_t kWarningColour[] = u"\x1b[;42;m";
inline constexpr char16_t kGreyColour[] = u"\x1b[;37;m";
inline constexpr char16_t kWhiteColour[] = u"\x1b[;45;m";

// The variables the providers read through SetupInterfaceProtocol's GetVariableBuffer.
inline constexpr uefi::Guid kSetupVariableGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
inline constexpr char16_t kSetupVariableName[] = u"Setup";
inline constexpr char16_t kVentrikName[] = u"Ventrik";              // Setup GUID
inline constexpr char16_t kVentrikConfigName[] = u"VentrikConfig";  // Setup GUID
inline constexpr uefi::Guid kOcSettingsGuid = uefi::MakeGuid("C05FBA7D-7A92-49E0-BCEE-233B14DCA803");
inline constexpr char16_t kOcSettingsName[] = u"VARSTORE_OCMR_SETTINGS_NAME";

namespace setup_byte {
inline constexpr size_t kTuningProfile = 449;  // 0 Power Saving, 1 Normal, 2 Optimal, 3 Customized
inline constexpr size_t kFormAnimation = 450;  // 0: the form pages slide in
}  // namespace setup_byte
namespace oc_byte {
inline constexpr size_t kFollowsProfileA = 8;
inline constexpr size_t kFollowsProfileB = 13;
}  // namespace oc_byte
inline constexpr uint8_t kTuningProfileCount = 4;
inline constexpr uint8_t kTuningCustomized = 3;

// ReadBoardHwValue items.
namespace hw_item {
inline constexpr uint32_t kCpuClock = 0;
inline constexpr uint32_t kBaseClock = 1;
inline constexpr uint32_t kCpuRatio = 2;
inline constexpr uint32_t kCpuVoltage = 3;
inline constexpr uint32_t kCpuTemperature = 4;
inline constexpr uint32_t kBoardTemperature = 5;
inline constexpr uint32_t kMemorySpeed = 7;
inline constexpr uint32_t kMemoryVoltage = 8;
inline constexpr uint32_t kMemorySize = 10;
inline constexpr uint32_t kRail12v = 11;
inline constexpr uint32_t kRail5v = 12;
inline constexpr uint32_t kRail3v3 = 13;
inline constexpr uint32_t kFan14 = 14;
inline constexpr uint32_t kFan15 = 15;
inline constexpr uint32_t kFan16 = 16;
}  // namespace hw_item

using ReadBoardHwValueFn = uint64_t (*)(uint32_t item, uint64_t* value);
using GetDimmSlotTextFn = void (*)(uint32_t slot, char16_t** text);
using GetQvInfoTextFn = void (*)(uint32_t item, char16_t** text, uint64_t* value);
using GetTuningProfileIndexFn = uefi::EfiStatus (*)(uint8_t* index, uint8_t* count);
using SetTuningProfileIndexFn = void (*)(uint8_t index);
using GetStorageDeviceRecordFn = void (*)(uint32_t index, const char16_t** text);
using OptionalSwitchGetFn = bool (*)();
using OptionalSwitchValueFn = uint64_t (*)();
using IsDramInfoItemAvailableFn = bool (*)(uint16_t key, uint8_t* result);
using GetDramInfoItemTextFn = void (*)(uint16_t key, uint8_t column, char16_t** text);

// The record the pages read, eighteen 64-bit words in a fixed order.
struct BoardItemProviders {
  uint64_t side_panel[3];  // 5, 3, 3: read by the Advanced Mode side panel
  ReadBoardHwValueFn read_hw_value;
  uint64_t fan_count;  // rewritten by BuildFanControlTables
  uint64_t dimm_slot_count;
  GetDimmSlotTextFn get_dimm_slot_text;
  GetQvInfoTextFn get_qv_info_text;
  uint64_t qv_fan_rows;
  GetTuningProfileIndexFn get_tuning_profile_index;
  SetTuningProfileIndexFn set_tuning_profile_index;
  uint64_t storage_entry_count;
  GetStorageDeviceRecordFn get_storage_device_record;
  // An optional on/off item that this board does not provide.
  void* optional_switch;
  OptionalSwitchGetFn optional_switch_get;
  OptionalSwitchValueFn optional_switch_value;
  IsDramInfoItemAvailableFn is_dram_info_item_available;
  GetDramInfoItemTextFn get_dram_info_item_text;
};
static_assert(sizeof(BoardItemProviders) == 18 * 8);
static_assert(offsetof(BoardItemProviders, fan_count) == 4 * 8);
static_assert(offsetof(BoardItemProviders, get_dram_info_item_text) == 17 * 8);

BoardItemProviders& BoardProviders();

uint64_t ReadBoardHwValue(uint32_t item, uint64_t* value);
void GetQvInfoText(uint32_t item, char16_t** text, uint64_t* value);
void GetDimmSlotText(uint32_t slot, char16_t** text);

uefi::EfiStatus GetTuningProfileIndex(uint8_t* index, uint8_t* count);
// A new index is stored, applied to the OC settings and raises the pending-change flag; the current one is not.
void SetTuningProfileIndex(uint8_t index);
void ApplyTuningProfileToOcSettings();
// Remembers OC settings bytes 13 and 8 as unchanged (after loading defaults).
void CacheOcSettingsState();
// Turns the profile into Customized when the OC settings moved away from the remembered bytes.
void SyncTuningProfileWithOcSettings();

// The GUI's pending-change flag as the tuning profile raises it; the exit actions read and clear it.
bool BoardChangePending();
void ClearBoardChangePending();

// At GUI build: locates the setup interface (failure ends it) and the memory profile protocol, builds the fan
// tables and the storage list, and reads the base clock and ratio once.
void InitBoardInfoProviders();
// Forgets every located protocol, cached buffer and remembered byte (a new GUI build, or a test).
void ResetBoardInfoProviders();

// The setup interface, located when not yet; null when there is none.
protocols::SetupInterfaceProtocol* LocateBoardSetupInterface();
// The one located so far, or null.
protocols::SetupInterfaceProtocol* BoardSetupInterface();
// The engine's current-value buffer of a setup variable, through the located setup interface; empty without the
// interface or the variable. Writes go straight into the engine's cache (stored on save).
std::span<uint8_t> BoardVariableBuffer(const char16_t* name, const uefi::Guid& guid);

// The memory profile protocol InitBoardInfoProviders located, or null.
protocols::MemoryProfileProtocol* LocatedMemoryProfile();

// Register 0x83B0 of the board controller: the platform type (low nibble) and bit 7. False without the protocol.
bool ReadPlatformTypeNibble(uint8_t* type, uint8_t* flag);
bool IsCpuFamily17Model08();
bool IsFormAnimationEnabled();
// The firmware-update capsule passed in memory; false when there is none.
bool FindFlashCapsuleHob(uint64_t* address, uint64_t* length);
// Run before the setup's final reset: clears bit 1 of CMOS register 0x84 (ports 0x72/0x73).
void ClearCmosBit();
// ClearCmosBit as the handler of the hook before the setup's reset.
uint64_t ClearCmosBitHandler(engine::Engine& engine, uint64_t unused_a, uint64_t unused_b);

}  // namespace setup
