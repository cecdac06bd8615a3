#include "engine/support/status_text.h"

#include <iterator>

namespace engine {
namespace {

constexpr uint64_t kRangeMask = 7ull << 61;
constexpr uint64_t kWarningRange = 0;
constexpr uint64_t kErrorRange = 4ull << 61;
constexpr uint64_t kInterruptRange = 5ull << 61;
constexpr uint64_t kDatabaseRange = 6ull << 61;

constexpr const char* kErrorNames[] = {
    "EFI_LOAD_ERROR",           "EFI_INVALID_PARAMETER",  "EFI_UNSUPPORTED",
    "EFI_BAD_BUFFER_SIZE",      "EFI_BUFFER_TOO_SMALL",   "EFI_NOT_READY",
    "EFI_DEVICE_ERROR",         "EFI_WRITE_PROTECTED",    "EFI_OUT_OF_RESOURCES",
    "EFI_VOLUME_CORRUPTED",     "EFI_VOLUME_FULL",        "EFI_NO_MEDIA",
    "EFI_MEDIA_CHANGED",        "EFI_NOT_FOUND",          "EFI_ACCESS_DENIED",
    "EFI_NO_RESPONSE",          "EFI_NO_MAPPING",         "EFI_TIMEOUT",
    "EFI_NOT_STARTED",          "EFI_ALREADY_STARTED",    "EFI_ABORTED",
    "EFI_ICMP_ERROR",           "EFI_TFTP_ERROR",         "EFI_PROTOCOL_ERROR",
    "EFI_INCOMPATIBLE_VERSION", "EFI_SECURITY_VIOLATION", "EFI_CRC_ERROR",
    "EFI_END_OF_MEDIA",         "EFI_UNDEFINED_29",       "EFI_UNDEFINED_30",
};
constexpr const char* kWarningNames[] = {
    "EFI_SUCCESS",
    "EFI_WARN_UNKNOWN_GLYPH",
    "EFI_WARN_DELETE_FAILURE",
    "EFI_WARN_WRITE_FAILURE",
    "EFI_WARN_BUFFER_TOO_SMALL",
};
constexpr const char* kInterruptNames[] = {"EFI_INTERRUPT_PENDING", "EFI_REQUEST_UNLOAD_IMAGE",
                                           "EFI_NOT_AVAILABLE_YET"};
constexpr const char* kDatabaseNames[] = {"EFI_DBE_EOF", "EFI_DBE_BOF"};

template <size_t N>
const char* Lookup(const char* const (&names)[N], uint64_t index) {
  return index < N ? names[index] : nullptr;
}

}  // namespace

const char* StatusToText(base::Status status) {
  const uint64_t code = status.raw() & ~kRangeMask;
  switch (status.raw() & kRangeMask) {
    case kWarningRange:
      return Lookup(kWarningNames, code);
    case kErrorRange:
      return code == 0 ? nullptr : Lookup(kErrorNames, code - 1);
    case kInterruptRange:
      return Lookup(kInterruptNames, code);
    case kDatabaseRange:
      return code == 0 ? nullptr : Lookup(kDatabaseNames, code - 1);
    default:
      return nullptr;
  }
}

}  // namespace engine
