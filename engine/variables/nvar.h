// Reader of NVAR stores: the format of the "StdDefaults" and "MfgDefaults" variables, which hold whole default
// variable stores. A store is outside data (anyone who can write NVRAM can write it), so the reader never trusts a
// size or offset it has not checked against the store, and every walk moves forward.
//
// Layout: records from the start; a GUID table grows down from the end (index n is the 16 bytes that start
// 16 x (n + 1) bytes before the end). A record is "NVAR", u16 size, u24 offset to its next version, u8 attributes,
// then the GUID (inline or an index), the name (ASCII or UCS-2) and the data; data-only records, later versions of a
// variable's data, carry neither GUID nor name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "base/ucs2.h"
#include "uefi/guid.h"

namespace engine {

namespace nvar_attribute {
inline constexpr uint8_t kValid = 0x80;
inline constexpr uint8_t kDataOnly = 0x08;
inline constexpr uint8_t kGuidInline = 0x04;
inline constexpr uint8_t kAsciiName = 0x02;
inline constexpr uint8_t kExtendedHeader = 0x10;
inline constexpr uint8_t kErased = 0xFF;
}  // namespace nvar_attribute

inline constexpr uefi::Guid kDefaultsStoreGuid = uefi::MakeGuid("4599D26F-1A11-49B8-B91F-858745CFF824");

class NvarStore {
 public:
  static constexpr size_t kHeaderSize = 10;
  static constexpr uint32_t kNoNext = 0xFFFFFF;

  // A store held in memory; the first record is `first_offset` bytes in.
  explicit NvarStore(base::Bytes store, size_t first_offset = 0);

  bool empty() const { return start_ >= end_; }

  bool IsValidRecord(size_t offset) const;
  // The first head (a valid, live record that is not data-only), from the store's first record on.
  std::optional<size_t> FirstRecord() const;
  // The next head after the record at `offset`.
  std::optional<size_t> NextRecord(size_t offset) const;
  // Whether the head at `offset` names the variable; gives the name's length in bytes, NUL included.
  std::optional<size_t> RecordMatches(size_t offset, base::Ucs2View name, const uefi::Guid& guid) const;
  std::optional<size_t> FindVariable(base::Ucs2View name, const uefi::Guid& guid) const;
  // The newest data of the variable whose head is at `offset`: the last valid record of its chain.
  base::Result<base::Bytes> VariableData(size_t offset) const;

  // GetVariable's contract: kBufferTooSmall with the size when `*size` is short, else the data copied.
  base::Status GetVariable(base::Ucs2View name, const uefi::Guid& guid, uint64_t* size, void* buffer) const;
  // The data of a variable, as a view into the store.
  base::Result<base::Bytes> Find(base::Ucs2View name, const uefi::Guid& guid) const;

 private:
  struct Header {
    uint16_t size;
    uint32_t next;
    uint8_t attributes;
  };
  std::optional<Header> ReadHeader(size_t offset) const;
  bool SizeIsTrusted(size_t offset, uint16_t size) const;
  std::optional<size_t> NameLength(size_t offset, const Header& header) const;  // bytes, NUL included
  size_t ExtendedHeaderSize(size_t offset, const Header& header) const;

  base::Bytes store_;
  size_t start_ = 0;  // the first record
  size_t end_ = 0;
};

}  // namespace engine
