/*
 * Frames a keypad picture in a window that can be dragged, and tells the mouse driver where the
 * picture ends up. ShowPicture sizes the window around the given pixels, and the size handlers fit
 * the image view inside it; OnLeftUp settles a drag and passes on the new position. Keypad sits on
 * top, opening and hiding the window through the bridge and noting whether an edit opened it.
 */
#include "gui/widgets/keypad_window.h"

#include <algorithm>

#include "gui/runtime/display_manager.h"
#include "gui/runtime/picture.h"
#include "gui/widgets/widget_env.h"

namespace gui {

KeypadWindow::KeypadWindow(View* parent, MouseBridge& bridge) : Widget(parent), bridge_(bridge) {
  image_ = View::Create(inner_);
  image_->SetBackgroundColor(0xffefefef);
  image_->SetFocusable(true);
  image_->SetAcceptsPointer(true);
  View* v = view();
  v->SetBackgroundColor(kFrameColor);
  v->SetFocusable(true);
  v->SetAcceptsPointer(true);
  // Starts hidden; ShowPicture makes the image view visible, not the window itself.
  v->SetVisible(false);
}

void KeypadWindow::ShowPicture(const uint32_t* pixels, int32_t w, int32_t h, int32_t x, int32_t y) {
  View* v = view();
  if (v == nullptr) return;
  // Set before the size, because OnHeightChanged subtracts it. Without padding, a 200 x 100
  // picture at (50, 60) gets a bar of 20 and a window of 204 x 122 at (48, 40), which leaves
  // exactly 200 x 100 for the image.
  if (h != 0) bar_ = h / 5;
  const int32_t vx = x - h_padding - 2, vy = y - v_padding - bar_;
  const int32_t vw = w + 2 * h_padding + 4, vh = bar_ + 2 * v_padding + 2 + h;
  if (v->x() != vx) v->SetX(vx);
  if (v->y() != vy) v->SetY(vy);
  if (v->width() != vw) v->SetWidth(vw);
  if (v->height() != vh) v->SetHeight(vh);
  base::Result<Bitmap> b = Bitmap::Create(w, h);
  if (!b || pixels == nullptr) return;
  Bitmap bitmap = std::move(b.value());
  for (int32_t j = 0; j < h; ++j) {
    // Rows are packed without gaps, w pixels each, and are copied into the window's own bitmap.
    for (int32_t i = 0; i < w; ++i) bitmap.at(i, j) = pixels[static_cast<size_t>(j) * static_cast<size_t>(w) + i];
  }
  image_->SetBackgroundImageOn(true);
  image_->SetImage(MakeRef<Picture>(std::move(bitmap)));
  image_->SetVisible(true);
}

void KeypadWindow::HidePicture() {
  if (view()) image_->SetVisible(false);
}

void KeypadWindow::OnPointerEnter(const PointerEvent& e) { over_frame_ = e.hit == view(); }
void KeypadWindow::OnPointerLeave(const PointerEvent& e) { over_frame_ = e.hit != view(); }

void KeypadWindow::OnLeftDown(const PointerEvent& e) {
  // Only the frame drags the window; a press on the keypad itself is the driver's.
  drag_to_move = over_frame_ || e.hit == view();
  StyledElement::OnLeftDown(e);
  pressed_ = true;
}

// Works in screen coordinates and converts to the parent's at the end. On a screen 1024 wide, a
// window of 204 dropped at x 900 goes back to 820.
void KeypadWindow::OnLeftUp(const PointerEvent& e) {
  View* v = view();
  if (v == nullptr) return;
  Ref<KeypadWindow> keep(this);
  StyledElement::OnLeftUp(e);
  pressed_ = false;
  int32_t x = v->abs_x(), y = v->abs_y();
  const int32_t w = v->width(), h = v->height();
  // Kept on the screen.
  if (const View* screen = Env().display ? Env().display->screen_view() : nullptr) {
    if (screen->width() != 0 && screen->height() != 0) {
      x = x < 0 ? 0 : (x + w > screen->width() ? screen->width() - w : x);
      y = y < 0 ? 0 : (y + h > screen->height() ? screen->height() - h : y);
    }
  }
  const int32_t px = v->parent() ? v->parent()->abs_x() : 0, py = v->parent() ? v->parent()->abs_y() : 0;
  v->SetX(x - px);
  v->SetY(y - py);
  // Runs before drag_to_move is cleared, since that flag tells a frame drag from a press on the
  // keypad. The driver gets the picture's corner, below the bar and inside the border, vertical
  // position first.
  if (protocols::MouseDriver* d = bridge_.driver(); d && drag_to_move) {
    d->SetPosition(d, 0, static_cast<uint32_t>(inner_->abs_y() + bar_), static_cast<uint32_t>(inner_->abs_x() + 2));
  }
  over_frame_ = false;
  drag_to_move = false;
}

void KeypadWindow::OnXChanged() {
  if (view()) image_->SetX(inner_->x() + 2);
}

void KeypadWindow::OnYChanged() {
  if (view()) image_->SetY(inner_->y() + bar_);
}

void KeypadWindow::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  image_->SetWidth(inner_->width() - 4);
  image_->SetX(2);
}

void KeypadWindow::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  image_->SetHeight(inner_->height() - bar_ - 2);
  image_->SetY(bar_);
}

// ---- The glue ----

Keypad::Keypad(MouseBridge& bridge, View* parent) : bridge_(bridge) { window_ = KeypadWindow::Create(parent, bridge); }

// Init has to succeed before the driver is used. A keypad already shown by the toggle is brought
// forward but not marked as opened by an edit; otherwise the mark is set even if the driver was
// active already.
void Keypad::Open(uint32_t mode) {
  if (window_ == nullptr || !bridge_.Init(window_).ok()) return;
  protocols::MouseDriver* d = bridge_.driver();
  d->SetInputMode(d, mode);
  if (bridge_.shown_by_toggle()) {
    window_->view()->BringToFront();
    opened_by_edit_ = false;
    return;
  }
  if (d->Active == 0) {
    bridge_.Show();
    window_->view()->BringToFront();
  }
  opened_by_edit_ = true;
  bridge_.set_shown_by_page(true);
}

// Hides the keypad whichever way it was opened.
void Keypad::Hide() {
  if (opened_by_edit_) opened_by_edit_ = false;
  bridge_.Hide();
}

}  // namespace gui
