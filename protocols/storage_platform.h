// StoragePlatformProtocol: how the processor's SATA link is wired on this board. The fourth word points to the
// platform record whose byte kLinkRootPort chooses the root port of the link (0xFF: no link).
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

struct StoragePlatformRecord {
  static constexpr size_t kLinkRootPort = 29;
  static constexpr uint8_t kNoLink = 0xFF;
  uint8_t bytes[32];
};

struct StoragePlatformProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("DB4A79AC-5BBB-4625-A69E-FEBF9D6D95EB");

  uint64_t revision;
  uint64_t reserved[2];
  const StoragePlatformRecord* platform;
};
static_assert(offsetof(StoragePlatformProtocol, platform) == 24);

}  // namespace protocols
