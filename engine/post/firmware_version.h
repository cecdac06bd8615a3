// The engine's version line: string 4, a format that takes the major, minor and build numbers and the year. The
// numbers come from the platform's firmware version record when it has one, else from the engine's own.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"

namespace engine {

class Engine;

struct VersionNumbers {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t year = 0;
};

// The engine's own numbers, fixed when the firmware is built; the year is the build year's digits read as hex.
inline constexpr VersionNumbers kEngineVersion = {0x1, 0x00, 0x0001, 0x2026};

// A record "M.mm.bbbb.yyyy": each decimal digit read as a hex nibble, so "1.02.0003.2000" gives 1, 0x02, 0x0003 and
// 0x2000. kBadBufferSize for fewer than 14 bytes, kVolumeCorrupted where a digit is expected and another byte stands.
base::Result<VersionNumbers> ParseVersionRecord(base::Bytes record);

// The year text of a build, four decimal digits read as hex nibbles; kVolumeCorrupted for anything else.
base::Result<uint32_t> ParseYearDigits(std::string_view year);

// `format` with the four numbers, in a buffer of the format's size plus 20 bytes as the platform has it.
base::Result<base::Text> FormatVersionText(base::Ucs2View format, const VersionNumbers& numbers);

// The numbers of the platform's version record; the record's failures are returned.
base::Result<VersionNumbers> ReadFirmwareVersion();

// Fills in the engine's title and version strings in every language of its list, in order, up to the first language
// that lacks one of them: string 4 takes the firmware's numbers, or the engine's own when the platform has none;
// string 3 takes the year. Run as setup is entered.
void FormatTitleStrings(Engine& engine);

}  // namespace engine
