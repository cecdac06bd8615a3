/*
 * Feeds scripted keys and pointer states to a GUI session and steps its main loop by a counted
 * number of passes. An input helper queues a record and calls Run(); the loop then calls back into
 * DrainFormUpdates(), which moves the clock and quits once the passes are used up. What the
 * widgets report goes through Recorder() into static storage that outlives a single test, so
 * SetUp() empties it.
 */
#include "tests/unit/gui/widget_fixture.h"

#include <cstring>

#include "tests/unit/gui/screenshot.h"

namespace gui::testing {

base::Status ScriptedKeys::ReadKey(KeyRecord& key) {
  if (queue.empty()) return base::kNotReady;
  key = queue.front();
  queue.pop_front();
  return base::kSuccess;
}

base::Status ScriptedPointer::ReadState(PointerState& s) {
  if (states.empty()) return base::kNotReady;
  s = states.front();
  states.pop_front();
  return base::kSuccess;
}

// The six colours repeat by remainder, so ids 1 and 7 look the same.
uint32_t TestPictures::ColorOf(uint16_t id) {
  static constexpr uint32_t kColors[] = {0xff2f80ed, 0xffeb5757, 0xff27ae60, 0xfff2994a, 0xff9b51e0, 0xff56ccf2};
  return kColors[id % (sizeof kColors / sizeof kColors[0])];
}

base::Result<std::string> TestPictures::Draw(bool needle, uint16_t id) const {
  const int32_t w = needle ? kNeedle : (id >= kFirstIcon && id <= kLastIcon ? kIcon : kSquare), h = w;
  const int32_t frame = w == kIcon ? 1 : 2;
  Bitmap b = TRY(Bitmap::Create(w, h));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = 0;
      if (needle) {
        // From the centre up to near the top edge, widening from the tip to 6 pixels at the centre.
        const int32_t half = y < 8 || y > w / 2 ? -1 : 1 + (y - 8) * 2 / (w / 2 - 8);
        // With w = 100, half is 1 at y = 8, 2 at y = 29 and 3 at y = 50, which gives 2, 4 and 6
        // pixels; a half of -1 makes the range empty.
        if (x >= w / 2 - half && x < w / 2 + half) c = 0xffd0312d;
      } else if (x < frame || y < frame || x >= w - frame || y >= h - frame) {
        c = 0xff101418;
      } else {
        c = y < h / 2 ? 0xffe0e6ee : ColorOf(id);
      }
      b.at(x, y) = c;
    }
  }
  return EncodePng(b);
}

base::Result<base::Buffer> TestPictures::ReadFirmwareFile(const uefi::Guid&) {
  const std::string png = TRY(Draw(true, 0));
  return base::Buffer::CopyOf(base::Bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size()));  // NOLINT
}

base::Result<base::Bytes> TestPictures::ReadResource(const uefi::Guid&, uint16_t id) {
  png_ = TRY(Draw(false, id));
  // The bytes point into png_, so they hold only until the next call replaces it.
  return base::Bytes(reinterpret_cast<const uint8_t*>(png_.data()), png_.size());  // NOLINT
}

void WidgetTest::SetUp() {
  latin_ = ReadFile(LatinFontPath());
  cjk_ = ReadFile(CjkFontPath());
  auto bytes = [](const std::string& s) {
    return base::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());  // NOLINT
  };
  Typeface* latin = fonts_.AddFace(bytes(latin_)).ValueOr(nullptr);
  ASSERT_NE(latin, nullptr);
  ASSERT_NE(fonts_.AddFallbackFace(bytes(cjk_)).ValueOr(nullptr), nullptr);
  table_.Add(uefi::MakeGuid("00000000-0000-0000-0000-000000000001"), latin);
  // Global pointers to members: set before the session starts, cleared again in TearDown().
  CurrentFonts() = {&fonts_, &table_};
  GuiSessionConfig config;
  config.gop = firmware.graphics().protocol();
  config.clock = &clock;
  config.key_map = &keys;
  config.keys = &keys;
  config.pointer = &pointer;
  config.duties = this;
  auto started = GuiSession::Start(config);
  ASSERT_TRUE(started);
  session = std::move(started.value());
  // Has to come before SetEnv(), which is given the raw pointer; that pointer is null without
  // with_pictures.
  if (with_pictures) images = std::make_unique<ImageCache>(decoders, pictures);
  SetEnv(WidgetEnv::ForSession(*session, images.get(), &host));
  main()->SetBackgroundColor(0xff1c2128);
  reports().clear();
  on_report() = nullptr;
}

void WidgetTest::TearDown() {
  // Dropped first, so that a report raised while the session goes down runs no test action.
  on_report() = nullptr;
  session.reset();
  ClearEnv();
  images.reset();
  CurrentFonts() = {};
  test::FirmwareTest::TearDown();
}

void WidgetTest::DrainFormUpdates() {
  clock.now += step_ms;
  // The comparison follows the decrement, so Run(0) still makes one pass.
  if (--passes_left_ <= 0) session->app().Quit();
}

void WidgetTest::Run(int passes) {
  passes_left_ = passes;
  session->app().RunMainLoop();
}

// Rounds up: 25 ms at 10 ms a step is (25 + 9) / 10 = 3 passes.
void WidgetTest::RunFor(uint32_t ms) { Run(static_cast<int>((ms + step_ms - 1) / step_ms)); }

void WidgetTest::Key(KeyActionCode action, char16_t ch, uint16_t scan) {
  KeyRecord k;
  k.scan_code = scan;
  k.unicode_char = ch;
  k.rest[0] = action;
  keys.queue.push_back(k);
  Run(2);
}

void WidgetTest::Type(std::u16string_view text) {
  for (char16_t c : text) {
    // Characters other than digits and spaces, punctuation included, go as kLetter.
    KeyActionCode a = key::kLetter;
    if (c >= u'0' && c <= u'9') a = key::kDigit;
    if (c == u' ') a = key::kSpace;
    Key(a, c);
  }
}

void WidgetTest::Move(int32_t x, int32_t y) {
  PointerState s;
  s.x = pointer_x_ = x;
  s.y = pointer_y_ = y;
  pointer.states.push_back(s);
  Run(1);
}

void WidgetTest::Press(int32_t x, int32_t y) {
  PointerState s;
  s.x = pointer_x_ = x;
  s.y = pointer_y_ = y;
  s.left = true;
  pointer.states.push_back(s);
  Run(1);
}

// A state without the left button is the release, so a Move() while pressed releases too.
void WidgetTest::Release(int32_t x, int32_t y) { Move(x, y); }

void WidgetTest::Click(int32_t x, int32_t y) {
  Move(x, y);
  Press(x, y);
  Release(x, y);
  Run(1);
}

void WidgetTest::Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps) {
  Move(x0, y0);
  Press(x0, y0);
  for (int i = 1; i <= steps; ++i) {
    PointerState s;
    // The division truncates towards zero: from 260 to 0 in 8 steps the first x is 260 - 32 = 228,
    // and the last is exactly x1.
    s.x = x0 + (x1 - x0) * i / steps;
    s.y = y0 + (y1 - y0) * i / steps;
    s.left = true;
    pointer.states.push_back(s);
    Run(1);
  }
  Release(x1, y1);
}

Bitmap WidgetTest::Screen() {
  // One pass lets pending changes reach the display; it also moves the clock.
  Run(1);
  Bitmap b = Bitmap::Create(1024, 768).ReleaseValue();
  session->display().RenderFull(b);
  return b;
}

Bitmap WidgetTest::ScreenPart(int32_t x, int32_t y, int32_t w, int32_t h) {
  Bitmap full = Screen();
  Bitmap part = Bitmap::Create(w, h).ReleaseValue();
  for (int32_t j = 0; j < h; ++j) {
    for (int32_t i = 0; i < w; ++i) part.at(i, j) = full.at(x + i, y + j);
  }
  return part;
}

void WidgetTest::Bind(Widget* w, uint64_t context) {
  w->SetCallbackContext(context);
  w->SetCallback(&WidgetTest::Recorder);
}

std::vector<Report>& WidgetTest::reports() {
  static std::vector<Report> r;
  return r;
}

std::function<void(const Report&)>& WidgetTest::on_report() {
  static std::function<void(const Report&)> f;
  return f;
}

void WidgetTest::Recorder(uint64_t context, uint32_t code, void* detail) {
  Report r{context, code, 0xDEAD};
  // detail must point at 4 readable bytes or more; memcpy makes no demand on its alignment.
  if (detail) std::memcpy(&r.detail, detail, 4);
  reports().push_back(r);
  if (on_report()) {
    // Runs a copy, since the action may replace on_report() and so destroy the function while it
    // is running.
    auto f = on_report();
    f(r);
  }
}

}  // namespace gui::testing
