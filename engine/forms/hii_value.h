// The value that IFR expressions compute with: a type byte and 22 value bytes, numbers little-endian from the
// first value byte. A STRING carries a string id of the formset being evaluated.
#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

enum class IfrType : uint8_t {
  kUint8 = 0,
  kUint16 = 1,
  kUint32 = 2,
  kUint64 = 3,
  kBoolean = 4,
  kTime = 5,
  kDate = 6,
  kString = 7,
  kOther = 8,
  kUndefined = 9,
};

// A STRING whose id is this names no text.
inline constexpr uint16_t kNoTextStringId = 0xFFFF;

#pragma pack(push, 1)
struct HiiValue {
  IfrType type = IfrType::kOther;
  uint8_t value[22] = {};

  static HiiValue Number(IfrType type, uint64_t number) {
    HiiValue v;
    v.type = type;
    std::memcpy(v.value, &number, sizeof number);
    return v;
  }
  static HiiValue Uint64(uint64_t number) { return Number(IfrType::kUint64, number); }
  static HiiValue Boolean(bool b) { return Number(IfrType::kBoolean, b ? 1 : 0); }
  static HiiValue String(uint16_t id) { return Number(IfrType::kString, id); }
  static HiiValue Of(IfrType type) { return Number(type, 0); }

  // The 64-bit value field (bytes 1-8).
  uint64_t bits() const {
    uint64_t number;
    std::memcpy(&number, value, sizeof number);
    return number;
  }
  uint16_t string_id() const { return static_cast<uint16_t>(value[0] | (value[1] << 8)); }

  bool is_number() const { return type <= IfrType::kUint64; }
  // Numbers, BOOLEAN, TIME and DATE: the types whose 64-bit value field is what they mean.
  bool is_scalar() const { return type <= IfrType::kDate; }
  bool is(IfrType t) const { return type == t; }
};
#pragma pack(pop)
static_assert(sizeof(HiiValue) == 23);

}  // namespace engine
