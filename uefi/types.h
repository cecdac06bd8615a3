// The basic UEFI types, declared here from the UEFI calling convention and layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"

// Every function that crosses to or from firmware uses the Microsoft x64 calling convention.
#define EFIAPI __attribute__((ms_abi))

namespace uefi {

using EfiStatus = uint64_t;  // the raw status as it crosses a firmware interface
using Handle = void*;
using Event = void*;
using Tpl = uint64_t;
using PhysicalAddress = uint64_t;
using VirtualAddress = uint64_t;
using Lba = uint64_t;

inline constexpr Tpl kTplApplication = 4;
inline constexpr Tpl kTplCallback = 8;
inline constexpr Tpl kTplNotify = 16;
inline constexpr Tpl kTplHighLevel = 31;

inline base::Status ToStatus(EfiStatus raw) { return base::Status(raw); }
inline EfiStatus ToRaw(base::Status status) { return status.raw(); }

struct TableHeader {
  uint64_t Signature;
  uint32_t Revision;
  uint32_t HeaderSize;
  uint32_t Crc32;
  uint32_t Reserved;
};
static_assert(sizeof(TableHeader) == 24);

struct Time {
  uint16_t Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Pad1;
  uint32_t Nanosecond;
  int16_t TimeZone;
  uint8_t Daylight;
  uint8_t Pad2;
};
static_assert(sizeof(Time) == 16);
// Time::TimeZone of a clock that keeps local time without saying its offset.
inline constexpr int16_t kUnspecifiedTimeZone = 0x07FF;

struct TimeCapabilities {
  uint32_t Resolution;
  uint32_t Accuracy;
  uint8_t SetsToZero;
};

}  // namespace uefi
