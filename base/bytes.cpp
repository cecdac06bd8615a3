#include "base/bytes.h"

namespace base {

Result<std::u16string_view> ByteReader::TerminatedUcs2() {
  const size_t start = position_;
  for (size_t at = start; at + 2 <= data_.size(); at += 2) {
    const uint16_t unit = static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
    if (unit == 0) {
      position_ = at + 2;
      // UCS-2 in outside data need not be aligned: the view is only valid where it is, so callers copy.
      return std::u16string_view(reinterpret_cast<const char16_t*>(data_.data() + start), (at - start) / 2);
    }
  }
  return kTruncated;
}

Result<std::string_view> ByteReader::TerminatedAscii() {
  const size_t start = position_;
  for (size_t at = start; at < data_.size(); ++at) {
    if (data_[at] == 0) {
      position_ = at + 1;
      return std::string_view(reinterpret_cast<const char*>(data_.data() + start), at - start);
    }
  }
  return kTruncated;
}

}  // namespace base
