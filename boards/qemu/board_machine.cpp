#include "boards/qemu/board_machine.h"

#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "protocols/board_hardware.h"
#include "protocols/board_info.h"
#include "protocols/board_register.h"
#include "protocols/board_voltage.h"
#include "protocols/dimm_info.h"
#include "protocols/fan_register.h"
#include "protocols/hw_monitor.h"
#include "protocols/memory_profile.h"
#include "protocols/processor_name.h"
#include "protocols/storage_platform.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"

namespace board {
namespace {

// The board's fixed facts.
constexpr uint32_t kCpuClockMhz = 3600;
constexpr uint32_t kBaseClockTenths = 1000;
constexpr uint32_t kCpuRatioMilli = 36000;
constexpr uint32_t kMemorySizeMb = 16384;
constexpr char kProcessorName[] = "Quor Reference 8-Core Processor with Integrated Graphics";
constexpr uint8_t kControllerRevision = 0x21;
// Every 250 ms the machine's time moves on.
constexpr uint64_t kTickMs = 250;
constexpr uint64_t kTickUnits = kTickMs * 10'000;  // timer units of 100 ns

struct DimmSlot {
  const char16_t* name;  // null: the slot is empty
  uint64_t size_mb;
};
constexpr DimmSlot kDimmTable[] = {
    {nullptr, 0},
    {u"Quor Memory QM4U8G 8GB DDR4", 8192},
    {nullptr, 0},
    {u"Quor Memory QM4U8G 8GB DDR4", 8192},
};

struct Voltage {
  const uefi::Guid* guid;
  uint64_t millivolts;
};
constexpr Voltage kVoltageTable[] = {
    {&protocols::BoardVoltageProtocol::kGuid, 1200}, {&protocols::board_voltage::kCpuVddcr, 1100},
    {&protocols::board_voltage::kCpuSoc, 1050},      {&protocols::board_voltage::kDramVtt, 600},
    {&protocols::board_voltage::kDramVpp, 2500},     {&protocols::board_voltage::kChipsetCore, 1005},
    {&protocols::board_voltage::kVddp, 900},         {&protocols::board_voltage::kStandby, 5000},
    {&protocols::board_voltage::kVddg, 950},
};
constexpr size_t kVoltages = std::size(kVoltageTable);

// Option names of the memory profile selector: profile 1, profile 2, then none.
constexpr const char16_t* kProfileNames[] = {u"Disabled", u"DDR4-3200 16-18-18-36 1.35V",
                                             u"DDR4-3600 18-20-20-40 1.35V"};
// The platform record: the processor's SATA link on root port 0 (bus 0, device 2, function 1).
constexpr uint8_t kLinkRootPort = 0;

// The fan and overclocking settings a new board starts with, written before the driver runs when they are missing.
// Ventrik, per fan (14, 15, 16): control automatic, mode Standard, lower speed limit byte, then the Manual curve
// (upper temperature and duty, middle and lower temperatures and duties for DC and PWM) and the fan stop.
constexpr uefi::Guid kFanSettingsGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr uint8_t kVentrikDefaults[54] = {
    1, 0, 0, 0, 2, 70, 100, 55, 55, 60, 60, 40, 40, 30, 40, 0, 0, 0,  // fan 14: warns at 300 RPM and below
    1, 0, 0, 0, 0, 70, 100, 55, 55, 60, 60, 40, 40, 30, 40, 0, 0, 0,  // fan 15
    1, 0, 0, 0, 0, 70, 100, 55, 55, 60, 60, 40, 40, 30, 40, 0, 0, 0,  // fan 16
};
// VentrikConfig: each fan's DC and PWM base curves (five temperatures, four duties 0-255), then the Turbo offsets
// (subtracted) and Silent offsets (added), DC then PWM.
constexpr uint8_t kVentrikConfigDefaults[74] = {
    40, 50, 60, 70, 75, 60, 100, 150, 200, 40, 50, 60, 70, 75, 80, 110, 160, 210,  // fan 14
    35, 45, 55, 65, 75, 60, 90,  130, 190, 35, 45, 55, 65, 75, 70, 100, 140, 200,  // fan 15
    35, 45, 55, 65, 75, 60, 90,  130, 190, 35, 45, 55, 65, 75, 70, 100, 140, 200,  // fan 16
    5,  5,  5,  5,  0,  5,  5,   5,   5,   0,                                      // Turbo
    5,  5,  5,  5,  0,  5,  5,   5,   5,   0,                                      // Silent
};
// SetupHWMFeatures: the CPU fan is detected as a PWM fan, the chassis fans as DC fans.
constexpr uint8_t kHwmFeatures[7] = {1, 0, 0, 0, 0, 0, 0};
constexpr uefi::Guid kOcSettingsGuid = uefi::MakeGuid("C05FBA7D-7A92-49E0-BCEE-233B14DCA803");
constexpr uint8_t kOcSettingsDefaults[32] = {};

struct SettingDefault {
  const char16_t* name;
  const uefi::Guid* guid;
  const uint8_t* data;
  uint64_t size;
};
constexpr SettingDefault kSettingDefaults[] = {
    {u"Ventrik", &kFanSettingsGuid, kVentrikDefaults, sizeof(kVentrikDefaults)},
    {u"VentrikConfig", &kFanSettingsGuid, kVentrikConfigDefaults, sizeof(kVentrikConfigDefaults)},
    {u"SetupHWMFeatures", &kFanSettingsGuid, kHwmFeatures, sizeof(kHwmFeatures)},
    {u"VARSTORE_OCMR_SETTINGS_NAME", &kOcSettingsGuid, kOcSettingsDefaults, sizeof(kOcSettingsDefaults)},
};
constexpr uint32_t kSettingAttributes = 7;  // non-volatile, boot and runtime access

void WriteMissingSettings() {
  for (const SettingDefault& setting : kSettingDefaults) {
    uint64_t size = 0;
    const uefi::EfiStatus found = uefi::Runtime().GetVariable(setting.name, setting.guid, nullptr, &size, nullptr);
    if (found != base::kNotFound.raw()) continue;
    const uefi::EfiStatus written =
        uefi::Runtime().SetVariable(setting.name, setting.guid, kSettingAttributes, setting.size, setting.data);
    LogLine("board")
        .Text("default ")
        .Text(std::u16string_view(setting.name))
        .Text(written == 0 ? " written" : " not written");
  }
}

struct Installed {
  BoardMachine* board = nullptr;
  uefi::Handle handle = nullptr;
  uefi::Event timer = nullptr;
  protocols::BoardInfoProtocol info = {};
  protocols::MemoryProfileProtocol profile = {};
  protocols::StoragePlatformRecord platform_record = {};
  protocols::StoragePlatformProtocol platform = {};
};
Installed board_state;

SimulatedMachine& Machine() { return board_state.board->machine(); }

void Refresh() {
  board_state.info.memory_speed_mhz = Machine().memory_speed_mhz();
  const char16_t* name = kProfileNames[Machine().memory_profile()];
  std::memset(board_state.profile.current_name, 0, sizeof(board_state.profile.current_name));
  for (size_t i = 0; name[i] != 0 && i + 1 < protocols::MemoryProfileProtocol::kNameLength; ++i) {
    board_state.profile.current_name[i] = name[i];
  }
}

void EFIAPI OnTick(uefi::Event, void*) {
  if (board_state.board != nullptr) Machine().Advance(kTickMs);
}

uint64_t EFIAPI ReadTemperature(uint16_t id) { return Machine().ReadSensor(id, SensorKind::kTemperature); }
uint64_t EFIAPI ReadVoltage(uint16_t id) { return Machine().ReadSensor(id, SensorKind::kVoltage); }
uint64_t EFIAPI ReadFanSpeed(uint16_t id) { return Machine().ReadSensor(id, SensorKind::kFanSpeed); }
protocols::HwMonitorProtocol monitor = {ReadTemperature, ReadVoltage, ReadFanSpeed};

// One voltage protocol per row of kVoltageTable; each member knows its row.
template <size_t kRow>
uefi::EfiStatus EFIAPI ReadMillivolts(uint64_t* millivolts) {
  if (millivolts == nullptr) return base::kInvalidParameter.raw();
  *millivolts = kVoltageTable[kRow].millivolts;
  return 0;
}
template <size_t... kRows>
constexpr auto MakeVoltages(std::index_sequence<kRows...>) {
  return std::array<protocols::BoardVoltageProtocol, sizeof...(kRows)>{{{ReadMillivolts<kRows>}...}};
}
std::array<protocols::BoardVoltageProtocol, kVoltages> voltages = MakeVoltages(std::make_index_sequence<kVoltages>());

uefi::EfiStatus EFIAPI GetModule(uint64_t slot, protocols::DimmModuleRecord* record) {
  if (record == nullptr || slot >= std::size(kDimmTable)) return base::kInvalidParameter.raw();
  const DimmSlot& dimm = kDimmTable[slot];
  if (dimm.name == nullptr) return base::kNotFound.raw();
  *record = {};
  for (size_t i = 0; dimm.name[i] != 0 && i + 1 < protocols::DimmModuleRecord::kNameLength; ++i) {
    record->name[i] = dimm.name[i];
  }
  record->size_mb = dimm.size_mb;
  record->speed_mhz = Machine().memory_speed_mhz();
  return 0;
}
protocols::DimmInfoProtocol dimms = {GetModule};

uefi::EfiStatus EFIAPI GetName(const char** name) {
  if (name == nullptr) return base::kInvalidParameter.raw();
  *name = kProcessorName;
  return 0;
}
protocols::ProcessorNameProtocol processor = {GetName};

uint8_t EFIAPI GetProfileKind() { return protocols::memory_profile::kBoth; }
uefi::EfiStatus EFIAPI SelectProfile(uint8_t option) {
  // Options: profile 1, profile 2, Disabled.
  if (option > 2) return base::kInvalidParameter.raw();
  Machine().SelectMemoryProfile(option == 2 ? 0 : static_cast<uint8_t>(option + 1));
  Refresh();
  LogLine("board")
      .Text("memory profile ")
      .Decimal(Machine().memory_profile())
      .Text(": ")
      .Decimal(Machine().memory_speed_mhz())
      .Text(" MHz");
  return 0;
}
uefi::EfiStatus EFIAPI GetCurrentProfile(uint8_t* current) {
  if (current == nullptr) return base::kInvalidParameter.raw();
  const uint8_t profile = Machine().memory_profile();
  *current = profile == 0 ? protocols::memory_profile::kNoCurrent : static_cast<uint8_t>(profile - 1);
  return 0;
}

uefi::EfiStatus EFIAPI WriteBoardRegister(uint16_t address, uint8_t value) {
  Machine().WriteBoardRegister(address, value);
  return 0;
}
uefi::EfiStatus EFIAPI ReadBoardRegister(uint16_t address, uint8_t* value) {
  if (value == nullptr) return base::kInvalidParameter.raw();
  *value = Machine().ReadBoardRegister(address);
  return 0;
}
uefi::EfiStatus EFIAPI OpenBoardRegisters(uint8_t* revision) {
  if (revision == nullptr) return base::kInvalidParameter.raw();
  *revision = kControllerRevision;
  return 0;
}
protocols::BoardRegisterProtocol board_registers = {WriteBoardRegister, ReadBoardRegister, {}, OpenBoardRegisters};

uefi::EfiStatus EFIAPI ReadFanRegister(uint8_t bank, uint8_t reg, uint8_t* value) {
  if (value == nullptr || bank > 2) return base::kInvalidParameter.raw();
  *value = Machine().ReadFanRegister(bank, reg);
  return 0;
}
uefi::EfiStatus EFIAPI WriteFanRegister(uint8_t bank, uint8_t reg, uint8_t value) {
  if (bank > 2) return base::kInvalidParameter.raw();
  Machine().WriteFanRegister(bank, reg, value);
  LogLine("board").Text("fan register ").Decimal(bank).Text(":").Hex(reg).Text(" = ").Hex(value);
  return 0;
}
protocols::FanRegisterProtocol fan_registers = {{}, ReadFanRegister, WriteFanRegister};

// The driver keeps asking after the board is gone: then nothing is claimed.
bool EFIAPI ClaimCpuid(uint32_t leaf, uint32_t subleaf, uefi::CpuidResult* result) {
  return board_state.board != nullptr && result != nullptr && Machine().ClaimsCpuid(leaf, subleaf, result);
}
bool EFIAPI ClaimMmioRead(uint64_t address, uint32_t width, uint32_t* value) {
  return board_state.board != nullptr && value != nullptr && Machine().MmioRead(address, width, value);
}
bool EFIAPI ClaimMmioWrite(uint64_t address, uint32_t width, uint32_t value) {
  return board_state.board != nullptr && Machine().MmioWrite(address, width, value);
}
// The processor's system configuration and the fixed-range MTRRs of 0xC0000-0xFFFFF, which the driver opens for
// writing around its legacy-region work: the emulated processor lacks the first, and the board keeps all five so
// that the machine's real caching never changes.
struct ShadowMsr {
  uint32_t index;
  uint64_t value;
};
ShadowMsr shadow_msrs[] = {{0xC0010010, 0}, {0x26C, 0}, {0x26D, 0}, {0x26E, 0}, {0x26F, 0}};
ShadowMsr* FindShadowMsr(uint32_t index) {
  for (ShadowMsr& msr : shadow_msrs) {
    if (msr.index == index) return &msr;
  }
  return nullptr;
}
bool EFIAPI ClaimMsrRead(uint32_t index, uint64_t* value) {
  ShadowMsr* msr = FindShadowMsr(index);
  if (board_state.board == nullptr || msr == nullptr || value == nullptr) return false;
  *value = msr->value;
  return true;
}
bool EFIAPI ClaimMsrWrite(uint32_t index, uint64_t value) {
  ShadowMsr* msr = FindShadowMsr(index);
  if (board_state.board == nullptr || msr == nullptr) return false;
  msr->value = value;
  LogLine("board").Text("msr ").Hex(index).Text(" = ").Hex(value);
  return true;
}
protocols::BoardHardwareProtocol hardware = {ClaimCpuid, ClaimMmioRead, ClaimMmioWrite, ClaimMsrRead, ClaimMsrWrite};

struct Published {
  const uefi::Guid* guid;
  void* interface;
};

std::array<Published, 9> Protocols() {
  return {{
      {&protocols::BoardInfoProtocol::kGuid, &board_state.info},
      {&protocols::HwMonitorProtocol::kGuid, &monitor},
      {&protocols::DimmInfoProtocol::kGuid, &dimms},
      {&protocols::ProcessorNameProtocol::kGuid, &processor},
      {&protocols::MemoryProfileProtocol::kGuid, &board_state.profile},
      {&protocols::BoardRegisterProtocol::kGuid, &board_registers},
      {&protocols::FanRegisterProtocol::kGuid, &fan_registers},
      {&protocols::StoragePlatformProtocol::kGuid, &board_state.platform},
      {&protocols::BoardHardwareProtocol::kGuid, &hardware},
  }};
}

// A sensor id: "0x961" or "2401".
std::optional<uint16_t> ParseNumber(std::u16string_view text, uint64_t limit) {
  uint64_t value = 0;
  uint32_t base = 10;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  for (char16_t c : text) {
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Calls `apply` for each comma-separated word; false at the first word it refuses.
template <typename Apply>
bool EachWord(std::u16string_view list, Apply apply) {
  while (!list.empty()) {
    const size_t comma = list.find(u',');
    const std::u16string_view word = list.substr(0, comma);
    if (!apply(word)) return false;
    if (comma == std::u16string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

base::Result<BoardMachine*> BoardMachine::Install() {
  if (board_state.board != nullptr) return board_state.board;
  auto* board = new (std::nothrow) BoardMachine();
  if (board == nullptr) return base::kOutOfResources;
  board_state.board = board;
  board_state.info = {kCpuClockMhz, kBaseClockTenths, kCpuRatioMilli, 0, kMemorySizeMb};
  board_state.profile = {GetProfileKind, SelectProfile, GetCurrentProfile, {}};
  board_state.platform_record = {};
  board_state.platform_record.bytes[protocols::StoragePlatformRecord::kLinkRootPort] = kLinkRootPort;
  board_state.platform = {1, {}, &board_state.platform_record};
  Refresh();
  WriteMissingSettings();

  for (const Published& entry : Protocols()) {
    const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&board_state.handle, entry.guid,
                                                                         uefi::InterfaceType::kNative, entry.interface);
    if (status != 0) {
      Remove();
      return uefi::ToStatus(status);
    }
  }
  for (size_t row = 0; row < kVoltages; ++row) {
    // The DRAM voltage is published on the machine's handle; each other voltage has a handle of its own.
    uefi::Handle handle = row == 0 ? board_state.handle : nullptr;
    uefi::Boot().InstallProtocolInterface(&handle, kVoltageTable[row].guid, uefi::InterfaceType::kNative,
                                          &voltages[row]);
  }
  if (uefi::Boot().CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, OnTick, nullptr,
                               &board_state.timer) == 0) {
    uefi::Boot().SetTimer(board_state.timer, uefi::TimerDelay::kPeriodic, kTickUnits);
  }
  return board;
}

void BoardMachine::Remove() {
  if (board_state.timer != nullptr) uefi::Boot().CloseEvent(board_state.timer);
  if (board_state.handle != nullptr) {
    for (const Published& entry : Protocols()) {
      uefi::Boot().UninstallProtocolInterface(board_state.handle, entry.guid, entry.interface);
    }
  }
  for (size_t row = 0; row < kVoltages; ++row) {
    void* interface = nullptr;
    uefi::Handle handles[1];
    uint64_t size = sizeof(handles);
    if (uefi::Boot().LocateHandle(uefi::LocateSearch::kByProtocol, kVoltageTable[row].guid, nullptr, &size, handles) ==
            0 &&
        uefi::Boot().HandleProtocol(handles[0], kVoltageTable[row].guid, &interface) == 0) {
      uefi::Boot().UninstallProtocolInterface(handles[0], kVoltageTable[row].guid, interface);
    }
  }
  delete board_state.board;
  board_state = Installed{};
}

BoardMachine* BoardMachine::installed() { return board::board_state.board; }

bool BoardMachine::ApplyFixSwitch(std::u16string_view value) {
  return EachWord(value, [this](std::u16string_view word) {
    const size_t colon = word.find(u':');
    if (colon == std::u16string_view::npos) return false;
    const std::optional<uint16_t> id = ParseNumber(word.substr(0, colon), 0xFFFF);
    const std::optional<uint16_t> reading = ParseNumber(word.substr(colon + 1), 0xFFFF);
    return id && reading && machine_.FixSensor(*id, *reading);
  });
}

bool BoardMachine::ApplyFailSwitch(std::u16string_view value) {
  return EachWord(value, [this](std::u16string_view word) {
    const std::optional<uint16_t> id = ParseNumber(word, 0xFFFF);
    return id && machine_.FailSensor(*id);
  });
}

void ApplyMachineSwitches() {
  BoardMachine* board = BoardMachine::installed();
  if (board == nullptr) return;
  if (std::optional<std::u16string_view> fix = Switches::Find(u"sensor-fix")) {
    LogLine("board").Text("sensor-fix ").Text(*fix).Text(board->ApplyFixSwitch(*fix) ? ": applied" : ": refused");
  }
  if (std::optional<std::u16string_view> fail = Switches::Find(u"sensor-fail")) {
    LogLine("board").Text("sensor-fail ").Text(*fail).Text(board->ApplyFailSwitch(*fail) ? ": applied" : ": refused");
  }
  if (Switches::Find(u"dram-indirect") == std::u16string_view(u"stuck")) {
    board->machine().set_indirect_stuck(true);
    LogLine("board").Text("memory controller's indirect registers stuck");
  }
}

}  // namespace board
