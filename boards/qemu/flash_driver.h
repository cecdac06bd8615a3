// What both of the board's flash drivers share: the resident one, which the launcher installs and whose Validate
// checks a capsule's signature, and the one that each capsule carries (capsule_flash_driver.cpp), whose Validate
// checks only that the capsule holds an image. Flash writes a capsule's firmware image to the flash part from its
// start, 64 KiB at a time, counting its progress counter down from 100 to 0 and calling the tool back after each
// piece; a failure leaves its reason in the error text.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "protocols/flash.h"

namespace board {

struct FlashIdentity {
  const char* model;
  const char* version_major;
  const char* version_minor;
  const char* release_date;
};

class FlashDriver {
 public:
  using Validator = base::Result<void> (*)(base::Bytes capsule);

  FlashDriver(const FlashIdentity& identity, Validator validate);
  FlashDriver(const FlashDriver&) = delete;
  FlashDriver& operator=(const FlashDriver&) = delete;

  protocols::FlashProtocol& protocol() { return protocol_; }
  base::Result<void> Validate(const void* image);
  base::Result<void> Flash(const void* image, protocols::FlashProgressCallback progress);

  // The one driver of this image, which the protocol's members reach.
  static FlashDriver* instance;

 private:
  void SetError(const char* text, uint64_t offset, base::Status status);

  protocols::FlashProtocol protocol_{};
  protocols::FlashDriverData data_{};
  Validator validate_;
  uint32_t mode_ = 0;
  uint32_t progress_ = 0;
  char error_[128] = {};
};

// The capsule as its header states it; the caller checked that so many bytes are there.
base::Bytes StatedCapsule(const void* image);

}  // namespace board
