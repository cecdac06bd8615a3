// The update client's file download over the HTTP connection, with progress figures for a progress box.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct HttpContext;

struct QuorDownloadProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("F43B7AC1-F230-4037-B208-095D64858CB6");

  HttpContext* Context;  // written by the caller after a successful HttpConnect
  // GET path; with unzip the archive's first entry is unpacked and checked, with copy the result is also written
  // to the USB drives. The image stays the context's; the caller must not free it.
  uefi::EfiStatus(EFIAPI* DownloadFile)(QuorDownloadProtocol* self, const char* host, const char* path, uint8_t unzip,
                                        uint8_t copy_to_usb, void** image, uint64_t* image_size);
  // 0 and 0 outside a transfer.
  uefi::EfiStatus(EFIAPI* GetProgress)(QuorDownloadProtocol* self, uint64_t* expected, uint64_t* received);
};

}  // namespace protocols
