#include "engine/post/firmware_version.h"

#include "engine/core/engine.h"
#include "engine/support/format_string.h"
#include "protocols/firmware_version.h"
#include "uefi/firmware.h"

namespace engine {

namespace {

constexpr size_t kRecordSize = 14;

// Digits at record[first, first + count) as hex nibbles.
base::Result<uint32_t> Nibbles(base::Bytes record, size_t first, size_t count) {
  uint32_t value = 0;
  for (size_t i = first; i < first + count; ++i) {
    if (record[i] < '0' || record[i] > '9') return base::kVolumeCorrupted;
    value = value << 4 | static_cast<uint32_t>(record[i] - '0');
  }
  return value;
}

}  // namespace

base::Result<VersionNumbers> ParseVersionRecord(base::Bytes record) {
  if (record.size() < kRecordSize) return base::kBadBufferSize;
  VersionNumbers numbers;
  numbers.major = TRY(Nibbles(record, 0, 1));
  numbers.minor = TRY(Nibbles(record, 2, 2));
  numbers.build = TRY(Nibbles(record, 5, 4));
  numbers.year = TRY(Nibbles(record, 10, 4));
  return numbers;
}

base::Result<uint32_t> ParseYearDigits(std::string_view year) {
  if (year.size() != 4) return base::kVolumeCorrupted;
  return Nibbles(base::Bytes(reinterpret_cast<const uint8_t*>(year.data()), year.size()), 0, 4);
}

base::Result<base::Text> FormatVersionText(base::Ucs2View format, const VersionNumbers& numbers) {
  base::Text pattern = TRY(base::Text::Copy(format));
  const size_t room = format.size() + 1 + 20 / sizeof(char16_t);
  base::Text out = TRY(base::Text::WithLength(room));
  const int64_t written = FormatString(std::span<char16_t>(out.data(), room + 1), pattern.c_str(), numbers.major,
                                       numbers.minor, numbers.build, numbers.year);
  if (written < 0) return base::kInvalidParameter;
  return base::Text::Copy(base::Ucs2View(out.c_str(), static_cast<size_t>(written)));
}

base::Result<VersionNumbers> ReadFirmwareVersion() {
  protocols::FirmwareVersionProtocol* versions = TRY(uefi::LocateProtocol<protocols::FirmwareVersionProtocol>());
  const void* record = nullptr;
  uint64_t size = 0;
  TRY(base::Check(
      uefi::ToStatus(versions->GetRecord(protocols::FirmwareVersionProtocol::kVersionRecord, &record, &size))));
  if (record == nullptr) return base::kNotFound;
  return ParseVersionRecord(base::Bytes(static_cast<const uint8_t*>(record), size));
}

void FormatTitleStrings(Engine& engine) {
  const base::Result<VersionNumbers> firmware = ReadFirmwareVersion();
  HiiStrings& strings = engine.strings();
  for (size_t i = 0; i < engine.languages().count(); ++i) {
    base::Result<base::Text> language = base::Text::FromAscii(engine.languages().code(i));
    if (!language.ok()) return;
    base::Result<base::Text> format =
        strings.GetHiiString(engine.hii_handle(), Engine::kVersionString, language->c_str());
    if (!format.ok()) return;
    base::Result<base::Text> line = base::kNotFound;
    if (firmware.ok()) line = FormatVersionText(format->view(), *firmware);
    if (!line.ok()) line = FormatVersionText(format->view(), kEngineVersion);
    if (line.ok()) {
      strings.SetStringInLanguage(engine.hii_handle(), Engine::kVersionString, language->c_str(), line->c_str());
    }
    base::Result<base::Text> title = strings.GetHiiString(engine.hii_handle(), Engine::kTitleString, language->c_str());
    if (!title.ok()) return;
    // The title's one placeholder is the year; the version text's formatter fills the first of its four numbers.
    const VersionNumbers year_only = {kEngineVersion.year, 0, 0, 0};
    base::Result<base::Text> filled = FormatVersionText(title->view(), year_only);
    if (filled.ok()) {
      strings.SetStringInLanguage(engine.hii_handle(), Engine::kTitleString, language->c_str(), filled->c_str());
    }
  }
}

}  // namespace engine
