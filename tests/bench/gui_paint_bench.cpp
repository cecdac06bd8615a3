// Paint costs of a settings page, in units of one copy of a 1024 x 768 bitmap measured in the same run, so that
// the figures carry over to the emulated machine, where a copy of the screen is what a Blt of it costs. Times are
// the thread's processor time, so that a busy machine taking the processor away does not count.
//   page_repaint      repainting and flushing a page of 15 text rows over a background picture
//   focus_repaint     from a Down key to the finished flush
//   focus_blit_share  the share of the screen that the Down key sends
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/graphics/canvas.h"
#include "gui/runtime/application.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/display_manager.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/font_table.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/view.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint8_t kDown = 4;

// The frame buffer: a copy of each flushed rectangle, as a Blt does.
class FrameBuffer : public gui::ScreenSink, public gui::PaintRequests {
 public:
  FrameBuffer() : pixels(gui::Bitmap::Create(kWidth, kHeight).ReleaseValue()) {}
  void Flush(const gui::Bitmap& screen, std::span<const gui::IRect> rects) override {
    for (const gui::IRect& r : rects) {
      sent += r.area();
      for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(pixels.row(y) + r.left, screen.row(y) + r.left, static_cast<size_t>(r.width()) * 4);
    }
  }
  void RequestRedraw() override {}
  void RequestFlush() override {}
  gui::Bitmap pixels;
  int64_t sent = 0;
};

// A settings row: a panel that shows the focus by its colour.
class Row : public gui::Element {
 public:
  explicit Row(gui::FocusList& focus) : focus_(focus) {}
  bool OnKey(uint8_t action) override {
    if (action != kDown) return false;
    if (gui::View* next = focus_.Navigate(gui::FocusList::Move::kPreviousEnabled)) focus_.SetFocus(next);
    return true;
  }
  void OnFocusIn() override { view()->SetBackgroundColor(0xC03A7BD5); }
  void OnFocusOut() override { view()->SetBackgroundColor(0x40FFFFFF); }

 private:
  gui::FocusList& focus_;
};

class Keys : public gui::KeyMap {
 public:
  uint8_t ActionFor(const gui::KeyRecord& key) override { return key.scan_code == 2 ? kDown : 0; }
};

class NoClock : public gui::Clock {
 public:
  uint64_t Milliseconds() override { return 0; }
};

// The processor time of this thread: time spent while the machine ran something else does not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double start = ThreadSeconds();
    f();
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}

}  // namespace

int main() {
  std::ifstream in(QUOR_TEST_LATIN_FONT, std::ios::binary);
  std::stringstream font;
  font << in.rdbuf();
  const std::string font_bytes = font.str();
  gui::FontHost host;
  gui::Typeface* face =
      host.AddFace(base::Bytes(reinterpret_cast<const uint8_t*>(font_bytes.data()), font_bytes.size()))
          .ValueOr(nullptr);
  if (face == nullptr) return 1;
  gui::FontTable table;
  table.Add(uefi::Guid{}, face);
  gui::CurrentFonts() = {&host, &table};

  FrameBuffer fb;
  gui::DisplayManager display(fb, fb);
  gui::SetCurrentDisplay(&display);
  NoClock clock;
  Keys keys;
  gui::DeferredHandlerList deferred;
  gui::Application app(clock, keys, deferred);
  gui::FocusList focus(app, &display);
  app.AddKeyListener(&focus);

  // The background: a picture of the screen's size with a gradient, as a board's artwork would be.
  gui::Bitmap art = gui::Bitmap::Create(kWidth, kHeight).ReleaseValue();
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) art.at(x, y) = gui::Argb(255, 16 + x / 32, 24 + y / 24, 40 + (x + y) / 40);
  art.set_opaque(true);
  gui::Ref<gui::View> screen = gui::View::CreateRoot();
  screen->SetBounds(0, 0, kWidth, kHeight);
  screen->SetImage(gui::MakeRef<gui::Picture>(std::move(art)));
  screen->SetBackgroundImageOn(true);
  screen->SetOpaque(true);
  if (!display.SetScreenView(screen.get())) return 1;

  static const char16_t* kLabels[15] = {u"Boot Mode",        u"Fast Boot",     u"Quiet Boot",  u"Boot Priority 1",
                                        u"Boot Priority 2",  u"Network Stack", u"Secure Boot", u"CPU Virtualisation",
                                        u"Memory Frequency", u"Fan Profile",   u"Wake on LAN", u"USB Legacy Support",
                                        u"Onboard Audio",    u"SATA Mode",     u"Language"};
  std::vector<gui::View*> rows;
  for (int i = 0; i < 15; ++i) {
    gui::Ref<Row> row = gui::MakeRef<Row>(focus);
    gui::View* v = gui::View::Create(screen.get());
    v->SetBounds(112, 96 + i * 40, 800, 34);
    v->SetOwner(row.get());
    v->SetBackgroundColor(0x40FFFFFF);
    v->SetFocusable(true);
    v->SetEnabled(true);
    gui::TextElement* label = gui::TextElement::Create(v);
    label->view()->SetBounds(16, 0, 500, 34);
    label->view()->SetForegroundColor(0xFFE8E8E8);
    label->SetText(kLabels[i]);
    gui::TextElement* value = gui::TextElement::Create(v);
    value->view()->SetBounds(560, 0, 220, 34);
    value->view()->SetForegroundColor(0xFFB0C4DE);
    value->h_align = 2;
    value->SetText(i % 2 ? u"Enabled" : u"Disabled");
    focus.AddItem(v, true);
    rows.push_back(v);
  }
  focus.FocusFirst();
  display.RunRepaintStage();
  display.RunFlushStage();  // glyphs cached, surfaces made

  gui::Bitmap copy = gui::Bitmap::Create(kWidth, kHeight).ReleaseValue();
  auto invalidate_all = [&](gui::View* v, auto&& self) -> void {
    v->Invalidate();
    for (gui::View* c = v->first_child(); c; c = c->next()) self(c, self);
  };
  // The copy and the repaint take turns, so that both see the same load on the machine; each keeps its best.
  double one_copy = 1e9, page = 1e9;
  for (int round = 0; round < 60; ++round) {
    one_copy = std::min(one_copy, Best(3, [&] { std::memcpy(copy.pixels(), fb.pixels.pixels(), copy.byte_size()); }));
    page = std::min(page, Best(1, [&] {
                      invalidate_all(screen.get(), invalidate_all);
                      display.AddDirtyRect(display.screen_rect());
                      display.RunRepaintStage();
                      display.RunFlushStage();
                    }));
  }

  int64_t sent = 0;
  const double focus_move = Best(10, [&] {
    fb.sent = 0;
    gui::KeyRecord down;
    down.scan_code = 2;
    focus.OnKey(keys.ActionFor(down));
    display.RunRepaintStage();
    display.RunFlushStage();
    sent = fb.sent;
    if (focus.Navigate(gui::FocusList::Move::kPreviousEnabled) == nullptr) focus.FocusFirst();
    display.RunRepaintStage();
    display.RunFlushStage();
  });

  std::printf("page_repaint %.2f 30\n", page / one_copy);
  std::printf("focus_repaint %.2f 5\n", focus_move / one_copy);
  std::printf("focus_blit_share %.3f 0.25\n", static_cast<double>(sent) / (static_cast<double>(kWidth) * kHeight));
  gui::SetCurrentDisplay(nullptr);
  gui::CurrentFonts() = {};
  return 0;
}
