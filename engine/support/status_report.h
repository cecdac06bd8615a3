// Status codes and debug lines, both sent through the Status Code protocol. The protocol is looked up on first use
// and kept once found; ForgetStatusCodeProtocol drops it when the engine is unloaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "engine/support/format_string.h"

namespace engine {

// ReportStatusCode(type, value) with instance 0, no caller id and no data; kNotFound without the protocol.
base::Status ReportStatus(uint32_t type, uint32_t value);

void ForgetStatusCodeProtocol();

// A debug line is formatted into a buffer of this many bytes; a line that does not fit ends in kDebugOverflowMark.
inline constexpr size_t kDebugLineBytes = 2008;
inline constexpr char16_t kDebugOverflowMark[] = u"... DEBUG BUFFER OVERFLOW!!!";

// Formats the line as FormatString does and sends it as a debug code whose data is the UCS-2 text.
base::Status SendDebugLine(const char16_t* format, std::span<const uint64_t> args);

template <typename... Args>
base::Status DebugLine(const char16_t* format, const Args&... args) {
  const uint64_t slots[sizeof...(Args) + 1] = {FormatArg(args).slot()..., 0};
  return SendDebugLine(format, std::span<const uint64_t>(slots, sizeof...(Args)));
}

}  // namespace engine
