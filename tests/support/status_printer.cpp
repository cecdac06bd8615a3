#include "tests/support/status_printer.h"

#include <cstdint>

namespace base {

void PrintTo(Status status, std::ostream* out) {
  static constexpr const char* kErrors[] = {
      nullptr,
      "LOAD_ERROR",
      "INVALID_PARAMETER",
      "UNSUPPORTED",
      "BAD_BUFFER_SIZE",
      "BUFFER_TOO_SMALL",
      "NOT_READY",
      "DEVICE_ERROR",
      "WRITE_PROTECTED",
      "OUT_OF_RESOURCES",
      "VOLUME_CORRUPTED",
      "VOLUME_FULL",
      "NO_MEDIA",
      "MEDIA_CHANGED",
      "NOT_FOUND",
      "ACCESS_DENIED",
      "NO_RESPONSE",
      "NO_MAPPING",
      "TIMEOUT",
      "NOT_STARTED",
      "ALREADY_STARTED",
      "ABORTED",
      "ICMP_ERROR",
      "TFTP_ERROR",
      "PROTOCOL_ERROR",
      "INCOMPATIBLE_VERSION",
      "SECURITY_VIOLATION",
      "CRC_ERROR",
      "END_OF_MEDIA",
      nullptr,
      nullptr,
      "END_OF_FILE",
      "INVALID_LANGUAGE",
      "COMPROMISED_DATA",
  };
  static constexpr const char* kWarnings[] = {
      "SUCCESS", "WARN_UNKNOWN_GLYPH", "WARN_DELETE_FAILURE", "WARN_WRITE_FAILURE", "WARN_BUFFER_TOO_SMALL",
  };
  const uint64_t code = status.raw() & ~Status::kErrorBit;
  const char* name = nullptr;
  if (status.IsError() && code < std::size(kErrors)) name = kErrors[code];
  if (!status.IsError() && code < std::size(kWarnings)) name = kWarnings[code];
  if (name != nullptr) {
    *out << "EFI_" << name;
  } else {
    *out << "status 0x" << std::hex << status.raw() << std::dec;
  }
}

}  // namespace base
