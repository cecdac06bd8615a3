/*
 * Turns the bytes of a UEFI string package into a StringPackage and back. Parsing checks the
 * header, then walks the blocks in order; strings carry no id of their own, so last_id is the
 * running position that strings and skips move forward. Writing walks the sorted map and fills
 * gaps with skips, so ids survive the round trip although the kinds of block may change. The
 * remaining functions build packages and package lists from plain texts.
 */
#include "tests/fake_uefi/hii_string_package.h"

#include <cstring>

#include "uefi/hii.h"

namespace fake {
namespace {
using base::ByteReader;
using base::Result;

constexpr base::Status kMalformed = base::kInvalidParameter;

// UCS-2 in a package need not be aligned, so it is read unit by unit.
Result<std::u16string> ReadUcs2(ByteReader& in) {
  std::u16string text;
  for (;;) {
    const uint16_t unit = TRY(in.Le16());
    if (unit == 0) return text;
    text.push_back(static_cast<char16_t>(unit));
  }
}

// SCSU in its initial state: single-byte mode with the dynamic window over Latin-1. Tag bytes would switch
// windows or modes, which no package of ours uses.
Result<std::u16string> ReadScsu(ByteReader& in) {
  std::u16string text;
  for (;;) {
    const uint8_t byte = TRY(in.Le8());
    if (byte == 0) return text;
    // Control bytes other than tab, line feed and carriage return are tags. They are refused,
    // since reading them as characters would garble the text after them.
    const bool tag = byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
    if (tag) return base::kUnsupported;
    text.push_back(static_cast<char16_t>(byte));
  }
}

class BlockReader {
 public:
  explicit BlockReader(StringPackage& package) : package_(package) {}

  // The position moves before the text is stored, so the first string gets id 1 from a last_id of
  // 0.
  Result<void> Add(std::u16string text) {
    TRY(Advance(1));
    package_.strings[package_.last_id] = std::move(text);
    return {};
  }
  Result<void> Advance(uint32_t count) {
    // The sum is wider than last_id, so it cannot wrap before the check: 0xFFFE + 1 passes, 0xFFFE
    // + 2 is malformed.
    if (package_.last_id + count > 0xFFFF) return kMalformed;
    package_.last_id = static_cast<uint16_t>(package_.last_id + count);
    return {};
  }

 private:
  StringPackage& package_;
};

// Only an end block finishes with success; running out of bytes first is an error, and bytes after
// the end block are not looked at.
Result<void> ReadBlocks(ByteReader in, StringPackage& package) {
  BlockReader ids(package);
  for (;;) {
    const uint8_t type = TRY(in.Le8());
    switch (type) {
      case sibt::kEnd:
        return {};
      case sibt::kStringScsuFont:
        // Font variants have one extra byte, the font id, before the text or count; it is dropped
        // and the rest read as the plain block.
        TRY(in.Skip(1));
        [[fallthrough]];
      case sibt::kStringScsu:
        TRY(ids.Add(TRY(ReadScsu(in))));
        break;
      case sibt::kStringsScsuFont:
        TRY(in.Skip(1));
        [[fallthrough]];
      case sibt::kStringsScsu: {
        const uint16_t count = TRY(in.Le16());
        for (uint16_t i = 0; i < count; ++i) TRY(ids.Add(TRY(ReadScsu(in))));
        break;
      }
      case sibt::kStringUcs2Font:
        TRY(in.Skip(1));
        [[fallthrough]];
      case sibt::kStringUcs2:
        TRY(ids.Add(TRY(ReadUcs2(in))));
        break;
      case sibt::kStringsUcs2Font:
        TRY(in.Skip(1));
        [[fallthrough]];
      case sibt::kStringsUcs2: {
        const uint16_t count = TRY(in.Le16());
        for (uint16_t i = 0; i < count; ++i) TRY(ids.Add(TRY(ReadUcs2(in))));
        break;
      }
      case sibt::kDuplicate: {
        const uint16_t original = TRY(in.Le16());
        auto found = package.strings.find(original);
        // A duplicate can only name an earlier id that has a text; one still to come or skipped
        // over is malformed.
        if (found == package.strings.end()) return kMalformed;
        TRY(ids.Add(std::u16string(found->second)));
        break;
      }
      case sibt::kSkip2:
        // Skipped ids count but get no text: from last_id 3, a skip of 4 leads to 7 and the next
        // string is 8.
        TRY(ids.Advance(TRY(in.Le16())));
        break;
      case sibt::kSkip1:
        TRY(ids.Advance(TRY(in.Le8())));
        break;
      // Extended blocks (fonts and the like) carry their own length, counted from the block type.
      case sibt::kExt1: {
        TRY(in.Skip(1));
        const uint8_t length = TRY(in.Le8());
        // The type, the second type byte and the length are 3 bytes already read, so a length of
        // 10 leaves 7 to skip and one below 3 would wrap in the subtraction. The wider forms below
        // differ only in the size of the length field.
        if (length < 3) return kMalformed;
        TRY(in.Skip(length - 3u));
        break;
      }
      case sibt::kExt2: {
        TRY(in.Skip(1));
        const uint16_t length = TRY(in.Le16());
        if (length < 4) return kMalformed;
        TRY(in.Skip(length - 4u));
        break;
      }
      case sibt::kExt4: {
        TRY(in.Skip(1));
        const uint32_t length = TRY(in.Le32());
        if (length < 6) return kMalformed;
        TRY(in.Skip(length - 6u));
        break;
      }
      default:
        return kMalformed;
    }
  }
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  PutLe16(out, static_cast<uint16_t>(value));
  PutLe16(out, static_cast<uint16_t>(value >> 16));
}
void SetLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

Result<StringPackage> ParseStringPackage(base::Bytes bytes) {
  ByteReader header_reader(bytes);
  const uint32_t length_and_type = TRY(header_reader.Le32());
  // The low 24 bits are the length, the top 8 the type. Bytes past the length are cut off below,
  // so no read strays into what follows the package.
  const uint32_t length = length_and_type & 0xFFFFFF;
  if ((length_and_type >> 24) != uefi::hii_package::kStrings || length > bytes.size()) return kMalformed;
  const base::Bytes package = bytes.first(length);
  ByteReader in(package);
  TRY(in.Skip(4));
  const uint32_t header_size = TRY(in.Le32());
  const uint32_t info_offset = TRY(in.Le32());
  // The header must hold its fixed 46 bytes and at least a terminator, and the blocks must start
  // after it and inside the package. This also keeps both subspan calls below in range.
  if (header_size < kStringPackageFixedHeader + 1 || header_size > length || info_offset < header_size ||
      info_offset >= length) {
    return kMalformed;
  }
  StringPackage parsed;
  for (int i = 0; i < 16; ++i) parsed.window.push_back(static_cast<char16_t>(TRY(in.Le16())));
  parsed.language_name = TRY(in.Le16());
  // This reader sees only the header, so a language without a terminator fails instead of running
  // on into the blocks.
  ByteReader language(package.subspan(kStringPackageFixedHeader, header_size - kStringPackageFixedHeader));
  parsed.language = std::string(TRY(language.TerminatedAscii()));
  if (parsed.language.empty()) return kMalformed;
  TRY(ReadBlocks(ByteReader(package.subspan(info_offset)), parsed));
  return parsed;
}

std::vector<uint8_t> SerializeStringPackage(const StringPackage& package) {
  std::vector<uint8_t> out;
  const uint32_t header_size = static_cast<uint32_t>(kStringPackageFixedHeader + package.language.size() + 1);
  PutLe32(out, 0);  // length and type, once the length is known
  PutLe32(out, header_size);
  PutLe32(out, header_size);
  for (int i = 0; i < 16; ++i) PutLe16(out, i < static_cast<int>(package.window.size()) ? package.window[i] : 0);
  PutLe16(out, package.language_name);
  out.insert(out.end(), package.language.begin(), package.language.end());
  out.push_back(0);

  // The id that the next block will define: with texts for 1 and 5, it stands at 2 after the first
  // and the skip is 3.
  uint32_t id = 1;
  const auto skip_to = [&](uint32_t next) {
    while (id < next) {
      const uint32_t run = std::min<uint32_t>(next - id, 0xFFFF);
      out.push_back(sibt::kSkip2);
      PutLe16(out, static_cast<uint16_t>(run));
      id += run;
    }
  };
  // Relies on the ascending order of std::map, since the position can only move forward.
  for (const auto& [string_id, text] : package.strings) {
    skip_to(string_id);
    out.push_back(sibt::kStringUcs2);
    for (char16_t c : text) PutLe16(out, c);
    PutLe16(out, 0);
    ++id;
  }
  // Keeps reserved ids at the end: with the last text at 5 and last_id 8, a skip of 3 brings a
  // parser to 8 again. The wider type keeps 0xFFFF + 1 from wrapping to 0.
  skip_to(uint32_t{package.last_id} + 1);
  out.push_back(sibt::kEnd);
  SetLe32(out, 0, static_cast<uint32_t>(out.size()) | uint32_t{uefi::hii_package::kStrings} << 24);
  return out;
}

std::vector<uint8_t> MakeStringPackage(const std::string& language, const std::vector<std::u16string>& strings) {
  StringPackage package;
  package.language = language;
  package.window.assign(16, 0);
  for (const std::u16string& text : strings) {
    ++package.last_id;
    if (!text.empty()) package.strings[package.last_id] = text;
  }
  return SerializeStringPackage(package);
}

std::vector<uint8_t> MakePackageList(const uefi::Guid& guid, const std::vector<std::vector<uint8_t>>& packages) {
  std::vector<uint8_t> out(sizeof(uefi::HiiPackageListHeader));
  for (const auto& package : packages) out.insert(out.end(), package.begin(), package.end());
  // The end package is only its 4-byte header. The list length is taken after it and counts
  // everything: one package of 50 bytes gives 20 + 50 + 4 = 74.
  PutLe32(out, 4 | uint32_t{uefi::hii_package::kEnd} << 24);
  uefi::HiiPackageListHeader header{guid, static_cast<uint32_t>(out.size())};
  std::memcpy(out.data(), &header, sizeof header);
  return out;
}

}  // namespace fake
