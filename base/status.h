// Status codes, with the values that UEFI gives them so that a status crosses a protocol unchanged.
#pragma once

#include <cstdint>

namespace base {

class Status {
 public:
  static constexpr uint64_t kErrorBit = 1ull << 63;

  constexpr Status() = default;
  constexpr explicit Status(uint64_t raw) : raw_(raw) {}

  static constexpr Status Error(uint64_t code) { return Status(kErrorBit | code); }
  static constexpr Status Warning(uint64_t code) { return Status(code); }

  constexpr uint64_t raw() const { return raw_; }
  constexpr bool ok() const { return raw_ == 0; }
  constexpr bool IsError() const { return (raw_ & kErrorBit) != 0; }
  constexpr bool IsWarning() const { return raw_ != 0 && !IsError(); }

  friend constexpr bool operator==(Status, Status) = default;

 private:
  uint64_t raw_ = 0;
};

// The UEFI codes, in the order UEFI numbers them.
inline constexpr Status kSuccess{};
inline constexpr Status kLoadError = Status::Error(1);
inline constexpr Status kInvalidParameter = Status::Error(2);
inline constexpr Status kUnsupported = Status::Error(3);
inline constexpr Status kBadBufferSize = Status::Error(4);
inline constexpr Status kBufferTooSmall = Status::Error(5);
inline constexpr Status kNotReady = Status::Error(6);
inline constexpr Status kDeviceError = Status::Error(7);
inline constexpr Status kWriteProtected = Status::Error(8);
inline constexpr Status kOutOfResources = Status::Error(9);
inline constexpr Status kVolumeCorrupted = Status::Error(10);
inline constexpr Status kVolumeFull = Status::Error(11);
inline constexpr Status kNoMedia = Status::Error(12);
inline constexpr Status kMediaChanged = Status::Error(13);
inline constexpr Status kNotFound = Status::Error(14);
inline constexpr Status kAccessDenied = Status::Error(15);
inline constexpr Status kNoResponse = Status::Error(16);
inline constexpr Status kNoMapping = Status::Error(17);
inline constexpr Status kTimeout = Status::Error(18);
inline constexpr Status kNotStarted = Status::Error(19);
inline constexpr Status kAlreadyStarted = Status::Error(20);
inline constexpr Status kAborted = Status::Error(21);
inline constexpr Status kIcmpError = Status::Error(22);
inline constexpr Status kTftpError = Status::Error(23);
inline constexpr Status kProtocolError = Status::Error(24);
inline constexpr Status kIncompatibleVersion = Status::Error(25);
inline constexpr Status kSecurityViolation = Status::Error(26);
inline constexpr Status kCrcError = Status::Error(27);
inline constexpr Status kEndOfMedia = Status::Error(28);
inline constexpr Status kEndOfFile = Status::Error(31);
inline constexpr Status kInvalidLanguage = Status::Error(32);
inline constexpr Status kCompromisedData = Status::Error(33);

inline constexpr Status kWarnUnknownGlyph = Status::Warning(1);
inline constexpr Status kWarnDeleteFailure = Status::Warning(2);
inline constexpr Status kWarnWriteFailure = Status::Warning(3);
inline constexpr Status kWarnBufferTooSmall = Status::Warning(4);

}  // namespace base
