// Hosting the firmware's mouse driver inside the GUI. The driver keeps a window on the screen (an on-screen keypad)
// and draws it through a Graphics Output interface; here it gets a substitute whose Blt lands in a widget, and a
// copy of the pointer interface that reports the pointer only while it lies strictly inside the window. The GUI's
// own pointer input reports no buttons there, so clicks inside belong to the driver and clicks elsewhere to the GUI.
// Every rectangle the driver hands over is clipped to its window, and a window larger than the screen (or, with no
// screen known, than kMaxWindowSide) counts as no window at all.
#pragma once

#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/result.h"
#include "gui/runtime/device_input.h"
#include "protocols/mouse_driver.h"
#include "protocols/pointer_device.h"
#include "uefi/graphics_output.h"

namespace gui {

class View;

// The widget that frames the driver's window.
class MouseWindowHost {
 public:
  virtual ~MouseWindowHost() = default;
  virtual View* frame_view() = 0;
  virtual bool dragging() const = 0;
  // The window's picture (width x height pixels, 0xAARRGGBB) with its frame placed around (x, y).
  virtual void ShowPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) = 0;
  virtual void HidePicture() = 0;
  // A partial draw found no picture to patch: the page should refresh its picture item.
  virtual void RefreshPage() {}
};

class MouseBridge : public PointerFilter {
 public:
  // The largest window side taken when the screen's size is not known.
  static constexpr uint32_t kMaxWindowSide = 2048;

  MouseBridge(uefi::GraphicsOutput* real_gop, protocols::PointerDevice* real_pointer);
  ~MouseBridge() override;
  MouseBridge(const MouseBridge&) = delete;
  MouseBridge& operator=(const MouseBridge&) = delete;

  // Locates the driver once and hands it the substitutes; kNotFound without a driver.
  base::Status Init(MouseWindowHost* host);
  void Show();
  // Shows the window when it is hidden and hides it when shown; the result says which.
  base::Result<bool> Toggle();
  void Hide();
  bool shown_by_toggle() const { return shown_by_toggle_; }
  void set_shown_by_page(bool v) { shown_by_page_ = v; }
  bool Owns(int32_t x, int32_t y) override;
  protocols::MouseDriver* driver() const { return driver_; }
  // The window's picture as last drawn, width x height pixels; empty until the first draw.
  std::span<const uint32_t> picture() const;

  // The substitute and patched interfaces as the driver sees them.
  uefi::GraphicsOutput* substitute_gop() { return &gop_.gop; }
  protocols::PointerDevice* patched_pointer() { return &pointer_.device; }

  // What the substitutes do, also callable directly.
  uefi::EfiStatus Blt(uefi::BltPixel* buffer, uefi::BltOperation op, uint64_t sx, uint64_t sy, uint64_t dx, uint64_t dy,
                      uint64_t width, uint64_t height, uint64_t delta);
  uefi::EfiStatus GetPosition(int32_t* x, int32_t* y, int32_t* z);
  uefi::EfiStatus GetButton(uint32_t* code);

 private:
  struct Gop {
    uefi::GraphicsOutput gop;
    MouseBridge* owner;
  };
  struct Pointer {
    protocols::PointerDevice device;
    MouseBridge* owner;
  };
  struct Window {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  Window DriverWindow() const;
  bool StrictlyInside(int32_t x, int32_t y) const;
  uefi::EfiStatus Draw(const uefi::BltPixel* buffer, uint64_t dx, uint64_t dy, uint64_t width, uint64_t height,
                       uint64_t delta);
  void CopyOut(uefi::BltPixel* buffer, uint64_t sx, uint64_t sy, uint64_t width, uint64_t height, uint64_t delta);
  void FetchPicture();

  uefi::GraphicsOutput* real_gop_;
  protocols::PointerDevice* real_pointer_;
  protocols::MouseDriver* driver_ = nullptr;
  MouseWindowHost* host_ = nullptr;
  Gop gop_{};
  Pointer pointer_{};
  uint32_t* pixels() { return reinterpret_cast<uint32_t*>(picture_.data()); }
  base::Buffer picture_;  // picture_width_ x picture_height_ pixels
  int32_t picture_width_ = 0, picture_height_ = 0;
  bool shown_by_toggle_ = false;
  bool shown_by_page_ = false;
};

}  // namespace gui
