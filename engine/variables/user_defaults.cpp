#include "engine/variables/user_defaults.h"

#include <cstring>

namespace engine {

base::Result<UserDefault> ReadUserDefault(base::ByteReader& in, char16_t (&name)[kUserDefaultsNameBytes / 2]) {
  UserDefault record;
  record.index = TRY(in.Le32());
  const uint16_t size = TRY(in.Le16());
  const base::Bytes guid = TRY(in.Take(sizeof(uefi::Guid)));
  std::memcpy(&record.guid, guid.data(), sizeof(uefi::Guid));
  const base::Bytes field = TRY(in.Take(kUserDefaultsNameBytes));
  std::memcpy(name, field.data(), kUserDefaultsNameBytes);
  size_t length = 0;
  while (length < std::size(name) && name[length] != 0) ++length;
  if (length == std::size(name)) return base::kVolumeCorrupted;
  record.name = base::Ucs2View(name, length);
  record.data = TRY(in.Take(size));
  return record;
}

base::Status AppendUserDefault(base::Buffer& list, uint32_t index, const uefi::Guid& guid, base::Ucs2View name,
                               base::Bytes data) {
  if (name.size() >= kUserDefaultsNameBytes / 2 || data.size() > UINT16_MAX) return base::kInvalidParameter;
  const size_t start = list.empty() ? 4 : list.size();
  TRY(list.Resize(start + kUserDefaultsHeaderSize + data.size()));
  uint8_t* at = list.data() + start;
  const auto size = static_cast<uint16_t>(data.size());
  std::memcpy(at, &index, 4);
  std::memcpy(at + 4, &size, 2);
  std::memcpy(at + 6, &guid, sizeof(uefi::Guid));
  if (!name.empty()) std::memcpy(at + 22, name.data(), name.size() * sizeof(char16_t));
  if (!data.empty()) std::memcpy(at + kUserDefaultsHeaderSize, data.data(), data.size());
  uint32_t count;
  std::memcpy(&count, list.data(), 4);
  ++count;
  std::memcpy(list.data(), &count, 4);
  return base::kSuccess;
}

}  // namespace engine
