#include "engine/variables/nvar.h"

#include <cstring>

namespace engine {

using base::Bytes;
using base::Result;

namespace {
constexpr char kSignature[4] = {'N', 'V', 'A', 'R'};
}  // namespace

NvarStore::NvarStore(Bytes store, size_t first_offset)
    : store_(store), start_(first_offset < store.size() ? first_offset : store.size()), end_(store.size()) {
  // A store whose first record is unreadable and that holds no head after it is empty.
  if (!FirstRecord().has_value() && !IsValidRecord(start_)) end_ = start_;
}

std::optional<NvarStore::Header> NvarStore::ReadHeader(size_t offset) const {
  if (offset > end_ || end_ - offset < kHeaderSize) return std::nullopt;
  const uint8_t* at = store_.data() + offset;
  Header header;
  header.size = static_cast<uint16_t>(at[4] | (at[5] << 8));
  header.next = static_cast<uint32_t>(at[6] | (at[7] << 8) | (at[8] << 16));
  header.attributes = at[9];
  return header;
}

bool NvarStore::SizeIsTrusted(size_t offset, uint16_t size) const {
  return size != 0xFFFF && size > kHeaderSize && size <= end_ - offset;
}

size_t NvarStore::ExtendedHeaderSize(size_t offset, const Header& header) const {
  if ((header.attributes & nvar_attribute::kExtendedHeader) == 0) return 0;
  const uint8_t* end = store_.data() + offset + header.size;
  return static_cast<size_t>(end[-2] | (end[-1] << 8));
}

bool NvarStore::IsValidRecord(size_t offset) const {
  const std::optional<Header> header = ReadHeader(offset);
  if (!header) return false;
  if (std::memcmp(store_.data() + offset, kSignature, sizeof kSignature) != 0) return false;
  if (header->attributes == nvar_attribute::kErased) return false;
  if (!SizeIsTrusted(offset, header->size)) return false;
  if (header->next != kNoNext && (header->next < header->size || header->next >= end_ - offset)) return false;
  if ((header->attributes & nvar_attribute::kExtendedHeader) != 0) {
    const size_t extended = ExtendedHeaderSize(offset, *header);
    if (extended < 2 || extended > header->size - kHeaderSize) return false;
    const uint8_t* record = store_.data() + offset;
    const uint8_t flags = record[header->size - extended];
    if ((flags & 1) != 0 && (header->attributes & nvar_attribute::kValid) != 0) {
      uint8_t sum = static_cast<uint8_t>(header->attributes + record[4] + record[5]);
      for (size_t i = kHeaderSize; i < header->size; ++i) sum = static_cast<uint8_t>(sum + record[i]);
      if (sum != 0) return false;
    }
  }
  return true;
}

std::optional<size_t> NvarStore::FirstRecord() const {
  if (!IsValidRecord(start_)) return std::nullopt;
  const uint8_t attributes = store_[start_ + 9];
  if ((attributes & nvar_attribute::kValid) != 0 && (attributes & nvar_attribute::kDataOnly) == 0) return start_;
  return NextRecord(start_);
}

std::optional<size_t> NvarStore::NextRecord(size_t offset) const {
  for (;;) {
    const std::optional<Header> header = ReadHeader(offset);
    if (!header || !SizeIsTrusted(offset, header->size)) return std::nullopt;
    offset += header->size;  // at least 11 bytes: every step moves forward
    if (!IsValidRecord(offset)) continue;
    const uint8_t attributes = store_[offset + 9];
    if ((attributes & nvar_attribute::kValid) != 0 && (attributes & nvar_attribute::kDataOnly) == 0) return offset;
  }
}

std::optional<size_t> NvarStore::NameLength(size_t offset, const Header& header) const {
  if ((header.attributes & nvar_attribute::kDataOnly) != 0) return 0;
  const size_t guid_field = (header.attributes & nvar_attribute::kGuidInline) != 0 ? sizeof(uefi::Guid) : 1;
  const size_t name_start = kHeaderSize + guid_field;
  const size_t limit = header.size - ExtendedHeaderSize(offset, header);
  const uint8_t* record = store_.data() + offset;
  if ((header.attributes & nvar_attribute::kAsciiName) != 0) {
    for (size_t at = name_start; at < limit; ++at) {
      if (record[at] == 0) return at + 1 - name_start;
    }
  } else {
    for (size_t at = name_start; at + 2 <= limit; at += 2) {
      if (record[at] == 0 && record[at + 1] == 0) return at + 2 - name_start;
    }
  }
  return std::nullopt;
}

std::optional<size_t> NvarStore::RecordMatches(size_t offset, base::Ucs2View name, const uefi::Guid& guid) const {
  const std::optional<Header> header = ReadHeader(offset);
  if (!header || !IsValidRecord(offset) || (header->attributes & nvar_attribute::kDataOnly) != 0) return std::nullopt;
  const std::optional<size_t> name_length = NameLength(offset, *header);
  if (!name_length) return std::nullopt;

  const bool inline_guid = (header->attributes & nvar_attribute::kGuidInline) != 0;
  const bool ascii = (header->attributes & nvar_attribute::kAsciiName) != 0;
  const uint8_t* record = store_.data() + offset;
  const uint8_t* stored_name = record + kHeaderSize + (inline_guid ? sizeof(uefi::Guid) : 1);
  const size_t stored_chars = *name_length / (ascii ? 1 : 2) - 1;
  if (stored_chars != name.size()) return std::nullopt;
  for (size_t i = 0; i < stored_chars; ++i) {
    const char16_t c =
        ascii ? stored_name[i] : static_cast<char16_t>(stored_name[2 * i] | (stored_name[2 * i + 1] << 8));
    if (c != name[i]) return std::nullopt;
  }

  uefi::Guid stored_guid;
  if (inline_guid) {
    stored_guid = uefi::GuidFromBytes(record + kHeaderSize);
  } else {
    const size_t from_end = 16 * (size_t{record[kHeaderSize]} + 1);
    if (from_end > store_.size()) return std::nullopt;
    stored_guid = uefi::GuidFromBytes(store_.data() + store_.size() - from_end);
  }
  if (!(stored_guid == guid)) return std::nullopt;
  return *name_length;
}

std::optional<size_t> NvarStore::FindVariable(base::Ucs2View name, const uefi::Guid& guid) const {
  for (std::optional<size_t> head = FirstRecord(); head; head = NextRecord(*head)) {
    if (RecordMatches(*head, name, guid)) return head;
  }
  return std::nullopt;
}

Result<Bytes> NvarStore::VariableData(size_t offset) const {
  if (!IsValidRecord(offset)) return base::kNotFound;
  size_t newest = offset;
  for (;;) {
    const Header header = *ReadHeader(newest);
    if (header.next == kNoNext || !IsValidRecord(newest + header.next)) break;
    newest += header.next;  // validity makes next at least the record's size
  }
  const Header header = *ReadHeader(newest);
  const std::optional<size_t> name_length = NameLength(newest, header);
  if (!name_length) return base::kNotFound;
  size_t start = kHeaderSize;
  if ((header.attributes & nvar_attribute::kDataOnly) == 0) {
    start += ((header.attributes & nvar_attribute::kGuidInline) != 0 ? sizeof(uefi::Guid) : 1) + *name_length;
  }
  const size_t stop = header.size - ExtendedHeaderSize(newest, header);
  if (start > stop) return base::kNotFound;
  return store_.subspan(newest + start, stop - start);
}

Result<Bytes> NvarStore::Find(base::Ucs2View name, const uefi::Guid& guid) const {
  const std::optional<size_t> head = FindVariable(name, guid);
  if (!head) return base::kNotFound;
  return VariableData(*head);
}

base::Status NvarStore::GetVariable(base::Ucs2View name, const uefi::Guid& guid, uint64_t* size, void* buffer) const {
  if (size == nullptr || (buffer == nullptr && *size != 0)) return base::kInvalidParameter;
  Result<Bytes> data = Find(name, guid);
  if (!data) return base::kNotFound;
  const uint64_t given = *size;
  *size = data->size();
  if (given < data->size()) return base::kBufferTooSmall;
  if (!data->empty()) std::memcpy(buffer, data->data(), data->size());
  return base::kSuccess;
}

}  // namespace engine
