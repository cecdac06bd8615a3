// The update client's HTTP/1.1 client: one connection to port 80 of the address that DNS found, the update index
// fetched over it.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace protocols {

// One release of the update index. Entry 0 is the newest release, its version, date and path together.
struct UpdateIndexEntry {
  const char* ModuleName;  // not filled
  const char16_t* Name;    // the archive's file name
  uint64_t Version;
  uint16_t Year;  // since 2000
  uint8_t Month;
  uint8_t Day;
  const char16_t* RomPath;  // the archive's folder on the server, without the final separator
};

// What HttpInit returns; after a successful GetIdx the index is readable here, the rest is the client's.
struct HttpContext {
  uint8_t IndexCount;
  const UpdateIndexEntry* Index;  // IndexCount entries, or null before the first index
};

struct QuorHttpProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("91B026B9-6411-4E82-8426-3AB17C27FC56");

  uefi::Handle AgentHandle;
  uefi::Handle ProtocolHandle;
  HttpContext* Context;  // written by the caller after a successful HttpConnect
  uefi::EfiStatus(EFIAPI* DeviceHandle)(QuorHttpProtocol* self, uint64_t* count, uefi::Handle** handles);
  // Called without an interface: dotted-quad text to four bytes.
  uefi::EfiStatus(EFIAPI* StrToIpv4)(const char16_t* text, uint8_t* address);
  uefi::EfiStatus(EFIAPI* HttpInit)(QuorHttpProtocol* self, HttpContext** context, const uint8_t* station,
                                    const uint8_t* subnet_mask);
  uefi::EfiStatus(EFIAPI* HttpConnect)(QuorHttpProtocol* self, uefi::Handle controller,
                                       const uefi::Ip4IpConfigData* routes, HttpContext* context);
  uefi::EfiStatus(EFIAPI* GetIdx)(QuorHttpProtocol* self, HttpContext* context, const char* host, const char* path);
  void* Reserved;
  uefi::EfiStatus(EFIAPI* Disconnect)(QuorHttpProtocol* self, HttpContext* context);
  char16_t* FileName;  // 16 units: the name a download is written under on USB drives
};

}  // namespace protocols
