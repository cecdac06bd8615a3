#include "gui/runtime/display_manager.h"

#include "gui/graphics/canvas.h"
#include "gui/widgets/view.h"

namespace gui {
namespace {
DisplayManager* current = nullptr;
}  // namespace

DisplayManager* CurrentDisplay() { return current; }
void SetCurrentDisplay(DisplayManager* display) { current = display; }

void DirtyRegion::Add(const IRect& rect) {
  IRect r = rect.Intersect(bounds_);
  if (r.empty()) return;
  // Merge until r meets nothing that is listed; the union may reach rectangles the first one did not.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < count_;) {
      if (rects_[i].Intersects(r)) {
        r = r.Union(rects_[i]);
        rects_[i] = rects_[--count_];
        merged = true;
      } else {
        ++i;
      }
    }
  }
  if (count_ == kMaxRects) {
    rects_[0] = bounds_;
    count_ = 1;
    return;
  }
  rects_[count_++] = r;
}

int64_t DirtyRegion::area() const {
  int64_t total = 0;
  for (size_t i = 0; i < count_; ++i) total += rects_[i].area();
  return total;
}

DisplayManager::DisplayManager(PaintRequests& requests, ScreenSink& sink) : requests_(requests), sink_(sink) {}

DisplayManager::~DisplayManager() {
  if (current == this) current = nullptr;
}

void DisplayManager::SetCursorView(View* v) { cursor_ = v; }
View* DisplayManager::cursor_view() const { return cursor_.get(); }
void DisplayManager::SetTooltipView(View* v) { tooltip_ = v; }
View* DisplayManager::tooltip_view() const { return tooltip_.get(); }
void DisplayManager::SetKeyTarget(View* v) { key_target_ = v; }
View* DisplayManager::key_target() const { return key_target_.get(); }

base::Result<void> DisplayManager::SetScreenView(View* screen) {
  if (screen == nullptr) return base::kInvalidParameter;
  screen_bitmap_ = TRY(Bitmap::Create(screen->width(), screen->height()));
  screen_bitmap_.Fill(0xFF000000);
  screen_ = screen;
  screen_rect_ = {0, 0, screen->width(), screen->height()};
  dirty_.set_bounds(screen_rect_);
  dirty_.Clear();
  AddDirtyRect(screen_rect_);
  RequestRepaintPass();
  return {};
}

void DisplayManager::AddDirtyRect(const IRect& screen_area) {
  if (!screen_) return;
  dirty_.Add(screen_area);
  if (!flush_requested_) {
    flush_requested_ = true;
    requests_.RequestFlush();
  }
}

void DisplayManager::RequestRepaint(View& view) {
  view.MarkDirty();
  RequestRepaintPass();
}

void DisplayManager::RequestRepaintPass() {
  if (!repaint_requested_) {
    repaint_requested_ = true;
    requests_.RequestRedraw();
  }
}

void DisplayManager::RunRepaintStage() {
  repaint_requested_ = false;
  if (screen_) Ref<View>(screen_)->Update();
}

void DisplayManager::RunFlushStage() {
  flush_requested_ = false;
  if (!screen_ || dirty_.empty()) return;
  Canvas canvas(screen_bitmap_);
  // Below every view lies black, so that each flush composites from the same start; a screen view with an opaque
  // surface of its own covers it anyway.
  const Bitmap* ground = screen_->surface();
  const bool covered = ground && ground->opaque() && screen_->visible() && screen_->alpha() == 255 &&
                       screen_->rotation() == 0 && screen_->rect().Contains(screen_rect_);
  for (const IRect& r : dirty_.rects()) {
    canvas.Save();
    canvas.ClipRect(Rect::From(r));
    if (!covered) canvas.Clear(0xFF000000);
    screen_->Composite(canvas);
    canvas.Restore();
  }
  sink_.Flush(screen_bitmap_, dirty_.rects());
  dirty_.Clear();
}

void DisplayManager::RenderFull(Bitmap& out) {
  if (!screen_) return;
  Canvas canvas(out);
  canvas.Clear(0xFF000000);
  screen_->Composite(canvas);
}

}  // namespace gui
