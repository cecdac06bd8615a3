#include "engine/post/sign_on.h"

#include <cstring>

namespace engine {

base::Result<SignOnRecord> ParseSignOnRecord(base::Bytes record) {
  constexpr size_t kTextsStart = 8;
  if (record.size() < kTextsStart || std::memcmp(record.data(), "$SGN$", 5) != 0) return base::kVolumeCorrupted;
  SignOnRecord parsed;
  parsed.version = record[5];
  if (parsed.version < 2) return base::kIncompatibleVersion;
  base::ByteReader in(record.subspan(kTextsStart));
  base::Result<std::string_view> first = in.TerminatedAscii();
  if (!first.ok()) return base::kVolumeCorrupted;
  parsed.version_format = *first;
  base::Result<std::string_view> second = in.TerminatedAscii();
  if (!second.ok()) return base::kVolumeCorrupted;
  parsed.second = *second;
  return parsed;
}

base::Result<base::Bytes> SignOnRecordOfSection(base::Bytes section) {
  if (section.size() < sizeof(uefi::Guid)) return base::kNotFound;
  if (std::memcmp(section.data(), &kSignOnSubtype, sizeof(uefi::Guid)) != 0) return base::kNotFound;
  return section.subspan(sizeof(uefi::Guid));
}

}  // namespace engine
