#include "net/debug_line.h"

#include "uefi/firmware.h"
#include "uefi/status_code.h"
#include "uefi/status_code_string.h"

namespace net {

DebugLine::~DebugLine() {
  auto protocol = uefi::LocateProtocol<uefi::StatusCodeProtocol>();
  if (!protocol) return;
  text_[length_] = 0;
  uefi::StatusCodeStringData data{};
  data.DataHeader.HeaderSize = sizeof(uefi::StatusCodeData);
  data.DataHeader.Size = sizeof(data) - sizeof(uefi::StatusCodeData);
  data.DataHeader.Type = uefi::kStatusCodeStringDataGuid;
  data.StringType = uefi::StatusCodeStringType::kAscii;
  data.String.Ascii = text_;
  (void)(*protocol)->ReportStatusCode(uefi::status_code::kDebugCode, uefi::kSoftwareDxeBootServiceDriver, 0, nullptr,
                                      &data.DataHeader);
}

DebugLine& DebugLine::Text(std::string_view text) {
  for (char c : text) {
    if (length_ + 1 >= kCapacity) break;
    text_[length_++] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  return *this;
}

DebugLine& DebugLine::Decimal(uint64_t value) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count != 0) Text(std::string_view(&digits[--count], 1));
  return *this;
}

DebugLine& DebugLine::Status(base::Status status) {
  constexpr char kHex[] = "0123456789ABCDEF";
  Text("0x");
  const uint64_t raw = status.raw();
  bool leading = true;
  for (int shift = 60; shift >= 0; shift -= 4) {
    const uint64_t nibble = (raw >> shift) & 0xF;
    if (leading && nibble == 0 && shift != 0) continue;
    leading = false;
    Text(std::string_view(&kHex[nibble], 1));
  }
  return *this;
}

DebugLine& DebugLine::Address(const Ipv4& address) {
  for (size_t i = 0; i < 4; ++i) {
    if (i != 0) Text(".");
    Decimal(address.bytes[i]);
  }
  return *this;
}

}  // namespace net
