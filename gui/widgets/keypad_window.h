// The frame of the firmware mouse driver's on-screen keypad: the driver's pixels inside an orange border with a top
// bar by which the user drags the window elsewhere; at the release the driver is told where its window now is.
// The keypad glue opens the window for an edit box in the input mode the box needs and hides it again.
#pragma once

#include <cstdint>

#include "gui/runtime/mouse_bridge.h"
#include "gui/widgets/widget.h"

namespace gui {

class KeypadWindow : public Widget, public MouseWindowHost {
 public:
  static constexpr Color kFrameColor = 0xfff08040;
  static KeypadWindow* Create(View* parent, MouseBridge& bridge) { return Make<KeypadWindow>(parent, bridge); }
  KeypadWindow(View* parent, MouseBridge& bridge);

  // MouseWindowHost
  View* frame_view() override { return view(); }
  bool dragging() const override { return drag_to_move; }
  void ShowPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) override;
  void HidePicture() override;

  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnLeftDown(const PointerEvent& e) override;
  void OnLeftUp(const PointerEvent& e) override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  View* GetContentView() override { return image_; }

  bool pressed() const { return pressed_; }
  int32_t bar_height() const { return bar_; }
  View* image() const { return view() ? image_ : nullptr; }

 private:
  MouseBridge& bridge_;
  View* image_ = nullptr;
  int32_t bar_ = 15;
  bool pressed_ = false;
  bool over_frame_ = false;
};

// What an edit box asks of the keypad, for the application's WidgetHost to hand on.
class Keypad {
 public:
  Keypad(MouseBridge& bridge, View* parent);
  void Open(uint32_t mode);
  void Hide();
  bool pressed() const { return window_ && window_->pressed(); }
  KeypadWindow* window() const { return window_; }

 private:
  MouseBridge& bridge_;
  KeypadWindow* window_ = nullptr;  // held by its view
  bool opened_by_edit_ = false;
};

}  // namespace gui
