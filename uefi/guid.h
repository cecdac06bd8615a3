// GUIDs, written in the registry form and parsed at compile time.
#pragma once

#include <cstdint>
#include <cstring>

namespace uefi {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.data4[i] != b.data4[i]) return false;
    }
    return true;
  }
};
static_assert(sizeof(Guid) == 16);

namespace guid_detail {
// Not constexpr: reaching it during constant evaluation makes a malformed GUID literal a compile error.
void MalformedGuidLiteral();

consteval uint8_t Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  MalformedGuidLiteral();
  return 0;
}
consteval uint64_t Hex(const char* text, int digits) {
  uint64_t value = 0;
  for (int i = 0; i < digits; ++i) value = value << 4 | Nibble(text[i]);
  return value;
}
}  // namespace guid_detail

// "8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF" -> Guid; anything of another shape does not compile.
consteval Guid MakeGuid(const char (&text)[37]) {
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') guid_detail::MalformedGuidLiteral();
  Guid g{};
  g.data1 = static_cast<uint32_t>(guid_detail::Hex(text, 8));
  g.data2 = static_cast<uint16_t>(guid_detail::Hex(text + 9, 4));
  g.data3 = static_cast<uint16_t>(guid_detail::Hex(text + 14, 4));
  g.data4[0] = static_cast<uint8_t>(guid_detail::Hex(text + 19, 2));
  g.data4[1] = static_cast<uint8_t>(guid_detail::Hex(text + 21, 2));
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(guid_detail::Hex(text + 24 + 2 * i, 2));
  return g;
}

inline Guid GuidFromBytes(const uint8_t* bytes) {
  Guid g;
  std::memcpy(&g, bytes, sizeof g);
  return g;
}

// The EFI global variable GUID, under which the standard variables live.
inline constexpr Guid kGlobalVariableGuid = MakeGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C");

}  // namespace uefi
