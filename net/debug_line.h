// The update client's debug lines: one status code of the debug kind per line, as ASCII text, for whoever reads
// the firmware's status codes. The client shows no message to the user; account names and passwords never go
// into a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "net/ipv4.h"

namespace net {

class DebugLine {
 public:
  DebugLine() = default;
  DebugLine(const DebugLine&) = delete;
  DebugLine& operator=(const DebugLine&) = delete;
  ~DebugLine();  // sends the line

  DebugLine& Text(std::string_view text);
  DebugLine& Decimal(uint64_t value);
  DebugLine& Status(base::Status status);
  DebugLine& Address(const Ipv4& address);

 private:
  static constexpr size_t kCapacity = 160;
  char text_[kCapacity] = {};
  size_t length_ = 0;
};

}  // namespace net
