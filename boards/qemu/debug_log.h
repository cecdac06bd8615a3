// The board's debug log: one line at a time on the debug port that QEMU writes to the state folder's debug.log.
// Lines start with a tag saying who speaks: "board", "debug" (the driver's debug lines), "signal" or "status".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uefi/guid.h"

namespace board {

// Builds one line and writes it whole when it goes, so that lines from a status code handler running at a higher
// priority level never cut into another. A line longer than its buffer ends in "...".
class LogLine {
 public:
  explicit LogLine(std::string_view tag);
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine();

  LogLine& Text(std::string_view text);
  LogLine& Text(std::u16string_view text);  // non-ASCII characters show as '?'
  LogLine& Hex(uint64_t value);
  LogLine& Decimal(uint64_t value);
  LogLine& Guid(const uefi::Guid& guid);

 private:
  void Put(char c);

  static constexpr size_t kCapacity = 240;
  char text_[kCapacity];
  size_t length_ = 0;
  bool truncated_ = false;
};

}  // namespace board
