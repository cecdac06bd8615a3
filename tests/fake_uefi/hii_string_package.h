// String packages in the UEFI format: a header naming the language, then string-information blocks that give
// each string id its text in turn. The parser reads outside data and touches no firmware, so it is fuzzed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace fake {

// Block types of the string information.
namespace sibt {
inline constexpr uint8_t kEnd = 0x00;
inline constexpr uint8_t kStringScsu = 0x10;
inline constexpr uint8_t kStringScsuFont = 0x11;
inline constexpr uint8_t kStringsScsu = 0x12;
inline constexpr uint8_t kStringsScsuFont = 0x13;
inline constexpr uint8_t kStringUcs2 = 0x14;
inline constexpr uint8_t kStringUcs2Font = 0x15;
inline constexpr uint8_t kStringsUcs2 = 0x16;
inline constexpr uint8_t kStringsUcs2Font = 0x17;
inline constexpr uint8_t kDuplicate = 0x20;
inline constexpr uint8_t kSkip2 = 0x21;
inline constexpr uint8_t kSkip1 = 0x22;
inline constexpr uint8_t kExt1 = 0x30;
inline constexpr uint8_t kExt2 = 0x31;
inline constexpr uint8_t kExt4 = 0x32;
}  // namespace sibt

// The fixed part of the header: package header, header size, string-information offset, language window and
// language-name id; the language's ASCII name and its terminator follow.
inline constexpr size_t kStringPackageFixedHeader = 46;

struct StringPackage {
  std::string language;
  uint16_t language_name = 0;
  std::u16string window;  // 16 characters
  std::map<uint16_t, std::u16string> strings;
  uint16_t last_id = 0;  // the highest id the blocks reached, skips included
};

// The whole package, from its 4-byte package header on. Fails on anything malformed: lengths past the end, a
// missing end block, unknown block types, SCSU beyond its single-byte Latin-1 form, ids past 0xFFFF.
base::Result<StringPackage> ParseStringPackage(base::Bytes package);
// UCS-2 string blocks and skips, then the end block.
std::vector<uint8_t> SerializeStringPackage(const StringPackage& package);

// For tests: a string package whose ids 1, 2, ... hold the given texts (an empty text is skipped), and a package
// list of packages with its end package.
std::vector<uint8_t> MakeStringPackage(const std::string& language, const std::vector<std::u16string>& strings);
std::vector<uint8_t> MakePackageList(const uefi::Guid& guid, const std::vector<std::vector<uint8_t>>& packages);

}  // namespace fake
