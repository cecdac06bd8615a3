// Painting in two stages. The repaint stage lets every dirty view paint its own surface; the flush stage composites
// the tree onto the screen bitmap inside the dirty rectangles and sends exactly those rectangles to the frame buffer.
// The dirty rectangles never overlap, so every pixel is composited once per flush: a translucent view is never
// blended over itself.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/geometry.h"
#include "gui/runtime/ref.h"

namespace gui {

class View;

// Where the screen bitmap goes: the Graphics Output protocol on the board, a bitmap in tests.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  virtual void Flush(const Bitmap& screen, std::span<const IRect> rects) = 0;
};

// The requests that the display manager makes of the loop: one repaint pass and one flush pass, however many views
// asked.
class PaintRequests {
 public:
  virtual ~PaintRequests() = default;
  virtual void RequestRedraw() = 0;
  virtual void RequestFlush() = 0;
};

class DirtyRegion {
 public:
  static constexpr size_t kMaxRects = 40;

  // Adds r (clipped to the bounds). Rectangles that meet it are merged with it until it meets none, so the list
  // stays disjoint; past kMaxRects the region becomes the whole of the bounds.
  void Add(const IRect& r);
  void Clear() { count_ = 0; }
  void set_bounds(const IRect& bounds) { bounds_ = bounds; }
  std::span<const IRect> rects() const { return {rects_, count_}; }
  bool empty() const { return count_ == 0; }
  int64_t area() const;

 private:
  IRect bounds_;
  IRect rects_[kMaxRects];
  size_t count_ = 0;
};

class DisplayManager {
 public:
  DisplayManager(PaintRequests& requests, ScreenSink& sink);
  ~DisplayManager();

  // The screen bitmap takes the screen view's size.
  base::Result<void> SetScreenView(View* screen);
  View* screen_view() const { return screen_.get(); }
  void SetCursorView(View* v);
  View* cursor_view() const;
  void SetTooltipView(View* v);
  View* tooltip_view() const;
  void SetKeyTarget(View* v);
  View* key_target() const;

  IRect screen_rect() const { return screen_rect_; }
  Bitmap& screen_bitmap() { return screen_bitmap_; }
  const DirtyRegion& dirty() const { return dirty_; }

  void AddDirtyRect(const IRect& screen_area);
  void RequestRepaint(View& view);
  // Asks for a repaint pass without marking a view, for views already marked.
  void RequestRepaintPass();

  void RunRepaintStage();
  void RunFlushStage();
  // Composites the whole screen afresh into a bitmap of the screen's size, without touching the dirty list.
  void RenderFull(Bitmap& out);

 private:
  PaintRequests& requests_;
  ScreenSink& sink_;
  Ref<View> screen_;
  WeakPtr<View> cursor_, tooltip_, key_target_;
  Bitmap screen_bitmap_;
  IRect screen_rect_;
  DirtyRegion dirty_;
  bool repaint_requested_ = false;
  bool flush_requested_ = false;
};

// The display manager of the running GUI, or null; views report their changes to it.
DisplayManager* CurrentDisplay();
void SetCurrentDisplay(DisplayManager* display);

}  // namespace gui
