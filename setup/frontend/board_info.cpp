#include "setup/frontend/board_info.h"

#include <cstring>

#include "engine/support/status_report.h"
#include "protocols/board_info.h"
#include "protocols/board_register.h"
#include "protocols/board_voltage.h"
#include "protocols/dimm_info.h"
#include "protocols/hw_monitor.h"
#include "protocols/processor_name.h"
#include "setup/frontend/board_info_text.h"
#include "setup/frontend/fan_tables.h"
#include "setup/frontend/memory_timing.h"
#include "setup/frontend/storage_list.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/hob.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

// What item 0 shows: the board's model and the two parts of its firmware version.
struct FirmwareBuild {
  std::string_view model;
  std::string_view version_major;
  std::string_view version_minor;
};
constexpr FirmwareBuild kFirmwareBuild = {"Quor QB-570 Reference", "1", "204"};

constexpr char16_t kDimmSlotNames[][8] = {u"DIMM_A1", u"DIMM_A2", u"DIMM_B1", u"DIMM_B2"};
constexpr uint32_t kDimmSlots = 4;

// A processor name this long or longer is broken into two lines.
constexpr size_t kProcessorNameLine = 38;

// Warning limits of the QV texts, in the readings' own units.
constexpr uint64_t kCpuVoltageWarnMv = 1631;
constexpr uint64_t kCpuTemperatureWarnAbove = 84;
constexpr uint64_t kBoardTemperatureWarnAbove = 59;
constexpr uint64_t kMemoryVoltageWarnMv = 2001;
struct RailRange {
  uint32_t item;
  uint64_t low_mv, high_mv;
};
constexpr RailRange kRail3v3 = {hw_item::kRail3v3, 2970, 3630};
constexpr RailRange kRail5v = {hw_item::kRail5v, 4500, 5500};
constexpr RailRange kRail12v = {hw_item::kRail12v, 10800, 13200};

// QV fan items: the hardware item of the speed and the Ventrik byte of the fan's lower limit.
struct FanSpeedItem {
  uint32_t qv_item;
  uint32_t hw_item;
  size_t limit_byte;
};
constexpr FanSpeedItem kFanSpeedItems[] = {{16, 14, 4}, {17, 15, 22}, {18, 16, 40}, {21, 19, 4}};

// Which sensor each monitor item reads.
enum class MonitorFunction { kTemperature, kVoltage, kFanSpeed };
struct MonitorItem {
  uint32_t item;
  MonitorFunction function;
  uint16_t sensor;
};
constexpr MonitorItem kMonitorItems[] = {
    {hw_item::kCpuVoltage, MonitorFunction::kVoltage, protocols::hw_sensor::kCpuCoreVoltage},
    {hw_item::kCpuTemperature, MonitorFunction::kTemperature, protocols::hw_sensor::kCpuTemperature},
    {hw_item::kBoardTemperature, MonitorFunction::kTemperature, protocols::hw_sensor::kBoardTemperature},
    {hw_item::kRail12v, MonitorFunction::kVoltage, protocols::hw_sensor::kRail12v},
    {hw_item::kRail5v, MonitorFunction::kVoltage, protocols::hw_sensor::kRail5v},
    {hw_item::kRail3v3, MonitorFunction::kVoltage, protocols::hw_sensor::kRail3v3},
    {hw_item::kFan14, MonitorFunction::kFanSpeed, protocols::hw_sensor::kCpuFanSpeed},
    {hw_item::kFan15, MonitorFunction::kFanSpeed, protocols::hw_sensor::kChassisFan1Speed},
    {hw_item::kFan16, MonitorFunction::kFanSpeed, protocols::hw_sensor::kChassisFan2Speed},
    {17, MonitorFunction::kFanSpeed, 0},
    {18, MonitorFunction::kFanSpeed, 0},
    {19, MonitorFunction::kFanSpeed, 0},
};

// Capsules handed over in memory: the outer wrapper and the firmware update inside it.
constexpr uefi::Guid kHobListGuid = uefi::MakeGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
constexpr uefi::Guid kDefaultOuterCapsuleGuid = uefi::MakeGuid("A691221B-760A-534C-BC26-9FEC7D54B16E");
constexpr uefi::Guid kFlashCapsuleGuid = uefi::MakeGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");
constexpr uefi::Guid kOuterCapsuleVariableGuid = uefi::MakeGuid("8E99C26B-2C18-44CE-9F89-1D934857CEA2");
constexpr char16_t kOuterCapsuleVariable[] = u"FwUpdCapGuid";
constexpr size_t kCapsuleBaseOffset = 8;
constexpr size_t kCapsuleLengthOffset = 16;
constexpr size_t kCapsuleHeaderSizeOffset = 16;
constexpr size_t kCapsuleImageSizeOffset = 24;
constexpr size_t kCapsuleHeaderMinimum = 28;

constexpr uint16_t kExtendedCmosIndex = 0x72;
constexpr uint16_t kExtendedCmosData = 0x73;
constexpr uint8_t kCmosFlagsRegister = 0x84;
constexpr uint8_t kCmosClearedBit = 0x02;

constexpr uint8_t kNotRemembered = 0xFF;

struct BoardState {
  protocols::SetupInterfaceProtocol* setup_interface = nullptr;
  protocols::MemoryProfileProtocol* memory_profile = nullptr;
  uint8_t remembered_b = kNotRemembered;  // OC settings byte 13
  uint8_t remembered_a = kNotRemembered;  // OC settings byte 8
  uint64_t base_clock = 0;
  uint64_t cpu_ratio = 0;
  bool clocks_read = false;
  bool change_pending = false;
};
BoardState state;

BoardItemProviders providers = {
    {5, 3, 3},
    ReadBoardHwValue,
    kFanCount,
    kDimmSlots,
    GetDimmSlotText,
    GetQvInfoText,
    3,
    GetTuningProfileIndex,
    SetTuningProfileIndex,
    kStorageEntryCount,
    GetStorageDeviceRecord,
    nullptr,
    [] { return false; },
    []() -> uint64_t { return 0; },
    IsDramInfoItemAvailable,
    GetDramInfoItemText,
};

template <typename P>
P* Locate() {
  auto located = uefi::LocateProtocol<P>();
  return located ? *located : nullptr;
}

uint64_t ReadMonitor(MonitorFunction function, uint16_t sensor) {
  auto* monitor = Locate<protocols::HwMonitorProtocol>();
  if (monitor == nullptr) return 0;
  switch (function) {
    case MonitorFunction::kTemperature:
      return monitor->ReadTemperature != nullptr ? monitor->ReadTemperature(sensor) / 10 : 0;
    case MonitorFunction::kVoltage:
      return monitor->ReadVoltage != nullptr ? monitor->ReadVoltage(sensor) : 0;
    case MonitorFunction::kFanSpeed:
      return monitor->ReadFanSpeed != nullptr ? monitor->ReadFanSpeed(sensor) : 0;
  }
  return 0;
}

uint64_t HwValue(uint32_t item) {
  uint64_t value = 0;
  ReadBoardHwValue(item, &value);
  return value;
}

// Frees the caller's previous text and gives a new zero-filled one, or null when the pool is out.
char16_t* NewText(char16_t** text) {
  if (*text != nullptr) uefi::PoolFree(*text);
  *text = static_cast<char16_t*>(uefi::PoolAllocateZero(kBoardTextBytes));
  return *text;
}

BoardTextWriter Writer(char16_t* text) { return BoardTextWriter(std::span<char16_t>(text, kBoardTextChars)); }

void WriteVoltage(BoardTextWriter& out, uint64_t millivolts, bool warning) {
  if (warning) out.Text(kWarningColour);
  out.Number(millivolts / 1000).Char(u'.').Number(millivolts % 1000, 3).Text(u" V");
}

void WriteTemperature(BoardTextWriter& out, uint64_t degrees, uint64_t warn_above) {
  if (degrees > warn_above) out.Text(kWarningColour);
  out.Number(degrees).Text(u"\u00b0C");
}

// A ratio x 1000 with its fraction's trailing zeros dropped: 36000 "36x", 36500 "36.5x", 36050 "36.05x".
void WriteRatio(BoardTextWriter& out, uint64_t milli) {
  out.Number(milli / 1000);
  uint64_t fraction = milli % 1000;
  if (fraction != 0) {
    size_t digits = 3;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    out.Char(u'.').Number(fraction, digits);
  }
  out.Char(u'x');
}

void WriteRail(BoardTextWriter& out, const RailRange& rail) {
  const uint64_t mv = HwValue(rail.item);
  WriteVoltage(out, mv, mv < rail.low_mv || mv > rail.high_mv);
}

// The fan's speed; the text is grey "N/A" when it stands, a warning when not above its lower limit.
uint64_t WriteFanSpeed(BoardTextWriter& out, const FanSpeedItem& fan, std::span<const uint8_t> ventrik) {
  const uint64_t rpm = HwValue(fan.hw_item);
  if (rpm == 0) {
    out.Text(kGreyColour).Text(u"N/A");
    return 0;
  }
  const uint8_t limit_byte = fan.limit_byte < ventrik.size() ? ventrik[fan.limit_byte] : 0;
  const uint64_t limit = (uint64_t{limit_byte} + 1) * 100;
  if (limit_byte != 0 && rpm <= limit) out.Text(kWarningColour);
  out.Number(rpm).Text(u" RPM");
  return rpm;
}

// The name on one line, or broken at the last space of its first kProcessorNameLine characters.
void WriteProcessorName(BoardTextWriter& out) {
  auto* name_protocol = Locate<protocols::ProcessorNameProtocol>();
  const char* name = nullptr;
  if (name_protocol == nullptr || name_protocol->GetName == nullptr || name_protocol->GetName(&name) != 0 ||
      name == nullptr) {
    out.Char(u' ');
    return;
  }
  const std::string_view text(name, strnlen(name, kBoardTextChars));
  size_t split = std::string_view::npos;
  if (text.size() >= kProcessorNameLine) split = text.substr(0, kProcessorNameLine).rfind(' ');
  if (split == std::string_view::npos) {
    out.Ascii(text);
    return;
  }
  out.Ascii(text.substr(0, split)).Char(u'\n').Ascii(text.substr(split + 1));
}

bool WriteQvText(uint32_t item, BoardTextWriter& out) {
  switch (item) {
    case 0:
      out.Ascii(kFirmwareBuild.model).Text(u"    BIOS Ver. ").Ascii(kFirmwareBuild.version_major);
      out.Ascii(kFirmwareBuild.version_minor);
      return true;
    case 1:
      WriteProcessorName(out);
      return true;
    case 2:
      out.Number(HwValue(hw_item::kCpuClock)).Text(u" MHz");
      return true;
    case 3: {
      const uint64_t tenths = state.clocks_read ? state.base_clock : HwValue(hw_item::kBaseClock);
      out.Number(tenths / 10).Char(u'.').Number(tenths % 10).Text(u" MHz");
      return true;
    }
    case 4:
      WriteRatio(out, state.clocks_read ? state.cpu_ratio : HwValue(hw_item::kCpuRatio));
      return true;
    case 5: {
      const uint64_t mv = HwValue(hw_item::kCpuVoltage);
      WriteVoltage(out, mv, mv >= kCpuVoltageWarnMv);
      return true;
    }
    case 6:
      WriteTemperature(out, HwValue(hw_item::kCpuTemperature), kCpuTemperatureWarnAbove);
      return true;
    case 7:
      WriteTemperature(out, HwValue(hw_item::kBoardTemperature), kBoardTemperatureWarnAbove);
      return true;
    case 8:
      out.Number(HwValue(hw_item::kMemorySize)).Text(u" MB (DDR4 ").Number(HwValue(hw_item::kMemorySpeed));
      out.Text(u"MHz)");
      return true;
    case 9:
      out.Number(HwValue(hw_item::kMemorySpeed)).Text(u" MHz");
      return true;
    case 10: {
      const uint64_t mv = HwValue(hw_item::kMemoryVoltage);
      WriteVoltage(out, mv, mv >= kMemoryVoltageWarnMv);
      return true;
    }
    case 11:
      WriteVoltage(out, 0, false);
      return true;
    case 12:
      out.Number(HwValue(hw_item::kMemorySize)).Text(u" MB");
      return true;
    case 13:
      WriteRail(out, kRail3v3);
      return true;
    case 14:
      WriteRail(out, kRail5v);
      return true;
    case 15:
      WriteRail(out, kRail12v);
      return true;
    default:
      return false;
  }
}

const FanSpeedItem* FindFanSpeedItem(uint32_t item) {
  for (const FanSpeedItem& fan : kFanSpeedItems) {
    if (fan.qv_item == item) return &fan;
  }
  return nullptr;
}

// A provider's text without its colour escapes, for the debug report.
void StripEscapes(const char16_t* text, char16_t* out, size_t capacity) {
  size_t length = 0;
  for (size_t i = 0; text != nullptr && text[i] != 0 && length + 1 < capacity; ++i) {
    if (text[i] == 0x1B) {
      while (text[i] != 0 && text[i] != u'm') ++i;
      if (text[i] == 0) break;
      continue;
    }
    out[length++] = text[i];
  }
  out[length] = 0;
}

// What the pages will show of the storage ports and the memory, in the debug log at each GUI build.
void ReportBoardInfo(uefi::EfiStatus fans) {
  char16_t line[kBoardTextChars * 2];
  for (uint32_t i = 0; i < kStorageEntryCount; ++i) {
    const char16_t* text = nullptr;
    GetStorageDeviceRecord(i, &text);
    StripEscapes(text, line, std::size(line));
    engine::DebugLine(u"Board: storage %s\n", line);
  }
  uint8_t available = 0;
  char16_t* values[3] = {};
  if (IsDramInfoItemAvailable(2007, &available)) {
    GetDramInfoItemText(2007, dram_column::kChannelA, &values[0]);
    GetDramInfoItemText(2007, dram_column::kChannelB, &values[1]);
  }
  GetDramInfoItemText(1938, dram_column::kVoltage, &values[2]);
  engine::DebugLine(u"Board: memory CL A '%s' B '%s', DRAM voltage %s; fan tables %r\n",
                    values[0] != nullptr ? values[0] : u"", values[1] != nullptr ? values[1] : u"",
                    values[2] != nullptr ? values[2] : u"", fans);
  for (char16_t* value : values) {
    if (value != nullptr) uefi::PoolFree(value);
  }
}

// The GUID under which the engine's variable list names `name`, when it lists it.
bool ListedGuid(const char16_t* name, uefi::Guid* guid) {
  protocols::SetupInterfaceProtocol* setup = LocateBoardSetupInterface();
  protocols::SetupVariableTables tables = {};
  if (setup == nullptr || setup->GetSetupVariableTables == nullptr || setup->GetSetupVariableTables(&tables) != 0 ||
      tables.variable_list == nullptr) {
    return false;
  }
  uint32_t count = 0;
  std::memcpy(&count, tables.variable_list, sizeof(count));
  const std::u16string_view wanted(name);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    std::memcpy(&offset, tables.variable_list + 4 + 4 * i, sizeof(offset));
    const uint8_t* record = tables.variable_list + offset;
    bool same = true;
    for (size_t c = 0; c <= wanted.size() && same; ++c) {
      char16_t listed = 0;
      std::memcpy(&listed, record + sizeof(uefi::Guid) + 2 * c, sizeof(listed));
      same = listed == (c < wanted.size() ? wanted[c] : 0);
    }
    if (same) {
      std::memcpy(guid, record, sizeof(*guid));
      return true;
    }
  }
  return false;
}

// The Setup variable under its usual GUID, or under the one this board's setup data gives it.
std::span<uint8_t> SetupBytes() {
  std::span<uint8_t> setup = BoardVariableBuffer(kSetupVariableName, kSetupVariableGuid);
  uefi::Guid listed;
  if (setup.empty() && ListedGuid(kSetupVariableName, &listed)) setup = BoardVariableBuffer(kSetupVariableName, listed);
  return setup;
}
std::span<uint8_t> OcSettings() { return BoardVariableBuffer(kOcSettingsName, kOcSettingsGuid); }

}  // namespace

BoardItemProviders& BoardProviders() { return providers; }

protocols::SetupInterfaceProtocol* LocateBoardSetupInterface() {
  if (state.setup_interface == nullptr) state.setup_interface = Locate<protocols::SetupInterfaceProtocol>();
  return state.setup_interface;
}

protocols::SetupInterfaceProtocol* BoardSetupInterface() { return state.setup_interface; }

std::span<uint8_t> BoardVariableBuffer(const char16_t* name, const uefi::Guid& guid) {
  protocols::SetupInterfaceProtocol* setup = LocateBoardSetupInterface();
  if (setup == nullptr || setup->GetVariableBuffer == nullptr) return {};
  void* buffer = nullptr;
  uint64_t size = 0;
  if (setup->GetVariableBuffer(name, &guid, &buffer, &size) != 0 || buffer == nullptr) return {};
  return {static_cast<uint8_t*>(buffer), static_cast<size_t>(size)};
}

protocols::MemoryProfileProtocol* LocatedMemoryProfile() { return state.memory_profile; }

uint64_t ReadBoardHwValue(uint32_t item, uint64_t* value) {
  *value = 0;
  for (const MonitorItem& monitor : kMonitorItems) {
    if (monitor.item == item) {
      *value = ReadMonitor(monitor.function, monitor.sensor);
      return 0;
    }
  }
  if (item == hw_item::kMemoryVoltage) {
    auto* voltage = Locate<protocols::BoardVoltageProtocol>();
    if (voltage != nullptr && voltage->ReadMillivolts != nullptr && voltage->ReadMillivolts(value) != 0) *value = 0;
    return 0;
  }
  auto* info = Locate<protocols::BoardInfoProtocol>();
  if (info == nullptr) return 0;
  switch (item) {
    case hw_item::kCpuClock:
      *value = info->cpu_clock_mhz;
      break;
    case hw_item::kBaseClock:
      *value = info->base_clock_tenths;
      break;
    case hw_item::kCpuRatio:
      *value = info->cpu_ratio_milli;
      break;
    case hw_item::kMemorySpeed:
      *value = info->memory_speed_mhz;
      break;
    case hw_item::kMemorySize:
      *value = info->memory_size_mb;
      break;
    default:
      break;
  }
  return 0;
}

void GetQvInfoText(uint32_t item, char16_t** text, uint64_t* value) {
  if (const FanSpeedItem* fan = FindFanSpeedItem(item)) {
    char16_t* out = NewText(text);
    if (out == nullptr) return;
    BoardTextWriter writer = Writer(out);
    const uint64_t rpm = WriteFanSpeed(writer, *fan, BoardVariableBuffer(kVentrikName, kSetupVariableGuid));
    if (value != nullptr) *value = rpm;
    return;
  }
  if (*text != nullptr) uefi::PoolFree(*text);
  *text = nullptr;
  if (item > 15) return;
  if (SetupBytes().empty() || BoardVariableBuffer(kVentrikName, kSetupVariableGuid).empty()) return;
  char16_t* out = NewText(text);
  if (out == nullptr) return;
  BoardTextWriter writer = Writer(out);
  WriteQvText(item, writer);
}

void GetDimmSlotText(uint32_t slot, char16_t** text) {
  if (*text != nullptr || slot >= kDimmSlots) return;
  char16_t* out = NewText(text);
  if (out == nullptr) return;
  BoardTextWriter writer = Writer(out);
  writer.Text(kGreyColour).Text(kDimmSlotNames[slot]).Text(u": ").Text(kWhiteColour);
  auto* dimm = Locate<protocols::DimmInfoProtocol>();
  if (dimm == nullptr || dimm->GetModule == nullptr) return;
  protocols::DimmModuleRecord record = {};
  if (dimm->GetModule(slot, &record) != 0) {
    writer.Text(u"N/A");
    return;
  }
  writer.Terminated(record.name, protocols::DimmModuleRecord::kNameLength);
  writer.Char(u' ').Number(record.size_mb).Text(u"MB ").Number(record.speed_mhz).Text(u"MHz");
}

uefi::EfiStatus GetTuningProfileIndex(uint8_t* index, uint8_t* count) {
  if (LocateBoardSetupInterface() == nullptr) return base::kNotFound.raw();
  const std::span<uint8_t> setup = SetupBytes();
  if (setup.size() <= setup_byte::kTuningProfile) return base::kNotFound.raw();
  *index = setup[setup_byte::kTuningProfile];
  *count = kTuningProfileCount;
  return 0;
}

void SetTuningProfileIndex(uint8_t index) {
  const std::span<uint8_t> setup = SetupBytes();
  if (setup.size() <= setup_byte::kTuningProfile || setup[setup_byte::kTuningProfile] == index) return;
  setup[setup_byte::kTuningProfile] = index;
  ApplyTuningProfileToOcSettings();
  state.change_pending = true;
}

void ApplyTuningProfileToOcSettings() {
  const std::span<uint8_t> setup = SetupBytes();
  const std::span<uint8_t> oc = OcSettings();
  if (setup.size() <= setup_byte::kTuningProfile || oc.size() <= oc_byte::kFollowsProfileB) return;
  // {byte 13, byte 8} of each profile but Customized.
  constexpr uint8_t kProfileBytes[3][2] = {{1, 0}, {0, 0}, {0, 1}};
  const uint8_t profile = setup[setup_byte::kTuningProfile];
  if (profile >= 3) return;
  oc[oc_byte::kFollowsProfileB] = state.remembered_b = kProfileBytes[profile][0];
  oc[oc_byte::kFollowsProfileA] = state.remembered_a = kProfileBytes[profile][1];
}

void CacheOcSettingsState() {
  const std::span<uint8_t> oc = OcSettings();
  if (oc.size() <= oc_byte::kFollowsProfileB) return;
  state.remembered_b = oc[oc_byte::kFollowsProfileB];
  state.remembered_a = oc[oc_byte::kFollowsProfileA];
}

void SyncTuningProfileWithOcSettings() {
  const std::span<uint8_t> oc = OcSettings();
  const std::span<uint8_t> setup = SetupBytes();
  if (oc.size() <= oc_byte::kFollowsProfileB) return;
  if (state.remembered_b == kNotRemembered || state.remembered_a == kNotRemembered) CacheOcSettingsState();
  if (oc[oc_byte::kFollowsProfileB] == state.remembered_b && oc[oc_byte::kFollowsProfileA] == state.remembered_a) {
    return;
  }
  if (setup.size() > setup_byte::kTuningProfile) setup[setup_byte::kTuningProfile] = kTuningCustomized;
}

bool BoardChangePending() { return state.change_pending; }
void ClearBoardChangePending() { state.change_pending = false; }

void InitBoardInfoProviders() {
  if (LocateBoardSetupInterface() == nullptr) return;
  state.memory_profile = Locate<protocols::MemoryProfileProtocol>();
  const uefi::EfiStatus fans = BuildFanControlTables();
  BuildStorageDeviceList();
  state.base_clock = HwValue(hw_item::kBaseClock);
  state.cpu_ratio = HwValue(hw_item::kCpuRatio);
  state.clocks_read = true;
  ReportBoardInfo(fans);
}

void ResetBoardInfoProviders() {
  FreeStorageDeviceList();
  state = BoardState{};
}

bool ReadPlatformTypeNibble(uint8_t* type, uint8_t* flag) {
  auto* registers = Locate<protocols::BoardRegisterProtocol>();
  uint8_t value = 0;
  if (registers == nullptr || registers->Read == nullptr ||
      registers->Read(protocols::board_register::kPlatformType, &value) != 0) {
    *type = 0;
    *flag = 0;
    return false;
  }
  *type = value & 0x0F;
  *flag = (value >> 7) & 1;
  return true;
}

bool IsCpuFamily17Model08() { return (uefi::Hardware().Cpuid(0x80000001, 0).eax & 0xFF0FF0) == 0x800F80; }

bool IsFormAnimationEnabled() {
  const std::span<uint8_t> setup = SetupBytes();
  return setup.size() > setup_byte::kFormAnimation && setup[setup_byte::kFormAnimation] == 0;
}

bool FindFlashCapsuleHob(uint64_t* address, uint64_t* length) {
  uefi::Guid outer = kDefaultOuterCapsuleGuid;
  uefi::Guid stored;
  uint64_t stored_size = sizeof(stored);
  if (uefi::Runtime().GetVariable(kOuterCapsuleVariable, &kOuterCapsuleVariableGuid, nullptr, &stored_size, &stored) ==
          0 &&
      stored_size == sizeof(stored)) {
    outer = stored;
  }
  const uefi::SystemTable* system = uefi::Fw().system;
  const uint8_t* hob = nullptr;
  for (uint64_t i = 0; system != nullptr && i < system->NumberOfTableEntries; ++i) {
    if (system->ConfigurationTable[i].VendorGuid == kHobListGuid) {
      hob = static_cast<const uint8_t*>(system->ConfigurationTable[i].VendorTable);
    }
  }
  if (hob == nullptr) return false;
  for (;;) {
    uefi::HobHeader header;
    std::memcpy(&header, hob, sizeof(header));
    if (header.HobType == uefi::hob_type::kEndOfList || header.HobLength < sizeof(header)) return false;
    if (header.HobType == uefi::hob_type::kUefiCapsule && header.HobLength >= kCapsuleLengthOffset + 8) {
      uint64_t base = 0;
      uint64_t size = 0;
      std::memcpy(&base, hob + kCapsuleBaseOffset, 8);
      std::memcpy(&size, hob + kCapsuleLengthOffset, 8);
      const auto* data = reinterpret_cast<const uint8_t*>(base);
      if (data != nullptr && size >= kCapsuleHeaderMinimum) {
        uefi::Guid guid;
        std::memcpy(&guid, data, sizeof(guid));
        if (guid == outer) {
          uint32_t header_size = 0;
          std::memcpy(&header_size, data + kCapsuleHeaderSizeOffset, 4);
          // A header that claims more than the capsule holds leaves nothing to accept.
          if (header_size > size) header_size = static_cast<uint32_t>(size);
          data += header_size;
          size -= header_size;
        }
        if (size >= kCapsuleHeaderMinimum) {
          uint32_t image_size = 0;
          std::memcpy(&guid, data, sizeof(guid));
          std::memcpy(&image_size, data + kCapsuleImageSizeOffset, 4);
          if (size >= image_size && guid == kFlashCapsuleGuid) {
            *address = reinterpret_cast<uint64_t>(data);
            *length = size;
            return true;
          }
        }
      }
    }
    hob += header.HobLength;
  }
}

void ClearCmosBit() {
  uefi::HardwareAccess& hw = uefi::Hardware();
  hw.Out8(kExtendedCmosIndex, kCmosFlagsRegister);
  const uint8_t value = hw.In8(kExtendedCmosData);
  hw.Out8(kExtendedCmosData, static_cast<uint8_t>(value & ~kCmosClearedBit));
}

uint64_t ClearCmosBitHandler(engine::Engine&, uint64_t, uint64_t) {
  ClearCmosBit();
  return 0;
}

}  // namespace setup
