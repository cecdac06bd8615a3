/*
 * Checks the view tree and the path from a change in a view to pixels on the screen. A change
 * marks dirty areas in the display manager; a pass then repaints and flushes them, and a fake
 * frame buffer copies just the rectangles it is handed. An area that was changed but not marked
 * therefore stays stale in the copy and shows up as a wrong pixel. Nothing is drawn between
 * passes, so a test makes its changes, calls Pass() and then looks. Other tests cover the dirty
 * region, layout, hit testing, deferred handlers and the lifetime of views and their owners.
 */
#include "gui/widgets/view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/graphics/canvas.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/display_manager.h"
#include "tests/unit/gui/screenshot.h"

namespace gui {
namespace {

// The frame buffer: what the display manager sent, rectangle by rectangle.
class FrameBuffer : public ScreenSink, public PaintRequests {
 public:
  // The size has to match the screen view, since Flush writes at screen coordinates without an
  // offset.
  FrameBuffer(int32_t w, int32_t h) : pixels(Bitmap::Create(w, h).ReleaseValue()) {}
  void Flush(const Bitmap& screen, std::span<const IRect> rects) override {
    ++flushes;
    // Right and bottom are exclusive, as in r.area(): a rectangle from 0 to 10 covers ten pixels.
    // The area is summed over all flushes until a test sets it back to 0.
    for (const IRect& r : rects) {
      sent_area += r.area();
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) pixels.at(x, y) = screen.at(x, y);
    }
  }
  // Requests are counted and not acted on, which leaves the moment of drawing to the test.
  void RequestRedraw() override { ++redraws; }
  void RequestFlush() override { ++flush_requests; }
  Bitmap pixels;
  int flushes = 0, redraws = 0, flush_requests = 0;
  int64_t sent_area = 0;
};

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = View::CreateRoot();
    screen->SetWidth(200);
    screen->SetHeight(150);
    screen->SetBackgroundColor(0xFF203040);
    ASSERT_TRUE(display.SetScreenView(screen.get()));
    SetCurrentDisplay(&display);
  }
  // Runs before the members are destroyed, so views that go away afterwards do not find a display
  // that is going too.
  void TearDown() override { SetCurrentDisplay(nullptr); }
  // The order matters: the flush stage sends what the repaint stage has prepared.
  void Pass() {
    display.RunRepaintStage();
    display.RunFlushStage();
  }
  // The parent holds the reference, so the plain pointer is good until the view is removed from
  // its parent. Coordinates are relative to that parent.
  View* Box(View* parent, int32_t x, int32_t y, int32_t w, int32_t h, Color c) {
    View* v = View::Create(parent);
    v->SetBounds(x, y, w, h);
    v->SetBackgroundColor(c);
    return v;
  }
  // The display is built with references to the frame buffer and must come after it. The screen
  // view comes last and so is released first.
  FrameBuffer fb{200, 150};
  DisplayManager display{fb, fb};
  Ref<View> screen;
};

TEST(DirtyRegion, MergesOverlapsUntilTheListIsDisjoint) {
  DirtyRegion region;
  region.set_bounds({0, 0, 100, 100});
  region.Add({0, 0, 10, 10});
  region.Add({50, 0, 60, 10});
  // Three areas that do not touch. The next one joins the first and third into 0, 0, 30, 30 and
  // leaves the one at x = 50 alone, which makes two.
  region.Add({20, 20, 30, 30});
  // Meets the first; the union then meets the third.
  region.Add({5, 5, 25, 25});
  ASSERT_EQ(region.rects().size(), 2u);
  // Compares each pair once; areas that overlapped would be drawn twice.
  for (size_t i = 0; i < region.rects().size(); ++i)
    for (size_t j = i + 1; j < region.rects().size(); ++j)
      EXPECT_FALSE(region.rects()[i].Intersects(region.rects()[j]));
  region.Add({-50, -50, -1, -1});  // off the bounds
  EXPECT_EQ(region.rects().size(), 2u);
}

TEST(DirtyRegion, TooManyAreasBecomeTheWholeScreen) {
  DirtyRegion region;
  region.set_bounds({0, 0, 1000, 10});
  // Each area is 5 wide and starts 20 after the last, so none overlap and only their number can
  // make them collapse.
  for (int i = 0; i < 41; ++i) region.Add({i * 20, 0, i * 20 + 5, 5});
  ASSERT_EQ(region.rects().size(), 1u);
  // The result is the bounds and not the union, which would end at 805, 5.
  EXPECT_EQ(region.rects()[0], (IRect{0, 0, 1000, 10}));
}

TEST_F(Scene, ChildrenTakeTheParentsForegroundAndBelongToIt) {
  Ref<View> orphan = View::CreateRoot();
  EXPECT_EQ(orphan->foreground_color(), 0u);
  EXPECT_EQ(orphan->ref_count(), 1);
  // Set before the child is created, because what is checked is the colour a new child starts
  // with.
  screen->SetForegroundColor(0xFF123456);
  // A weak pointer does not keep the child alive, so it can show that the parent held the last
  // reference.
  WeakPtr<View> child = View::Create(screen.get());
  EXPECT_EQ(child->foreground_color(), 0xFF123456u);
  screen->RemoveChild(child.get());
  EXPECT_FALSE(child);  // destroyed with its last reference
}

TEST_F(Scene, AlignmentAndAutoSizeFollowTheirRules) {
  View* parent = Box(screen.get(), 0, 0, 101, 40, 0xFF000000);
  View* child = Box(parent, 0, 0, 50, 10, 0xFFFFFFFF);
  child->SetHAlign(Align::kCentre);
  // (101 - 50) / 2 is 25.5, and the fraction is dropped.
  EXPECT_EQ(child->x(), 25);
  View* holder = View::Create(screen.get());
  holder->SetAutoWidth(true);
  Box(holder, 10, 0, 30, 5, 0xFF00FF00);
  Box(holder, 50, 0, 20, 5, 0xFF00FF00);
  holder->AutoSize();
  // The width reaches the furthest right edge: 10 + 30 = 40 and 50 + 20 = 70. Widths are not added
  // up, and the gap between the children counts.
  EXPECT_EQ(holder->width(), 70);
}

TEST_F(Scene, HitTestFindsTheTopmostAcceptingView) {
  View* panel = Box(screen.get(), 10, 10, 100, 100, 0xFF000000);
  View* button = Box(panel, 10, 10, 30, 30, 0xFFFFFFFF);
  View* label = Box(button, 0, 0, 30, 30, 0xFF00FF00);  // does not accept the pointer
  button->SetAcceptsPointer(true);
  // The label covers the whole button. With true, views that do not accept the pointer are passed
  // over and the button behind it answers; with false, the topmost view does.
  EXPECT_EQ(screen->HitTest(25, 25, true), button);
  EXPECT_EQ(screen->HitTest(25, 25, false), label);
  // Nothing below accepts it: the view asked answers for itself.
  EXPECT_EQ(screen->HitTest(100, 100, true), screen.get());
  EXPECT_EQ(panel->HitTest(100, 100, true), panel);
  button->SetVisible(false);
  // A hidden view is left out together with its children, so the label is not found either.
  EXPECT_EQ(panel->HitTest(25, 25, true), panel);
}

// Changes mark the handlers whose masks share a bit with the change: a resize also asks for a repaint, which
// reaches the masks with bit 16; 17 (brought to front) reaches masks with bit 1, 18 (laid out again) bit 2.
TEST_F(Scene, ChangesMarkTheHandlersWhoseMasksShareABit) {
  class Probe : public DeferredHandler {
   public:
    explicit Probe(DeferredHandlerList& list) : DeferredHandler(list) {}
    // Empty because the list is never run here: the test only asks whether the handler was marked.
    void Invoke() override {}
  };
  struct Case {
    const char* change;
    uint64_t mask;
    bool marked;
  };
  // Example: bringing to front is 17, that is 16 + 1. With mask 1 it shares a bit, with mask 2 it
  // does not. Mask 0x12 holds bits 16 and 2, so a new height reaches it through the repaint bit
  // alone.
  const Case cases[] = {{"x", 1, true},         {"x", 2, false},       {"height", 8, true},   {"height", 16, true},
                        {"height", 0x12, true}, {"width", 1, false},   {"width", 16, true},   {"front", 1, true},
                        {"front", 2, false},    {"relayout", 2, true}, {"relayout", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.change << " mask " << c.mask);
    // Declared before the probe, which is built with a reference to it, so that the list goes
    // last.
    DeferredHandlerList list;
    View* v = Box(screen.get(), 10, 10, 20, 20, 0xFFFFFFFF);
    Box(screen.get(), 50, 50, 5, 5, 0xFF000000);  // so that v is not last already
    // Settles the changes made by building the boxes before the handler is attached, so only the
    // named change is under test.
    Pass();
    Ref<Probe> probe = Ref<Probe>::Adopt(new Probe(list));
    v->AddHandler(probe.get(), c.mask);
    const std::string change = c.change;
    if (change == "x") v->SetX(12);
    if (change == "height") v->SetHeight(25);
    if (change == "width") v->SetWidth(25);
    if (change == "front") v->BringToFront();
    if (change == "relayout") v->Relayout();
    EXPECT_EQ(probe->pending(), c.marked);
    // Detaches the probe before its list goes out of scope; the loop below then empties the screen
    // for the next row.
    v->RemoveHandler(probe.get());
    while (screen->first_child()) screen->RemoveChild(screen->first_child());
  }
}

TEST_F(Scene, HidingAViewRemovesItsPixels) {
  View* box = Box(screen.get(), 20, 20, 40, 40, 0xFFFF0000);
  Pass();
  EXPECT_EQ(fb.pixels.at(30, 30), 0xFFFF0000u);
  // The area the view covered has to be marked although the view no longer draws, or its old
  // pixels would stay.
  box->SetVisible(false);
  Pass();
  EXPECT_EQ(fb.pixels.at(30, 30), 0xFF203040u);
}

TEST_F(Scene, TranslucentViewsBlendOncePerFlush) {
  View* glass = Box(screen.get(), 10, 10, 60, 60, 0x80FFFFFF);
  Pass();
  const Pixel once = fb.pixels.at(40, 40);
  // Overlapping dirty areas in one pass must not blend the glass twice.
  display.AddDirtyRect({0, 0, 50, 50});
  display.AddDirtyRect({30, 30, 80, 80});
  glass->SetAlpha(255);
  glass->SetAlpha(255 - 0);  // no change: nothing marked
  Pass();
  EXPECT_EQ(fb.pixels.at(40, 40), once);
}

TEST_F(Scene, MovingAViewSendsOnlyWhatChanged) {
  View* box = Box(screen.get(), 0, 0, 10, 10, 0xFFFF0000);
  Pass();
  fb.sent_area = 0;
  box->SetX(100);
  Pass();
  // The old place and the new one, 10 by 10 each: 100 + 100. One rectangle around both would be
  // 110 by 10, or 1100.
  EXPECT_EQ(fb.sent_area, 200);
  EXPECT_EQ(fb.pixels.at(5, 5), 0xFF203040u);
  EXPECT_EQ(fb.pixels.at(105, 5), 0xFFFF0000u);
}

TEST_F(Scene, AnIdlePassSendsNothing) {
  Box(screen.get(), 0, 0, 10, 10, 0xFFFF0000);
  Pass();
  const int flushes = fb.flushes;
  Pass();
  EXPECT_EQ(fb.flushes, flushes);
}

// After any sequence of changes, what reached the frame buffer is what a full repaint shows.
TEST_F(Scene, IncrementalUpdatesEqualAFullRepaint) {
  // A fixed seed, so that a failing step can be repeated with the same build.
  std::mt19937 random(7);
  std::vector<View*> views;
  for (int i = 0; i < 8; ++i) {
    // The first three views lie on the screen and later ones under any earlier view, which gives
    // trees of varying depth.
    View* parent = i < 3 ? screen.get() : views[static_cast<size_t>(random() % views.size())];
    View* v = Box(parent, static_cast<int32_t>(random() % 120), static_cast<int32_t>(random() % 90),
                  20 + static_cast<int32_t>(random() % 60), 20 + static_cast<int32_t>(random() % 50),
                  0x40000000u * (1 + random() % 4) | (random() & 0xFFFFFF));
    // Rotation and clipping make the area a view touches differ from its plain bounds, the harder
    // case for marking.
    if (i == 5) v->SetRotation(30);
    if (i == 6) parent->SetClipChildren(true);
    views.push_back(v);
  }
  Pass();
  Bitmap full = Bitmap::Create(200, 150).ReleaseValue();
  for (int step = 0; step < 300; ++step) {
    View* v = views[static_cast<size_t>(random() % views.size())];
    switch (random() % 6) {
      case 0:
        // From -20 to 159, so views also hang over the left edge.
        v->SetX(static_cast<int32_t>(random() % 180) - 20);
        break;
      case 1:
        v->SetY(static_cast<int32_t>(random() % 140) - 20);
        break;
      case 2:
        v->SetWidth(5 + static_cast<int32_t>(random() % 80));
        break;
      case 3:
        v->SetVisible(!v->visible());
        break;
      case 4:
        v->SetAlpha(static_cast<uint8_t>(random()));
        break;
      case 5:
        v->BringToFront();
        break;
    }
    // Passing only at every third step lets up to three changes, perhaps to the same view, meet in
    // one pass.
    if (step % 3 == 0) {
      Pass();
      display.RenderFull(full);
      ASSERT_TRUE(fb.pixels.SamePixels(full)) << "after step " << step;
    }
  }
}

class Closer : public Element {
 public:
  void OnClick(const PointerEvent& e) override {
    // Kept in a local because the removal detaches the view. The comparison afterwards uses the
    // pointer value and does not read through it.
    View* v = view();
    v->parent()->RemoveChild(v);  // frees its own view while the click is delivered
    still_had_view = view() == v;
  }
  bool still_had_view = false;
};

TEST_F(Scene, AHandlerMayFreeItsOwnView) {
  View* button = Box(screen.get(), 0, 0, 10, 10, 0xFFFF0000);
  // This reference keeps the element alive after its view is gone, so its fields can still be read
  // below.
  Ref<Closer> closer = MakeRef<Closer>();
  button->SetOwner(closer.get());
  WeakPtr<View> watch(button);
  button->OnClick({});
  // During the click the element still has its view; once the click has returned, the view is
  // destroyed and the element's pointer is null.
  EXPECT_TRUE(closer->still_had_view);
  EXPECT_FALSE(watch);
  EXPECT_EQ(closer->view(), nullptr);
}

class Painter : public Element {
 public:
  void Paint(Canvas& canvas) override {
    // The qualifier is needed: inside this class the plain name means the method.
    gui::Paint paint;
    paint.color = 0xFFFFFFFF;
    canvas.DrawRoundRect({2, 2, static_cast<float>(view()->width() - 2), static_cast<float>(view()->height() - 2)}, 6,
                         6, paint);
  }
};

TEST_F(Scene, ComposesNestedRotatedAndTranslucentViews) {
  View* card = Box(screen.get(), 20, 20, 120, 80, 0xFF2A3F5A);
  // Colour 0 leaves no background, so what shows of this view comes from its painter.
  View* dot = Box(card, 10, 10, 40, 40, 0);
  Ref<Painter> painter = MakeRef<Painter>();
  dot->SetOwner(painter.get());
  dot->SetDrawsItself(true);
  View* tilted = Box(card, 60, 20, 40, 30, 0xFFF2B700);
  tilted->SetRotation(20);
  // The middle of the 40 by 30 view, so it turns in place.
  tilted->SetPivot(20, 15);
  // Overlaps the card from 100, 60 to 140, 100, so the blend is seen over both the card and the
  // background. The view's alpha of 200 comes on top of the 0x80 in its colour.
  View* glass = Box(screen.get(), 100, 60, 80, 60, 0x8000C0FF);
  glass->SetAlpha(200);
  Pass();
  EXPECT_SCREENSHOT(fb.pixels, "view_composition");
}

}  // namespace
}  // namespace gui
