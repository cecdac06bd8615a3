#include "gui/runtime/mouse_bridge.h"

#include <algorithm>
#include <cstring>

#include "gui/widgets/view.h"
#include "uefi/firmware.h"

namespace gui {
namespace {

constexpr uefi::EfiStatus kUnsupported = base::kUnsupported.raw();
constexpr uefi::EfiStatus kNotReady = base::kNotReady.raw();
constexpr uefi::EfiStatus kOutOfResources = base::kOutOfResources.raw();

template <typename Outer, typename Inner>
Outer* OwnerOf(Inner* inner) {
  // The interfaces are the first member of their wrappers.
  return reinterpret_cast<Outer*>(inner);
}

}  // namespace

MouseBridge::MouseBridge(uefi::GraphicsOutput* real_gop, protocols::PointerDevice* real_pointer)
    : real_gop_(real_gop), real_pointer_(real_pointer) {
  gop_.owner = this;
  gop_.gop.QueryMode = [](uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size,
                          uefi::GraphicsOutputModeInformation** info) EFIAPI -> uefi::EfiStatus {
    uefi::GraphicsOutput* real = OwnerOf<Gop>(self)->owner->real_gop_;
    return real ? real->QueryMode(real, mode, size, info) : kUnsupported;
  };
  gop_.gop.SetMode = [](uefi::GraphicsOutput* self, uint32_t mode) EFIAPI -> uefi::EfiStatus {
    uefi::GraphicsOutput* real = OwnerOf<Gop>(self)->owner->real_gop_;
    return real ? real->SetMode(real, mode) : kUnsupported;
  };
  gop_.gop.Blt = [](uefi::GraphicsOutput* self, uefi::BltPixel* buffer, uefi::BltOperation op, uint64_t sx, uint64_t sy,
                    uint64_t dx, uint64_t dy, uint64_t w, uint64_t h, uint64_t delta) EFIAPI -> uefi::EfiStatus {
    return OwnerOf<Gop>(self)->owner->Blt(buffer, op, sx, sy, dx, dy, w, h, delta);
  };
  gop_.gop.Mode = real_gop ? real_gop->Mode : nullptr;
  pointer_.owner = this;
  if (real_pointer) pointer_.device = *real_pointer;
  pointer_.device.GetPosition =
      [](protocols::PointerDevice* self, int32_t* x, int32_t* y, int32_t* z)
          EFIAPI -> uefi::EfiStatus { return OwnerOf<Pointer>(self)->owner->GetPosition(x, y, z); };
  pointer_.device.GetButton = [](protocols::PointerDevice* self, uint32_t* code)
                                  EFIAPI -> uefi::EfiStatus { return OwnerOf<Pointer>(self)->owner->GetButton(code); };
}

MouseBridge::~MouseBridge() {
  if (driver_) {
    driver_->SetPointer(driver_, nullptr);
    driver_->SetGraphicsOutput(driver_, nullptr, 0);
  }
}

base::Status MouseBridge::Init(MouseWindowHost* host) {
  if (driver_ == nullptr) {
    auto located = uefi::LocateProtocol<protocols::MouseDriver>();
    if (!located) return located.status();
    driver_ = located.value();
    driver_->SetPointer(driver_, &pointer_.device);
    driver_->SetGraphicsOutput(driver_, &gop_.gop, 1);
    driver_->Start(driver_);
  }
  if (host_ == nullptr) {
    if (host == nullptr || host->frame_view() == nullptr) {
      driver_->Hide(driver_);
      driver_->Stop(driver_);
      driver_->SetGraphicsOutput(driver_, nullptr, 0);
      driver_ = nullptr;
      return base::kOutOfResources;
    }
    host_ = host;
  }
  return base::kSuccess;
}

std::span<const uint32_t> MouseBridge::picture() const {
  return {reinterpret_cast<const uint32_t*>(picture_.data()), picture_.size() / 4};
}

MouseBridge::Window MouseBridge::DriverWindow() const {
  Window w;
  if (driver_ == nullptr) return w;
  uint32_t width = 0, height = 0, x = 0, y = 0;
  driver_->GetSize(driver_, &width, &height);
  driver_->GetPosition(driver_, 0, &y, &x);
  // A window larger than the screen is no window at all: its picture is never allocated.
  uint32_t max_width = kMaxWindowSide, max_height = kMaxWindowSide;
  if (real_gop_ != nullptr && real_gop_->Mode != nullptr && real_gop_->Mode->Info != nullptr) {
    max_width = real_gop_->Mode->Info->HorizontalResolution;
    max_height = real_gop_->Mode->Info->VerticalResolution;
  }
  if (width > max_width || height > max_height || x > 65535 || y > 65535) return w;
  w.x = static_cast<int32_t>(x), w.y = static_cast<int32_t>(y), w.width = static_cast<int32_t>(width),
  w.height = static_cast<int32_t>(height);
  return w;
}

bool MouseBridge::StrictlyInside(int32_t x, int32_t y) const {
  const Window w = DriverWindow();
  return w.x < x && x < w.x + w.width && w.y < y && y < w.y + w.height && !(host_ && host_->dragging());
}

bool MouseBridge::Owns(int32_t x, int32_t y) {
  if (driver_ == nullptr) return false;
  const bool inside = driver_->Active != 0 && StrictlyInside(x, y);
  driver_->SetPointer(driver_, inside ? &pointer_.device : nullptr);
  return inside;
}

void MouseBridge::FetchPicture() {
  const Window w = DriverWindow();
  if (w.width <= 0 || w.height <= 0 || host_ == nullptr) return;
  const size_t count = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
  auto allocated = base::Buffer::Allocate(count * 4);
  if (!allocated) return;  // no memory: the frame keeps what it showed
  base::Buffer pixels = std::move(allocated.value());
  uefi::BltPixel* buffer = reinterpret_cast<uefi::BltPixel*>(pixels.data());
  if (driver_->GetImage(driver_, &buffer) != 0 || buffer == nullptr) return;
  if (buffer != reinterpret_cast<uefi::BltPixel*>(pixels.data())) std::memcpy(pixels.data(), buffer, count * 4);
  picture_ = std::move(pixels);
  picture_width_ = w.width, picture_height_ = w.height;
  for (size_t i = 0; i < count; ++i) this->pixels()[i] |= 0xFF000000;
  host_->ShowPicture(this->pixels(), w.width, w.height, w.x, w.y);
}

void MouseBridge::Show() {
  if (driver_ == nullptr || host_ == nullptr || host_->frame_view() == nullptr) return;
  driver_->Show(driver_);
  host_->frame_view()->SetVisible(true);
  FetchPicture();
}

base::Result<bool> MouseBridge::Toggle() {
  TRY(Init(host_));
  if (driver_ == nullptr || host_ == nullptr) return base::kNotFound;
  if (driver_->Active == 0) {
    Show();
    host_->frame_view()->BringToFront();
    shown_by_toggle_ = true;
    return true;
  }
  driver_->Hide(driver_);
  host_->frame_view()->SendToBack();
  shown_by_toggle_ = false;
  return false;
}

void MouseBridge::Hide() {
  if (shown_by_page_ && driver_) {
    driver_->Hide(driver_);
    shown_by_page_ = false;
    if (host_ && host_->frame_view()) host_->frame_view()->SendToBack();
  }
  if (driver_) driver_->SetInputMode(driver_, protocols::mouse_input::kNone);
}

uefi::EfiStatus MouseBridge::GetPosition(int32_t* x, int32_t* y, int32_t* z) {
  if (driver_ == nullptr || real_pointer_ == nullptr || driver_->Active == 0) return kUnsupported;
  int32_t rx = 0, ry = 0, rz = 0;
  const uefi::EfiStatus status = real_pointer_->GetPosition(real_pointer_, &rx, &ry, &rz);
  if (status != 0) return status;
  const bool inside = StrictlyInside(rx, ry);
  if (x) *x = inside ? rx : 0;
  if (y) *y = inside ? ry : 0;
  if (z) *z = inside ? rz : 0;
  return inside ? 0 : kNotReady;
}

uefi::EfiStatus MouseBridge::GetButton(uint32_t* code) {
  if (driver_ == nullptr || real_pointer_ == nullptr || driver_->Active == 0) return kUnsupported;
  int32_t rx = 0, ry = 0, rz = 0;
  if (real_pointer_->GetPosition(real_pointer_, &rx, &ry, &rz) != 0 || !StrictlyInside(rx, ry)) {
    if (code) *code = 0;
    return kNotReady;
  }
  return real_pointer_->GetButton(real_pointer_, code);
}

uefi::EfiStatus MouseBridge::Blt(uefi::BltPixel* buffer, uefi::BltOperation op, uint64_t sx, uint64_t sy, uint64_t dx,
                                 uint64_t dy, uint64_t width, uint64_t height, uint64_t delta) {
  if (host_ == nullptr || host_->frame_view() == nullptr) return kOutOfResources;
  switch (op) {
    case uefi::BltOperation::kVideoToBltBuffer:
      if (buffer) CopyOut(buffer, sx, sy, width, height, delta);
      return 0;
    case uefi::BltOperation::kBufferToVideo:
      if (buffer == nullptr) {
        host_->HidePicture();
        return 0;
      }
      return Draw(buffer, dx, dy, width, height, delta);
    default:
      return 0;
  }
}

uefi::EfiStatus MouseBridge::Draw(const uefi::BltPixel* buffer, uint64_t dx, uint64_t dy, uint64_t width,
                                  uint64_t height, uint64_t delta) {
  const Window w = DriverWindow();
  if (w.width <= 0 || w.height <= 0) return 0;
  const uint64_t row_bytes = delta != 0 ? delta : width * 4;
  if (width > 8192 || height > 8192 || row_bytes < width * 4) return 0;
  if (picture_width_ != w.width || picture_height_ != w.height || picture_.empty()) {
    auto fresh = base::Buffer::Allocate(static_cast<size_t>(w.width) * static_cast<size_t>(w.height) * 4);
    if (!fresh) return kOutOfResources;
    if (!(dx == static_cast<uint64_t>(w.x) && dy == static_cast<uint64_t>(w.y) &&
          width == static_cast<uint64_t>(w.width) && height == static_cast<uint64_t>(w.height))) {
      host_->RefreshPage();
    }
    picture_ = std::move(fresh.value());
    picture_width_ = w.width, picture_height_ = w.height;
  }
  // Only the part that lies inside the window is taken.
  const int64_t left = std::max<int64_t>(static_cast<int64_t>(dx), w.x),
                top = std::max<int64_t>(static_cast<int64_t>(dy), w.y);
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(dx + width), static_cast<int64_t>(w.x) + w.width);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(dy + height), static_cast<int64_t>(w.y) + w.height);
  const uint8_t* source = reinterpret_cast<const uint8_t*>(buffer);
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* row = source + static_cast<uint64_t>(y - static_cast<int64_t>(dy)) * row_bytes +
                         static_cast<uint64_t>(left - static_cast<int64_t>(dx)) * 4;
    uint32_t* out =
        pixels() + static_cast<size_t>(y - w.y) * static_cast<size_t>(w.width) + static_cast<size_t>(left - w.x);
    for (int64_t x = left; x < right; ++x, row += 4) {
      uint32_t p;
      std::memcpy(&p, row, 4);
      *out++ = p | 0xFF000000;
    }
  }
  host_->ShowPicture(pixels(), w.width, w.height, w.x, w.y);
  return 0;
}

void MouseBridge::CopyOut(uefi::BltPixel* buffer, uint64_t sx, uint64_t sy, uint64_t width, uint64_t height,
                          uint64_t delta) {
  if (picture_.empty()) return;
  const Window w = DriverWindow();
  const uint64_t row_bytes = delta != 0 ? delta : width * 4;
  if (width > 8192 || height > 8192 || row_bytes < width * 4) return;
  uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
  for (uint64_t r = 0; r < height; ++r) {
    const int64_t y = static_cast<int64_t>(sy + r) - w.y;
    if (y < 0 || y >= picture_height_) continue;
    for (uint64_t c = 0; c < width; ++c) {
      const int64_t x = static_cast<int64_t>(sx + c) - w.x;
      if (x < 0 || x >= picture_width_) continue;
      std::memcpy(
          out + r * row_bytes + c * 4,
          picture_.data() + (static_cast<size_t>(y) * static_cast<size_t>(picture_width_) + static_cast<size_t>(x)) * 4,
          4);
    }
  }
}

}  // namespace gui
