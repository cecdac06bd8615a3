#include "boards/qemu/debug_log.h"

#include "uefi/firmware.h"
#include "uefi/hardware.h"

namespace board {
namespace {

// QEMU's debug console on this port appends every byte to the log file.
constexpr uint16_t kDebugPort = 0x402;
constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

LogLine::LogLine(std::string_view tag) {
  Text(tag);
  Text(": ");
}

LogLine::~LogLine() {
  // Raised above every notification, so that a line written from one cannot land in the middle of this one.
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::HardwareAccess& hardware = uefi::Hardware();
  for (size_t i = 0; i < length_; ++i) hardware.Out8(kDebugPort, static_cast<uint8_t>(text_[i]));
  if (truncated_) {
    for (char c : std::string_view("...")) hardware.Out8(kDebugPort, static_cast<uint8_t>(c));
  }
  hardware.Out8(kDebugPort, '\n');
  uefi::Boot().RestoreTPL(old);
}

void LogLine::Put(char c) {
  if (length_ == kCapacity) {
    truncated_ = true;
    return;
  }
  // A line is one line: control characters from outside text would start another.
  text_[length_++] = (c < 0x20 || c > 0x7E) ? '?' : c;
}

LogLine& LogLine::Text(std::string_view text) {
  for (char c : text) Put(c);
  return *this;
}

LogLine& LogLine::Text(std::u16string_view text) {
  for (char16_t c : text) Put(c < 0x80 ? static_cast<char>(c) : '?');
  return *this;
}

LogLine& LogLine::Hex(uint64_t value) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  Text("0x");
  while (count > 0) Put(digits[--count]);
  return *this;
}

LogLine& LogLine::Decimal(uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) Put(digits[--count]);
  return *this;
}

LogLine& LogLine::Guid(const uefi::Guid& guid) {
  auto hex = [this](uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) Put(kDigits[(value >> shift) & 0xF]);
  };
  hex(guid.data1, 8);
  Put('-');
  hex(guid.data2, 4);
  Put('-');
  hex(guid.data3, 4);
  Put('-');
  hex(guid.data4[0], 2);
  hex(guid.data4[1], 2);
  Put('-');
  for (int i = 2; i < 8; ++i) hex(guid.data4[i], 2);
  return *this;
}

}  // namespace board
