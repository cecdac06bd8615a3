#include "engine/boot/load_option.h"

#include "uefi/device_path.h"

namespace engine {

using base::ByteReader;
using base::Bytes;
using base::Result;

namespace {

constexpr size_t kNodeHeader = 4;

// Ends at the first end-of-path node; the size walked, or nothing when the path is malformed.
std::optional<size_t> WalkDevicePath(Bytes path) {
  size_t at = 0;
  while (path.size() - at >= kNodeHeader) {
    const uint8_t type = path[at];
    const uint8_t subtype = path[at + 1];
    const size_t length = static_cast<size_t>(path[at + 2] | (path[at + 3] << 8));
    if (length < kNodeHeader || length > path.size() - at) return std::nullopt;
    at += length;
    if (type == uefi::device_path::kEnd && subtype == uefi::device_path::kEndEntire) return at;
  }
  return std::nullopt;
}

constexpr std::u16string_view Word(OptionKind kind) {
  switch (kind) {
    case OptionKind::kBoot:
      return u"Boot";
    case OptionKind::kDriver:
      return u"Driver";
    case OptionKind::kKey:
      return u"Key";
  }
  return u"";
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::optional<uint8_t> HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<uint8_t>(c - u'0');
  c = Lower(c);
  if (c >= u'a' && c <= u'f') return static_cast<uint8_t>(c - u'a' + 10);
  return std::nullopt;
}

}  // namespace

Result<void> CheckDevicePath(Bytes path) {
  if (!WalkDevicePath(path)) return base::kInvalidParameter;
  return {};
}

size_t DevicePathSize(Bytes path) { return WalkDevicePath(path).value_or(0); }

Result<LoadOption> ParseLoadOption(Bytes record) {
  ByteReader in(record);
  LoadOption option;
  option.attributes = TRY(in.Le32());
  const uint16_t path_size = TRY(in.Le16());
  option.description = TRY(in.TerminatedUcs2());
  option.path = TRY(in.Take(path_size));
  TRY(CheckDevicePath(option.path));
  option.optional_data = in.Rest();
  return option;
}

Result<KeyOption> ParseKeyOption(Bytes record) {
  ByteReader in(record);
  KeyOption option;
  option.key_data = TRY(in.Le32());
  option.boot_option_crc = TRY(in.Le32());
  option.boot_option = TRY(in.Le16());
  const uint32_t keys = option.key_data >> key_data::kKeyCountShift;
  for (uint32_t i = 0; i < keys; ++i) {
    option.scan_code |= TRY(in.Le16());
    option.unicode_char |= TRY(in.Le16());
  }
  return option;
}

uint32_t HotKeyShiftMask(uint32_t data) {
  uint32_t mask = 0x80000000;
  if ((data & key_data::kShift) != 0) mask |= 0x3;
  if ((data & key_data::kControl) != 0) mask |= 0xC;
  if ((data & key_data::kAlt) != 0) mask |= 0x30;
  if ((data & key_data::kLogo) != 0) mask |= 0xC0;
  if ((data & key_data::kMenu) != 0) mask |= 0x100;
  if ((data & key_data::kSysReq) != 0) mask |= 0x200;
  return mask;
}

std::optional<uint16_t> OptionNumber(std::u16string_view name, OptionKind kind) {
  const std::u16string_view word = Word(kind);
  constexpr size_t kDigits = 4;
  if (name.size() != word.size() + kDigits) return std::nullopt;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(name[i]) != Lower(word[i])) return std::nullopt;
  }
  uint16_t number = 0;
  for (size_t i = word.size(); i < name.size(); ++i) {
    const std::optional<uint8_t> digit = HexDigit(name[i]);
    if (!digit) return std::nullopt;
    number = static_cast<uint16_t>((number << 4) | *digit);
  }
  return number;
}

size_t OptionName(OptionKind kind, uint16_t number, std::span<char16_t, 11> out) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const std::u16string_view word = Word(kind);
  size_t at = 0;
  for (char16_t c : word) out[at++] = c;
  for (int shift = 12; shift >= 0; shift -= 4) out[at++] = kHex[(number >> shift) & 0xF];
  out[at] = 0;
  return at;
}

}  // namespace engine
