/*
 * Reads memory timings and board voltages from the hardware and writes them as short texts for the
 * board information rows. The platform type picks the path: type 1 selects a controller and reads
 * its registers directly or through an index, types 2 to 4 read through an address and data pair,
 * and other types show no timings. IsDramInfoItemAvailable classifies a key and refreshes the
 * flags of populated channels, which the reading functions consult but do not refresh. Call it
 * before them, or they work from old flags. Texts live in pool buffers that are replaced on each
 * request.
 */
#include "setup/frontend/memory_timing.h"

#include <span>

#include "protocols/board_voltage.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/board_info_text.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

// The processor's configuration space, and the registers reached through it.
constexpr uint64_t kConfigWindow = 0xF8000000;
// The low three bits choose the controller that the type 1 reads below refer to. The choice stays
// until the next write.
constexpr uint64_t kControllerSelect = kConfigWindow + 0xC110C;
constexpr uint32_t kControllerSelectBits = 0x7;
constexpr uint64_t kChannelProbe[] = {kConfigWindow + 0xC2040, kConfigWindow + 0xC2048};
// An address goes into the first register and its value comes out of the second.
constexpr uint64_t kSmnAddress = kConfigWindow + 0xB8;
constexpr uint64_t kSmnData = kConfigWindow + 0xBC;
// The index is written here, bit 31 of the same register then reports that the value is ready, and
// the value is read from the data register.
constexpr uint64_t kIndirectIndex = kConfigWindow + 0xC2098;
constexpr uint64_t kIndirectData = kConfigWindow + 0xC209C;
constexpr uint32_t kIndirectReady = 1u << 31;
// How long an indirect read may take before its value is given up: polls 1 us apart.
constexpr uint32_t kIndirectPolls = 1000;

constexpr uint32_t kSmnChannelProbe = 0x200;
constexpr uint32_t kSmnProbeMask = 0x7F;
// Start of a channel's registers. A table offset is added to it: 0x50000 + 0x204 gives 0x50204.
constexpr uint32_t kSmnBlockLow = 0x50000;
constexpr uint32_t kSmnBlockHigh = 0x150000;

// The mask applies after the shift, so it is written as if the field began at bit 0. Key 2013
// takes bits 24 to 29: a register of 0x10000000 gives 16.
struct DirectField {
  uint16_t key;
  uint32_t offset;  // from the configuration window
  uint32_t mask;
  uint32_t shift;
};

// Type 1, read directly. Where two fields share a register they lie side by side.
constexpr DirectField kTableA[] = {
    {2007, 0xC2200, 0x1F, 0},  {2009, 0xC2200, 0x1F, 8},  {2011, 0xC2200, 0x1F, 16}, {2013, 0xC2200, 0x3F, 24},
    {2053, 0xC2094, 0x1, 20},  {2015, 0xC2204, 0x7F, 0},  {2092, 0xC2204, 0x1F, 8},  {2094, 0xC2204, 0x1F, 13},
    {2100, 0xC2204, 0x1F, 18}, {2098, 0xC2204, 0x1F, 24}, {2017, 0xC220C, 0x3F, 0},  {2102, 0xC220C, 0x1F, 8},
    {2090, 0xC220C, 0x1F, 16}, {2161, 0xC220C, 0x1F, 24}, {2096, 0xC222C, 0x3F, 0},  {2181, 0xC222C, 0xFF, 8},
    {2019, 0xC22A0, 0x7FF, 0}, {2112, 0xC2218, 0x3F, 0},  {2114, 0xC2218, 0x3F, 6},  {2116, 0xC2218, 0x3F, 12},
    {2118, 0xC2218, 0x3F, 18}, {2120, 0xC2218, 0x3F, 24}, {2122, 0xC221C, 0x3F, 0},  {2124, 0xC221C, 0x3F, 8},
    {2126, 0xC221C, 0x3F, 16}, {2128, 0xC221C, 0x3F, 24}, {2155, 0xC2214, 0x1F, 0},  {2157, 0xC2214, 0x1F, 8},
    {2159, 0xC2214, 0x1F, 16}, {2153, 0xC2094, 0x1, 15},  {2163, 0xC2208, 0x3F, 0},  {2165, 0xC2208, 0x3F, 8},
    {2167, 0xC2220, 0x1F, 0},  {2169, 0xC2220, 0x1F, 8},  {2171, 0xC2224, 0x1F, 0},  {2173, 0xC2224, 0x1F, 8},
    {2175, 0xC2224, 0x1F, 16}, {2177, 0xC2228, 0xFF, 0},
};
static_assert(std::size(kTableA) == 38);
// Keys whose channel-B field lies elsewhere in the register than channel A's.
constexpr uint16_t kWideKey = 2019;
// Channel B's half of the shared register. With 0x01400120, channel A reads 0x120, or 288, and
// channel B reads 0x140, or 320.
constexpr uint32_t kWideKeyShiftB = 16;
constexpr uint16_t kByteKey = 2177;
constexpr uint32_t kByteKeyShiftB = 8;
// The register holds one less than the number shown, so a field of 0 is shown as 1.
constexpr uint16_t kCountsFromOneKey = 2053;

// These fields start at bit 0 and need no shift. What they yield is a code to look up in the text
// lists, not a number to print.
struct IndirectField {
  uint16_t key;
  uint32_t index;
  uint32_t mask;
};
constexpr IndirectField kTableB[] = {
    {2055, 0x3041, 0x3F},  {2056, 0x209041, 0x3F}, {2057, 0x4041, 0x3F}, {2058, 0x102041, 0x3F},
    {2059, 0x10041, 0x7F}, {2060, 0x18041, 0x7F},  {2061, 0x1B04D, 0xF},
};

// The texts are padded to five characters, the width that plain numbers are written with, so both
// line up in a column.
struct CodeText {
  uint32_t code;
  std::u16string_view text;
};
// The value is 120 divided by the count of bits set: code 7 has three bits and shows 40.
constexpr CodeText kShortCodes[] = {{0, u"    0"},  {1, u"  120"},  {3, u"   60"}, {7, u"   40"},
                                    {15, u"   30"}, {31, u"   24"}, {63, u"   20"}};
constexpr CodeText kLongCodes[] = {
    {0, u"    0"},   {1, u"  480"},   {4, u"  240"},   {5, u"  160"},   {12, u"  120"},
    {13, u"   96"},  {15, u"   80"},  {21, u"   68"},  {48, u"   60"},  {49, u" 53.3"},
    {52, u"   48"},  {53, u" 43.6"},  {112, u"   40"}, {113, u" 36.9"}, {116, u" 34.3"},
    {117, u"   32"}, {124, u"   30"}, {125, u" 28.2"}, {127, u" 26.7"},
};
// Keys 2055 to 2058 use the short list, and 2059 to 2061 the long one.
constexpr uint16_t kFirstLongCodeKey = 2059;

struct NetworkField {
  uint16_t key;
  uint32_t offset;  // within the channel's block
  uint32_t mask;
  uint32_t shift;
};
// Some keys are also in the type 1 table with another layout: 2007 has mask 0x1F there and 0x3F
// here. A key therefore means nothing without the platform type.
constexpr NetworkField kTableC[] = {
    {2007, 0x204, 0x3F, 0},  {2011, 0x204, 0x3F, 8},  {2013, 0x204, 0x7F, 16}, {2130, 0x204, 0x3F, 24},
    {2132, 0x208, 0x3F, 0},  {2100, 0x208, 0x3F, 8},  {2094, 0x208, 0x3F, 16}, {2183, 0x20C, 0x3F, 0},
    {2185, 0x20C, 0x3F, 8},  {2187, 0x20C, 0x3F, 16}, {2189, 0x20C, 0x3F, 24}, {2191, 0x210, 0x3F, 0},
    {2193, 0x210, 0x3F, 8},  {2195, 0x210, 0x3F, 16}, {2197, 0x210, 0x3F, 24}, {2199, 0x214, 0x3F, 0},
    {2201, 0x214, 0x3F, 8},  {2203, 0x214, 0x3F, 16}, {2205, 0x214, 0x3F, 24}, {2207, 0x218, 0xFF, 0},
    {2209, 0x218, 0xFF, 8},  {2211, 0x218, 0xFF, 16}, {2213, 0x218, 0xFF, 24}, {2215, 0x21C, 0x3F, 0},
    {2217, 0x21C, 0x3F, 8},  {2219, 0x21C, 0x3F, 16}, {2221, 0x21C, 0x3F, 24}, {2223, 0x220, 0x7FF, 0},
    {2225, 0x220, 0x1F, 16}, {2227, 0x224, 0xFF, 0},  {2229, 0x224, 0xFF, 8},
};
static_assert(std::size(kTableC) == 31);

// Every voltage is read through the same interface; the GUID alone tells one rail from another.
struct VoltageItem {
  uint16_t key;
  const uefi::Guid* protocol;
};
constexpr VoltageItem kVoltageItems[] = {
    {1839, &protocols::board_voltage::kCpuVddcr},    {1865, &protocols::board_voltage::kCpuSoc},
    {1938, &protocols::BoardVoltageProtocol::kGuid}, {1941, &protocols::board_voltage::kDramVtt},
    {1944, &protocols::board_voltage::kDramVpp},     {1947, &protocols::board_voltage::kChipsetCore},
    {1947, &protocols::board_voltage::kChipsetCore}, {1951, &protocols::board_voltage::kVddp},
    {1959, &protocols::board_voltage::kStandby},     {1961, &protocols::board_voltage::kVddg},
};

// Indexed by channel, which on type 1 is also the controller number. Both count as populated until
// a refresh on types 1 to 4 says otherwise; other types never change them.
bool channel_populated[2] = {true, true};

// Returns the last row with the key, since the loop does not stop at a match, or null when there
// is none.
template <typename Row>
const Row* Find(std::span<const Row> table, uint16_t key) {
  const Row* found = nullptr;
  for (const Row& row : table) {
    if (row.key == key) found = &row;
  }
  return found;
}

// The type starts at 0, which selects none of the timing paths. The flag is needed for the call
// and not used here.
uint8_t PlatformType() {
  uint8_t type = 0;
  uint8_t flag = 0;
  ReadPlatformTypeNibble(&type, &flag);
  return type;
}

void SelectController(uint32_t controller) {
  uefi::HardwareAccess& hw = uefi::Hardware();
  // Read, changed and written back so that the other bits of the register survive.
  const uint32_t value = hw.MmioRead32(kControllerSelect) & ~kControllerSelectBits;
  hw.MmioWrite32(kControllerSelect, value | controller);
}

uint32_t ReadNetwork(uint32_t address) {
  uefi::HardwareAccess& hw = uefi::Hardware();
  // The two accesses belong together: another address written between them would change what the
  // data register returns.
  hw.MmioWrite32(kSmnAddress, address);
  return hw.MmioRead32(kSmnData);
}

// An indirect controller register, or nothing when the controller never says it is ready.
bool ReadIndirect(uint32_t index, uint32_t* value) {
  uefi::HardwareAccess& hw = uefi::Hardware();
  hw.MmioWrite32(kIndirectIndex, index);
  for (uint32_t poll = 0; poll < kIndirectPolls; ++poll) {
    if ((hw.MmioRead32(kIndirectIndex) & kIndirectReady) != 0) {
      *value = hw.MmioRead32(kIndirectData);
      return true;
    }
    // One microsecond between polls, so a controller that never gets ready costs about a
    // millisecond. The caller's value is then left untouched.
    uefi::Boot().Stall(1);
  }
  return false;
}

// Type 2 has the blocks the other way round: channel A is the high block there and the low one on
// types 3 and 4.
uint32_t ChannelBlock(uint8_t type, uint8_t channel) {
  const bool low_first = type != 2;
  const bool low = (channel == dram_column::kChannelA) == low_first;
  return low ? kSmnBlockLow : kSmnBlockHigh;
}

void RefreshChannelFlags(uint8_t type) {
  if (type == 1) {
    // Cleared first because the loop below can only set a flag. One nonzero probe of the two is
    // enough for a controller, and the loop leaves controller 1 selected.
    channel_populated[0] = channel_populated[1] = false;
    for (uint32_t controller = 0; controller < 2; ++controller) {
      SelectController(controller);
      for (uint64_t probe : kChannelProbe) {
        if (uefi::Hardware().MmioRead32(probe) != 0) channel_populated[controller] = true;
      }
    }
  } else if (type >= 2 && type <= 4) {
    channel_populated[0] = channel_populated[1] = false;
    for (uint8_t channel = 0; channel < 2; ++channel) {
      const uint32_t probe = ReadNetwork(ChannelBlock(type, channel) + kSmnChannelProbe);
      channel_populated[channel] = (probe & kSmnProbeMask) != 0;
    }
  }
}

// Frees the previous text, so older copies of the pointer are dead after the call. The new buffer
// is all zeros, which makes every early return of a caller an empty string. When the allocation
// fails, the caller's pointer is null.
char16_t* NewText(char16_t** text) {
  if (*text != nullptr) uefi::PoolFree(*text);
  *text = static_cast<char16_t*>(uefi::PoolAllocateZero(kBoardTextBytes));
  return *text;
}

BoardTextWriter Writer(char16_t* text) { return BoardTextWriter(std::span<char16_t>(text, kBoardTextChars)); }

// Millivolts as "V.mmmV"; a missing protocol or a reading of 0 gives "0.000V".
void WriteVoltage(BoardTextWriter& out, uint16_t key) {
  // The first matching row counts.
  const VoltageItem* item = nullptr;
  for (const VoltageItem& row : kVoltageItems) {
    if (row.key == key) {
      item = &row;
      break;
    }
  }
  uint64_t millivolts = 0;
  if (item != nullptr) {
    void* interface = nullptr;
    if (uefi::Boot().LocateProtocol(item->protocol, nullptr, &interface) == 0 && interface != nullptr) {
      auto* voltage = static_cast<protocols::BoardVoltageProtocol*>(interface);
      // A failed read may have left something in the variable, so it is set back to 0.
      if (voltage->ReadMillivolts == nullptr || voltage->ReadMillivolts(&millivolts) != 0) millivolts = 0;
    }
  }
  // Whole volts, then the rest padded to three digits: 1050 becomes "1.050V".
  out.Number(millivolts / 1000).Char(u'.').Number(millivolts % 1000, 3).Char(u'V');
}

void WriteChannelValue(BoardTextWriter& out, uint16_t key, uint8_t channel, char16_t** text) {
  const uint8_t type = PlatformType();
  // An unpopulated channel keeps the empty text, which differs from a shown 0.
  if (!DramChannelPopulated(channel)) return;
  if (type == 1) {
    uint8_t found = 0;
    const uint32_t value = ReadDramTimingField(key, channel, &found);
    // The flag and not the value decides, because 0 is a valid timing.
    if (found != 0) {
      out.Number(value, 5, u' ');
    } else {
      // This frees the buffer the writer points at and puts a new one in its place, so the writer
      // must not be used after it.
      GetDramTimingText(key, channel, text);
    }
    return;
  }
  if (type < 2 || type > 4) return;
  const NetworkField* field = Find<NetworkField>(kTableC, key);
  if (field == nullptr) return;
  const uint32_t reg = ReadNetwork(ChannelBlock(type, channel) + field->offset);
  out.Number((reg >> field->shift) & field->mask, 5, u' ');
}

}  // namespace

// The range test comes first, as it guards the array index.
bool DramChannelPopulated(uint8_t channel) { return channel < 2 && channel_populated[channel]; }

// Must run before texts are requested, since it brings the channel flags up to date. The answer
// depends on the key and the platform type, not on whether a channel is populated. When it is
// false, the result is not written.
bool IsDramInfoItemAvailable(uint16_t key, uint8_t* result) {
  const uint8_t type = PlatformType();
  RefreshChannelFlags(type);
  bool timing = false;
  if (type == 1) {
    timing = Find<DirectField>(kTableA, key) != nullptr || Find<IndirectField>(kTableB, key) != nullptr;
  } else if (type >= 2 && type <= 4) {
    timing = Find<NetworkField>(kTableC, key) != nullptr;
  }
  if (timing) {
    *result = kDramTimingItem;
    return true;
  }
  if (Find<VoltageItem>(kVoltageItems, key) != nullptr) {
    *result = kDramVoltageItem;
    return true;
  }
  return false;
}

void GetDramInfoItemText(uint16_t key, uint8_t column, char16_t** text) {
  // Allocated before the column is looked at, so an unknown column also ends with an empty text.
  char16_t* out = NewText(text);
  if (out == nullptr) return;
  BoardTextWriter writer = Writer(out);
  switch (column) {
    case dram_column::kChannelA:
    case dram_column::kChannelB:
      WriteChannelValue(writer, key, column, text);
      return;
    case dram_column::kFixed:
      writer.Number(0, 3, u' ');
      return;
    case dram_column::kVoltage:
      WriteVoltage(writer, key);
      return;
    default:
      return;
  }
}

// Sets the found flag but never clears it, so the caller has to start it at 0. A known key on an
// unpopulated channel still counts as found, with the value 0.
uint32_t ReadDramTimingField(uint16_t key, uint8_t channel, uint8_t* found) {
  uint32_t value = 0;
  for (const DirectField& row : kTableA) {
    if (row.key != key) continue;
    *found = 1;
    if (!DramChannelPopulated(channel)) {
      value = 0;
      continue;
    }
    // Has to come before the read, because the same address serves both controllers.
    SelectController(channel == dram_column::kChannelA ? 0 : 1);
    const uint32_t reg = uefi::Hardware().MmioRead32(kConfigWindow + row.offset);
    uint32_t shift = row.shift;
    if (channel == dram_column::kChannelA) {
      if (key == kWideKey || key == kByteKey) shift = 0;
    } else if (key == kWideKey) {
      shift = kWideKeyShiftB;
    } else if (key == kByteKey) {
      shift = kByteKeyShiftB;
    }
    value = (reg >> shift) & row.mask;
    if (key == kCountsFromOneKey) value += 1;
  }
  return value;
}

void GetDramTimingText(uint16_t key, uint8_t channel, char16_t** text) {
  char16_t* out = NewText(text);
  if (out == nullptr) return;
  const IndirectField* field = Find<IndirectField>(kTableB, key);
  // The buffer exists by now, so an unknown key, an unpopulated channel or a controller that is
  // not ready ends in an empty text.
  if (field == nullptr || !DramChannelPopulated(channel)) return;
  SelectController(channel == dram_column::kChannelA ? 0 : 1);
  uint32_t reg = 0;
  if (!ReadIndirect(field->index, &reg)) return;
  const uint32_t code = reg & field->mask;
  const std::span<const CodeText> codes =
      key >= kFirstLongCodeKey ? std::span<const CodeText>(kLongCodes) : std::span<const CodeText>(kShortCodes);
  // Shown when the code is in neither row of the chosen list. Key 2059 with code 53 gives " 43.6",
  // while key 2055 with code 3 gives "   60".
  std::u16string_view shown = u"    0";
  for (const CodeText& entry : codes) {
    if (entry.code == code) shown = entry.text;
  }
  Writer(out).Text(shown);
}

}  // namespace setup
