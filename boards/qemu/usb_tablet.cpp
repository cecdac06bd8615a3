#include "boards/qemu/usb_tablet.h"

#include <algorithm>

#include "boards/qemu/debug_log.h"
#include "protocols/pointer_device.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/usb_io.h"

namespace board {

base::Result<TabletReport> ParseTabletReport(base::Bytes report) {
  base::ByteReader in(report);
  TabletReport parsed;
  parsed.buttons = TRY(in.Le8());
  parsed.x = std::min<int32_t>(TRY(in.Le16()), TabletReport::kTabletRange);
  parsed.y = std::min<int32_t>(TRY(in.Le16()), TabletReport::kTabletRange);
  if (!in.empty()) parsed.wheel = static_cast<int8_t>(TRY(in.Le8()));
  return parsed;
}

PointerReading ReadPointer(const TabletReport& report, const PointerBounds& bounds, int32_t& pending_wheel) {
  PointerReading reading;
  // The axes' full range spans the screen, so the last pixel is reached at the tablet's far edge.
  const int64_t range = TabletReport::kTabletRange;
  reading.x = bounds.x + static_cast<int32_t>(report.x * static_cast<int64_t>(std::max(bounds.width - 1, 0)) / range);
  reading.y = bounds.y + static_cast<int32_t>(report.y * static_cast<int64_t>(std::max(bounds.height - 1, 0)) / range);
  if (pending_wheel > 0) {
    --pending_wheel;
    reading.code = protocols::pointer_code::kWheelUp;
  } else if (pending_wheel < 0) {
    ++pending_wheel;
    reading.code = protocols::pointer_code::kWheelDown;
  } else if (report.buttons & 1) {
    reading.code = protocols::pointer_code::kLeft;
  } else if (report.buttons & 2) {
    reading.code = protocols::pointer_code::kRight;
  } else if (report.buttons & 4) {
    reading.code = protocols::pointer_code::kThird;
  }
  return reading;
}

namespace {

constexpr uint16_t kTabletVendor = 0x0627;
constexpr uint16_t kTabletProduct = 0x0001;
constexpr uint64_t kPollMilliseconds = 8;
constexpr size_t kQueued = 32;

struct Device {
  protocols::PointerDevice protocol;
  uefi::Handle handle;
  uefi::UsbIo* usb;
  uint8_t endpoint;
  uint16_t packet_size;
  bool polling;
  // Written by the interrupt callback at the USB stack's priority level. Sync takes one report at a time, so that
  // a press and a release that arrive between two polls are both seen.
  TabletReport queue[kQueued];
  size_t queue_start;
  size_t queue_count;
  // What the protocol's reads answer until the next Sync.
  TabletReport current;
  int32_t pending_wheel;
  PointerReading reading;
  PointerBounds bounds;
  uint32_t mode;
  uint32_t polling_value;
  void (*end_of_pass)();
};

Device device = {};

Device& Of(protocols::PointerDevice* self) { return *reinterpret_cast<Device*>(self); }

uefi::EfiStatus EFIAPI OnReport(void* data, uint64_t length, void* context, uint32_t status) {
  Device& d = *static_cast<Device*>(context);
  if (status != 0 || data == nullptr) return 0;  // a failed transfer keeps the last report
  auto report = ParseTabletReport(base::Bytes(static_cast<const uint8_t*>(data), length));
  if (!report) return 0;
  if (d.queue_count == kQueued) {  // the GUI stopped polling: the oldest report goes
    d.queue_start = (d.queue_start + 1) % kQueued;
    --d.queue_count;
  }
  d.queue[(d.queue_start + d.queue_count) % kQueued] = *report;
  ++d.queue_count;
  return 0;
}

base::Status StartPolling(Device& d) {
  if (d.polling) return base::kSuccess;
  const uefi::EfiStatus status =
      d.usb->AsyncInterruptTransfer(d.usb, d.endpoint, 1, kPollMilliseconds, d.packet_size, OnReport, &d);
  if (status != 0) return uefi::ToStatus(status);
  d.polling = true;
  return base::kSuccess;
}

void StopPolling(Device& d) {
  if (!d.polling) return;
  d.usb->AsyncInterruptTransfer(d.usb, d.endpoint, 0, 0, 0, nullptr, nullptr);
  d.polling = false;
}

uefi::EfiStatus EFIAPI Sync(protocols::PointerDevice* self) {
  Device& d = Of(self);
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplNotify);
  if (d.queue_count != 0) {
    d.current = d.queue[d.queue_start];
    d.queue_start = (d.queue_start + 1) % kQueued;
    --d.queue_count;
    d.pending_wheel += d.current.wheel;
    d.current.wheel = 0;
  }
  uefi::Boot().RestoreTPL(old);
  d.reading = ReadPointer(d.current, d.bounds, d.pending_wheel);
  return 0;
}

uefi::EfiStatus EFIAPI SetBounds(protocols::PointerDevice* self, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height) {
  if (width == 0 || height == 0 || width > 0x10000 || height > 0x10000 || x > 0x10000 || y > 0x10000) {
    return base::kInvalidParameter.raw();
  }
  Of(self).bounds = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                     static_cast<int32_t>(height)};
  return 0;
}

uefi::EfiStatus EFIAPI ResumeAfterBoot(protocols::PointerDevice* self) { return StartPolling(Of(self)).raw(); }

uefi::EfiStatus EFIAPI SuspendForBoot(protocols::PointerDevice* self) {
  StopPolling(Of(self));
  return 0;
}

uefi::EfiStatus EFIAPI GetPosition(protocols::PointerDevice* self, int32_t* x, int32_t* y, int32_t* z) {
  if (x == nullptr || y == nullptr) return base::kInvalidParameter.raw();
  *x = Of(self).reading.x;
  *y = Of(self).reading.y;
  if (z != nullptr) *z = 0;
  return 0;
}

uefi::EfiStatus EFIAPI SetMode(protocols::PointerDevice* self, uint32_t mode) {
  Of(self).mode = mode;
  return StartPolling(Of(self)).raw();
}

uefi::EfiStatus EFIAPI GetButton(protocols::PointerDevice* self, uint32_t* code) {
  if (code == nullptr) return base::kInvalidParameter.raw();
  *code = Of(self).reading.code;
  return 0;
}

// The GUI lets go: buttons held now no longer count, and a wheel turn not yet read is dropped.
uefi::EfiStatus EFIAPI Release(protocols::PointerDevice* self) {
  Device& d = Of(self);
  d.pending_wheel = 0;
  d.reading.code = 0;
  return 0;
}

uefi::EfiStatus EFIAPI SetPolling(protocols::PointerDevice* self, uint32_t value) {
  Of(self).polling_value = value;
  return 0;
}

uint8_t EFIAPI IsBusy(protocols::PointerDevice* self) { return 0; }

void EFIAPI EndOfPass(protocols::PointerDevice* self, void* context) {
  if (Of(self).end_of_pass != nullptr) Of(self).end_of_pass();
}

struct Found {
  uefi::UsbIo* usb = nullptr;
  uefi::UsbEndpointDescriptor endpoint = {};
};

// The tablet's HID interface and its interrupt-in endpoint.
Found FindTablet() {
  auto handles = uefi::LocateHandles(uefi::UsbIo::kGuid);
  if (!handles) return {};
  for (uefi::Handle handle : handles->handles()) {
    auto usb = uefi::HandleProtocol<uefi::UsbIo>(handle);
    if (!usb) continue;
    uefi::UsbIo* io = *usb;
    uefi::UsbDeviceDescriptor descriptor = {};
    uefi::UsbInterfaceDescriptor interface = {};
    if (io->GetDeviceDescriptor(io, &descriptor) != 0 || io->GetInterfaceDescriptor(io, &interface) != 0) continue;
    if (descriptor.IdVendor != kTabletVendor || descriptor.IdProduct != kTabletProduct) continue;
    if (interface.InterfaceClass != uefi::kUsbClassHid) continue;
    for (uint8_t i = 0; i < interface.NumEndpoints; ++i) {
      uefi::UsbEndpointDescriptor endpoint = {};
      if (io->GetEndpointDescriptor(io, i, &endpoint) != 0) continue;
      if ((endpoint.EndpointAddress & uefi::kUsbEndpointIn) == 0) continue;
      if ((endpoint.Attributes & uefi::kUsbEndpointTypeMask) != uefi::kUsbEndpointInterrupt) continue;
      return {io, endpoint};
    }
  }
  return {};
}

}  // namespace

base::Result<void> UsbTabletDevice::Install() {
  const Found found = FindTablet();
  if (found.usb == nullptr) return base::kNotFound;
  device = {};
  device.usb = found.usb;
  device.endpoint = found.endpoint.EndpointAddress;
  device.packet_size = std::max<uint16_t>(found.endpoint.MaxPacketSize, 6);
  if (auto screen = uefi::LocateProtocol<uefi::GraphicsOutput>();
      screen && (*screen)->Mode != nullptr && (*screen)->Mode->Info != nullptr) {
    device.bounds.width = static_cast<int32_t>((*screen)->Mode->Info->HorizontalResolution);
    device.bounds.height = static_cast<int32_t>((*screen)->Mode->Info->VerticalResolution);
  }
  protocols::PointerDevice& p = device.protocol;
  p.Revision = 1;
  p.Sync = Sync;
  p.SetBounds = SetBounds;
  p.ResumeAfterBoot = ResumeAfterBoot;
  p.SuspendForBoot = SuspendForBoot;
  p.GetPosition = GetPosition;
  p.SetMode = SetMode;
  p.GetButton = GetButton;
  p.Release = Release;
  p.SetPolling = SetPolling;
  p.IsBusy = IsBusy;
  p.EndOfPass = EndOfPass;
  TRY(StartPolling(device));
  uefi::Handle handle = nullptr;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&handle, &protocols::PointerDevice::kGuid,
                                                                       uefi::InterfaceType::kNative, &device.protocol);
  if (status != 0) {
    StopPolling(device);
    return uefi::ToStatus(status);
  }
  device.handle = handle;
  LogLine("board").Text("pointer: usb tablet, endpoint ").Hex(device.endpoint);
  return {};
}

void UsbTabletDevice::SetEndOfPass(void (*hook)()) { device.end_of_pass = hook; }

void UsbTabletDevice::Uninstall() {
  if (device.handle == nullptr) return;
  StopPolling(device);
  uefi::Boot().UninstallProtocolInterface(device.handle, &protocols::PointerDevice::kGuid, &device.protocol);
  device.handle = nullptr;
}

}  // namespace board
