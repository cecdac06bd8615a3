// The frame buffer behind the Graphics Output protocol: dirty rectangles go out with Blt, and the whole screen can be
// saved and put back around dialogs that cover it.
#pragma once

#include "base/buffer.h"
#include "gui/runtime/display_manager.h"
#include "uefi/graphics_output.h"

namespace gui {

class ScreenBuffer : public ScreenSink {
 public:
  ScreenBuffer(uefi::GraphicsOutput* gop, int32_t width, int32_t height) : gop_(gop), width_(width), height_(height) {}

  void Flush(const Bitmap& screen, std::span<const IRect> rects) override;
  base::Result<void> Save();
  void Restore();
  const base::Buffer& saved() const { return saved_; }

 private:
  uefi::GraphicsOutput* gop_;
  int32_t width_, height_;
  base::Buffer saved_;
};

}  // namespace gui
