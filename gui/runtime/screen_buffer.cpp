#include "gui/runtime/screen_buffer.h"

namespace gui {

void ScreenBuffer::Flush(const Bitmap& screen, std::span<const IRect> rects) {
  if (gop_ == nullptr) return;
  for (const IRect& rect : rects) {
    const IRect r = rect.Intersect(screen.bounds()).Intersect({0, 0, width_, height_});
    if (r.empty()) continue;
    // A failed Blt is not reported: the next change of the area sends it again.
    gop_->Blt(gop_, reinterpret_cast<uefi::BltPixel*>(const_cast<Pixel*>(screen.pixels())),
              uefi::BltOperation::kBufferToVideo, static_cast<uint64_t>(r.left), static_cast<uint64_t>(r.top),
              static_cast<uint64_t>(r.left), static_cast<uint64_t>(r.top), static_cast<uint64_t>(r.width()),
              static_cast<uint64_t>(r.height()), static_cast<uint64_t>(screen.stride()) * 4);
  }
}

base::Result<void> ScreenBuffer::Save() {
  if (gop_ == nullptr || width_ <= 0 || height_ <= 0) return base::kNotReady;
  saved_ = TRY(base::Buffer::Allocate(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4));
  const uefi::EfiStatus status =
      gop_->Blt(gop_, reinterpret_cast<uefi::BltPixel*>(saved_.data()), uefi::BltOperation::kVideoToBltBuffer, 0, 0, 0,
                0, static_cast<uint64_t>(width_), static_cast<uint64_t>(height_), 0);
  if (status != 0) {
    saved_ = base::Buffer();
    return uefi::ToStatus(status);
  }
  return {};
}

void ScreenBuffer::Restore() {
  if (gop_ == nullptr || saved_.empty()) return;
  gop_->Blt(gop_, reinterpret_cast<uefi::BltPixel*>(saved_.data()), uefi::BltOperation::kBufferToVideo, 0, 0, 0, 0,
            static_cast<uint64_t>(width_), static_cast<uint64_t>(height_), 0);
}

}  // namespace gui
