#include "boards/qemu/nvram_defaults.h"

#include <cstring>

#include "base/buffer.h"
#include "base/scope.h"
#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"

namespace board {
namespace {

constexpr char kMagic[4] = {'Q', 'N', 'V', 'D'};
constexpr uint32_t kKnownAttributes = uefi::kVariableNonVolatile | uefi::kVariableBootService | uefi::kVariableRuntime;

base::Result<void> ParseRecord(base::ByteReader& in, NvramDefault& record) {
  const uint8_t policy = TRY(in.Le8());
  const uint8_t reserved = TRY(in.Le8());
  const uint16_t name_size = TRY(in.Le16());
  record.attributes = TRY(in.Le32());
  const base::Bytes vendor = TRY(in.Take(sizeof(uefi::Guid)));
  const uint32_t data_size = TRY(in.Le32());
  const base::Bytes name = TRY(in.Take(name_size));
  record.data = TRY(in.Take(data_size));

  if (policy > static_cast<uint8_t>(DefaultPolicy::kMatchTheBuild) || reserved != 0) return base::kVolumeCorrupted;
  if ((record.attributes & ~kKnownAttributes) != 0 || (record.attributes & uefi::kVariableBootService) == 0) {
    return base::kVolumeCorrupted;
  }
  const size_t characters = name_size / sizeof(char16_t);
  if (name_size % sizeof(char16_t) != 0 || characters < 2 || characters > NvramDefault::kLongestName) {
    return base::kVolumeCorrupted;
  }
  std::memcpy(record.name, name.data(), name.size());
  for (size_t i = 0; i + 1 < characters; ++i) {
    if (record.name[i] == u'\0') return base::kVolumeCorrupted;
  }
  if (record.name[characters - 1] != u'\0') return base::kVolumeCorrupted;
  record.policy = static_cast<DefaultPolicy>(policy);
  std::memcpy(&record.vendor, vendor.data(), sizeof record.vendor);
  return {};
}

enum class Stored { kMissing, kSame, kDifferent };

// What NVRAM holds against the record. The stored value may be a secret: it is wiped before it goes.
base::Result<Stored> Compare(const NvramDefault& record) {
  base::Buffer stored = TRY(base::Buffer::Allocate(record.data.size() + 1));
  base::ScopeExit wipe([&stored] { stored.Wipe(); });
  uint64_t size = stored.size();
  uint32_t attributes = 0;
  const uefi::EfiStatus status =
      uefi::Runtime().GetVariable(record.name, &record.vendor, &attributes, &size, stored.data());
  if (status == base::kNotFound.raw()) return Stored::kMissing;
  if (status == base::kBufferTooSmall.raw()) return Stored::kDifferent;
  if (status != 0) return uefi::ToStatus(status);
  const bool same = attributes == record.attributes && size == record.data.size() &&
                    (size == 0 || std::memcmp(stored.data(), record.data.data(), size) == 0);
  return same ? Stored::kSame : Stored::kDifferent;
}

base::Result<void> Write(const NvramDefault& record, Stored stored) {
  // A variable keeps its attributes until it is deleted, so one stored with others goes first.
  if (stored == Stored::kDifferent) {
    const uefi::EfiStatus deleted = uefi::Runtime().SetVariable(record.name, &record.vendor, 0, 0, nullptr);
    if (deleted != 0 && deleted != base::kNotFound.raw()) return uefi::ToStatus(deleted);
  }
  const uefi::EfiStatus status = uefi::Runtime().SetVariable(
      record.name, &record.vendor, record.attributes, record.data.size(), const_cast<uint8_t*>(record.data.data()));
  if (status != 0) return uefi::ToStatus(status);
  return {};
}

}  // namespace

base::Result<void> ParseNvramDefaults(base::Bytes image, NvramDefaults& out) {
  out.count = 0;
  base::ByteReader in(image);
  const base::Bytes magic = TRY(in.Take(sizeof kMagic));
  if (std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return base::kVolumeCorrupted;
  const uint32_t count = TRY(in.Le32());
  if (count > NvramDefaults::kMostRecords) return base::kVolumeCorrupted;
  for (uint32_t i = 0; i < count; ++i) {
    auto parsed = ParseRecord(in, out.records[i]);
    if (!parsed) {
      out.count = 0;
      return base::kVolumeCorrupted;
    }
  }
  if (!in.empty()) return base::kVolumeCorrupted;
  out.count = count;
  return {};
}

AppliedDefaults ApplyNvramDefaults(const NvramDefaults& defaults) {
  AppliedDefaults applied;
  for (size_t i = 0; i < defaults.count; ++i) {
    const NvramDefault& record = defaults.records[i];
    auto stored = Compare(record);
    base::Result<void> written;
    if (stored &&
        (*stored == Stored::kSame || (*stored == Stored::kDifferent && record.policy == DefaultPolicy::kKeepStored))) {
      continue;
    }
    if (stored) written = Write(record, *stored);
    LogLine line("board");
    if (!stored || !written) {
      ++applied.failed;
      line.Text("nvram default ").Text(std::u16string_view(record.name)).Text(": failed ");
      line.Hex((stored ? written.status() : stored.status()).raw());
      continue;
    }
    ++applied.written;
    line.Text(*stored == Stored::kMissing ? "seeded " : "replaced ")
        .Text(std::u16string_view(record.name))
        .Text(" ")
        .Guid(record.vendor)
        .Text(" attributes ")
        .Hex(record.attributes)
        .Text(", ")
        .Decimal(record.data.size())
        .Text(" bytes");
  }
  return applied;
}

}  // namespace board
