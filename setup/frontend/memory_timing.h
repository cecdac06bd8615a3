// Memory timing information items: the values the memory controller actually runs with, one column per memory
// channel, and a few measured voltages, by 16-bit item key. The register layout depends on the platform type (the
// low nibble of board register 0x83B0): type 1 reads configuration registers directly and through an index pair,
// types 2-4 read the system management network.
#pragma once

#include <cstdint>

namespace setup {

namespace dram_column {
inline constexpr uint8_t kChannelA = 0;
inline constexpr uint8_t kChannelB = 1;
inline constexpr uint8_t kSummaryA = 2;
inline constexpr uint8_t kSummaryB = 3;
inline constexpr uint8_t kFixed = 4;
inline constexpr uint8_t kVoltage = 255;
}  // namespace dram_column

// What IsDramInfoItemAvailable answers in `result`.
inline constexpr uint8_t kDramTimingItem = 1;
inline constexpr uint8_t kDramVoltageItem = 255;

// Refreshes the channel flags, then: a timing key of this platform gives 1, a voltage key 255; else false.
bool IsDramInfoItemAvailable(uint16_t key, uint8_t* result);
// A new kBoardTextBytes text for the key in the column (board_info.h); the previous text is freed.
void GetDramInfoItemText(uint16_t key, uint8_t column, char16_t** text);
// The direct (type 1) register field of a key; 0 for an unpopulated channel. `found` is 1 when the key has one.
uint32_t ReadDramTimingField(uint16_t key, uint8_t channel, uint8_t* found);
// The indirect (type 1) code of a key as its text; the previous text is freed.
void GetDramTimingText(uint16_t key, uint8_t channel, char16_t** text);

// The channel-populated flags of the last availability query.
bool DramChannelPopulated(uint8_t channel);

}  // namespace setup
