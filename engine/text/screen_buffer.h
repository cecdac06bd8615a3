// The in-memory image of the text screen: one attribute byte and one UCS-2 character per cell. The engine keeps
// two, the one it draws into and the shadow of what the console shows; a saved copy is a third, signed apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// 100 columns x 31 rows, the largest text screen the engine lays out for.
inline constexpr uint32_t kMaxScreenColumns = 100;
inline constexpr uint32_t kMaxScreenRows = 31;
inline constexpr size_t kScreenCells = kMaxScreenColumns * kMaxScreenRows;

inline constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black, what a cleared console shows
inline constexpr uint8_t kFrameAttribute = 0x0F;    // what DrawCharAt stores
inline constexpr char16_t kBlank = u' ';

// Signatures in ASCII, first letter at the lowest address.
enum class BufferSignature : uint32_t {
  kNone = 0,
  kActive = 'S' | ('A' << 8) | ('C' << 16) | (uint32_t{'T'} << 24),  // "SACT"
  kSaved = 'S' | ('S' << 8) | ('A' << 16) | (uint32_t{'V'} << 24),   // "SSAV"
};

// Cells are numbered row x columns + column at the current width, so a narrower screen packs its rows tighter.
struct ScreenBuffer {
  BufferSignature signature;
  uint8_t attributes[kScreenCells];
  char16_t characters[kScreenCells];
};
static_assert(sizeof(ScreenBuffer) == 9304);
static_assert(offsetof(ScreenBuffer, attributes) == 4);
static_assert(offsetof(ScreenBuffer, characters) == 3104);

}  // namespace engine
