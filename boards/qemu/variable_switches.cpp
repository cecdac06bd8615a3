#include "boards/qemu/variable_switches.h"

#include "base/bytes.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr uint32_t kAttributes = 0x7;
constexpr size_t kLargestOption = 1024;
constexpr uint16_t kMostKeys = 64;

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

base::Result<uint32_t> ParseHex(std::u16string_view text, size_t most_digits) {
  if (text.empty() || text.size() > most_digits) return base::kInvalidParameter;
  uint32_t value = 0;
  for (char16_t c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return base::kInvalidParameter;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

void KeyName(uint16_t number, char16_t (&name)[8]) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  name[0] = u'K';
  name[1] = u'e';
  name[2] = u'y';
  for (size_t i = 0; i < 4; ++i) name[3 + i] = kHex[(number >> (12 - 4 * i)) & 0xF];
  name[7] = 0;
}

void WriteHotKey(const HotKeySetting& key) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  char16_t option_name[9] = u"Boot";
  for (size_t i = 0; i < 4; ++i) option_name[4 + i] = kHex[(key.boot_option >> (12 - 4 * i)) & 0xF];
  option_name[8] = 0;
  static uint8_t option[kLargestOption];
  uint64_t size = sizeof option;
  if (uefi::Runtime().GetVariable(option_name, &uefi::kGlobalVariableGuid, nullptr, &size, option) != 0) {
    LogLine("board").Text("hotkey: no option ").Text(std::u16string_view(option_name));
    return;
  }
  uint32_t crc = 0;
  uefi::Boot().CalculateCrc32(option, size, &crc);
  uint8_t record[14];
  base::ByteWriter out(record);
  (void)out.Le32(key.key_data);
  (void)out.Le32(crc);
  (void)out.Le16(key.boot_option);
  (void)out.Le16(key.scan_code);
  (void)out.Le16(key.unicode_char);
  for (uint16_t number = 0; number < kMostKeys; ++number) {
    char16_t name[8];
    KeyName(number, name);
    uint64_t probe = 0;
    if (uefi::ToStatus(uefi::Runtime().GetVariable(name, &uefi::kGlobalVariableGuid, nullptr, &probe, nullptr)) ==
        base::kBufferTooSmall) {
      continue;
    }
    const uefi::EfiStatus written =
        uefi::Runtime().SetVariable(name, &uefi::kGlobalVariableGuid, kAttributes, sizeof record, record);
    LogLine("board").Text("hotkey ").Text(std::u16string_view(name)).Text(written == 0 ? " written" : " refused");
    return;
  }
}

}  // namespace

base::Result<VariableSetting> NextVariableSetting(std::u16string_view& rest) {
  const size_t comma = rest.find(u',');
  const std::u16string_view item = rest.substr(0, comma);
  rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
  const size_t colon = item.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return base::kInvalidParameter;
  VariableSetting setting{};
  const std::u16string_view name = item.substr(0, colon);
  const std::u16string_view hex = item.substr(colon + 1);
  if (name.size() >= std::size(setting.name) || hex.size() % 2 != 0 || hex.size() / 2 > sizeof setting.data) {
    return base::kInvalidParameter;
  }
  for (size_t i = 0; i < name.size(); ++i) setting.name[i] = name[i];
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return base::kInvalidParameter;
    setting.data[i] = static_cast<uint8_t>(high << 4 | low);
  }
  setting.size = hex.size() / 2;
  return setting;
}

base::Result<HotKeySetting> ParseHotKeySetting(std::u16string_view value) {
  const size_t first = value.find(u':');
  if (first == std::u16string_view::npos) return base::kInvalidParameter;
  const size_t second = value.find(u':', first + 1);
  if (second == std::u16string_view::npos) return base::kInvalidParameter;
  HotKeySetting key{};
  key.boot_option = static_cast<uint16_t>(TRY(ParseHex(value.substr(0, first), 4)));
  std::u16string_view modifiers = value.substr(first + 1, second - first - 1);
  constexpr uint32_t kOneKey = 1U << 30;
  key.key_data = kOneKey;
  if (modifiers != u"none") {
    while (!modifiers.empty()) {
      const size_t plus = modifiers.find(u'+');
      const std::u16string_view word = modifiers.substr(0, plus);
      modifiers = plus == std::u16string_view::npos ? std::u16string_view() : modifiers.substr(plus + 1);
      if (word == u"shift") {
        key.key_data |= 0x100;
      } else if (word == u"ctrl") {
        key.key_data |= 0x200;
      } else if (word == u"alt") {
        key.key_data |= 0x400;
      } else {
        return base::kInvalidParameter;
      }
    }
  }
  const std::u16string_view code = value.substr(second + 1);
  if (code.size() < 2 || (code[0] != u's' && code[0] != u'c')) return base::kInvalidParameter;
  const uint32_t number = TRY(ParseHex(code.substr(1), 4));
  if (code[0] == u's') {
    key.scan_code = static_cast<uint16_t>(number);
  } else {
    key.unicode_char = static_cast<char16_t>(number);
  }
  return key;
}

void ApplyVariableSwitches() {
  if (std::optional<std::u16string_view> vars = Switches::Find(u"vars")) {
    std::u16string_view rest = *vars;
    while (!rest.empty()) {
      base::Result<VariableSetting> setting = NextVariableSetting(rest);
      if (!setting.ok()) {
        LogLine("board").Text("vars: a malformed item");
        continue;
      }
      const uefi::EfiStatus written =
          uefi::Runtime().SetVariable(setting->name, &uefi::kGlobalVariableGuid, setting->size == 0 ? 0 : kAttributes,
                                      setting->size, setting->data);
      LogLine("board")
          .Text("vars: ")
          .Text(std::u16string_view(setting->name))
          .Text(written == 0 ? " written, " : " refused, ")
          .Decimal(setting->size)
          .Text(" bytes");
    }
  }
  if (std::optional<std::u16string_view> hotkey = Switches::Find(u"hotkey")) {
    base::Result<HotKeySetting> key = ParseHotKeySetting(*hotkey);
    if (key.ok()) {
      WriteHotKey(*key);
    } else {
      LogLine("board").Text("hotkey: malformed");
    }
  }
}

}  // namespace board
