// USB I/O: one interface of a USB device, with its descriptors and its transfers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

#pragma pack(push, 1)
struct UsbDeviceDescriptor {
  uint8_t Length;
  uint8_t DescriptorType;
  uint16_t BcdUsb;
  uint8_t DeviceClass;
  uint8_t DeviceSubClass;
  uint8_t DeviceProtocol;
  uint8_t MaxPacketSize0;
  uint16_t IdVendor;
  uint16_t IdProduct;
  uint16_t BcdDevice;
  uint8_t StrManufacturer;
  uint8_t StrProduct;
  uint8_t StrSerialNumber;
  uint8_t NumConfigurations;
};
static_assert(sizeof(UsbDeviceDescriptor) == 18);

struct UsbInterfaceDescriptor {
  uint8_t Length;
  uint8_t DescriptorType;
  uint8_t InterfaceNumber;
  uint8_t AlternateSetting;
  uint8_t NumEndpoints;
  uint8_t InterfaceClass;
  uint8_t InterfaceSubClass;
  uint8_t InterfaceProtocol;
  uint8_t Interface;
};
static_assert(sizeof(UsbInterfaceDescriptor) == 9);

struct UsbEndpointDescriptor {
  uint8_t Length;
  uint8_t DescriptorType;
  uint8_t EndpointAddress;
  uint8_t Attributes;
  uint16_t MaxPacketSize;
  uint8_t Interval;
};
static_assert(sizeof(UsbEndpointDescriptor) == 7);

struct UsbDeviceRequest {
  uint8_t RequestType;
  uint8_t Request;
  uint16_t Value;
  uint16_t Index;
  uint16_t Length;
};
static_assert(sizeof(UsbDeviceRequest) == 8);
#pragma pack(pop)

enum class UsbDataDirection : uint32_t { kDataIn, kDataOut, kNoData };

inline constexpr uint8_t kUsbClassHid = 3;
inline constexpr uint8_t kUsbEndpointIn = 0x80;
inline constexpr uint8_t kUsbEndpointTypeMask = 0x03;
inline constexpr uint8_t kUsbEndpointInterrupt = 0x03;

// Called by the host controller's driver with each report of an interrupt endpoint; status 0 is a good transfer.
using UsbInterruptCallback = EfiStatus(EFIAPI*)(void* data, uint64_t length, void* context, uint32_t status);

struct UsbIo {
  static constexpr Guid kGuid = MakeGuid("2B2F68D6-0CD2-44CF-8E8B-BBA20B1B5B75");
  using Unused = void (*)();

  EfiStatus(EFIAPI* ControlTransfer)(UsbIo* self, UsbDeviceRequest* request, UsbDataDirection direction,
                                     uint32_t timeout_ms, void* data, uint64_t length, uint32_t* status);
  Unused BulkTransfer;
  // A new transfer (is_new 1) polls the endpoint every interval milliseconds; is_new 0 ends it.
  EfiStatus(EFIAPI* AsyncInterruptTransfer)(UsbIo* self, uint8_t endpoint, uint8_t is_new, uint64_t interval_ms,
                                            uint64_t length, UsbInterruptCallback callback, void* context);
  Unused SyncInterruptTransfer;
  Unused IsochronousTransfer;
  Unused AsyncIsochronousTransfer;
  EfiStatus(EFIAPI* GetDeviceDescriptor)(UsbIo* self, UsbDeviceDescriptor* descriptor);
  Unused GetConfigDescriptor;
  EfiStatus(EFIAPI* GetInterfaceDescriptor)(UsbIo* self, UsbInterfaceDescriptor* descriptor);
  EfiStatus(EFIAPI* GetEndpointDescriptor)(UsbIo* self, uint8_t index, UsbEndpointDescriptor* descriptor);
  // The string of an index in a language, in pool memory that the caller frees.
  EfiStatus(EFIAPI* GetStringDescriptor)(UsbIo* self, uint16_t language, uint8_t index, char16_t** string);
  // The device's language ids, kept by the protocol; `size` counts bytes.
  EfiStatus(EFIAPI* GetSupportedLanguages)(UsbIo* self, uint16_t** languages, uint16_t* size);
  Unused PortReset;
};
static_assert(offsetof(UsbIo, AsyncInterruptTransfer) == 16);
static_assert(offsetof(UsbIo, GetDeviceDescriptor) == 48);
static_assert(offsetof(UsbIo, GetEndpointDescriptor) == 72);
static_assert(offsetof(UsbIo, GetStringDescriptor) == 80);
static_assert(sizeof(UsbIo) == 104);

}  // namespace uefi
