// The fixture of the widget tests: a whole GUI session on the fake firmware, driven through its real main loop
// with scripted keys and pointer states and a clock that moves only when the test says so.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/graphics/image_decoder.h"
#include "gui/runtime/font_table.h"
#include "gui/runtime/gui_session.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_env.h"
#include "tests/support/firmware_test.h"

namespace gui::testing {

class ManualClock : public Clock {
 public:
  uint64_t Milliseconds() override { return now; }
  uint64_t now = 1000;
};

// Each key record carries the action it stands for, so that tests speak the engine's actions directly.
class ScriptedKeys : public KeySource, public KeyMap {
 public:
  base::Status ReadKey(KeyRecord& key) override;
  uint8_t ActionFor(const KeyRecord& key) override { return key.rest[0]; }
  std::deque<KeyRecord> queue;
};

class ScriptedPointer : public PointerSource {
 public:
  base::Status ReadState(PointerState& s) override;
  std::deque<PointerState> states;
};

// The widget tests' pictures, drawn here and handed over as PNG files. An image id is a 32 x 32 square in a colour
// of its own with a light band across the top half and a dark frame, so that each state's picture can be told
// apart on a screenshot; the ids of the small icons of tree rows and list markers are 12 x 12 squares drawn the
// same way; a firmware-volume file is a dial's needle: a 100 x 100 clear picture with a red bar from
// the centre up, narrowing to its tip near the top edge. A named file is not found.
class TestPictures : public ImageSources {
 public:
  static constexpr int32_t kSquare = 32;
  static constexpr int32_t kNeedle = 100;
  static constexpr int32_t kIcon = 12;
  static constexpr uint16_t kFirstIcon = 590, kLastIcon = 619;
  // The colour of the square of this id (its lower half, inside the frame).
  static uint32_t ColorOf(uint16_t id);

  base::Result<base::Buffer> ReadFile(std::string_view) override { return base::kNotFound; }
  base::Result<base::Buffer> ReadFirmwareFile(const uefi::Guid& file) override;
  base::Result<base::Bytes> ReadResource(const uefi::Guid& package, uint16_t id) override;

 private:
  base::Result<std::string> Draw(bool needle, uint16_t id) const;
  std::string png_;
};

class TestHost : public WidgetHost {
 public:
  void ShowError(std::u16string_view message) override { errors.emplace_back(message); }
  std::vector<std::u16string> errors;
};

// What a widget reported through its callback.
struct Report {
  uint64_t context;
  uint32_t code;
  uint32_t detail;  // the first 4 bytes the detail pointed at, or 0xDEAD for none
};

class WidgetTest : public test::FirmwareTest, private LoopDuties {
 protected:
  static constexpr uint64_t kContext = 0x1234;

  void SetUp() override;
  void TearDown() override;

  // Runs the real main loop for this many passes; the clock moves step_ms after each.
  void Run(int passes = 1);
  void RunFor(uint32_t ms);
  void Key(KeyActionCode action, char16_t ch = 0, uint16_t scan = 0);
  void Type(std::u16string_view text);
  void Move(int32_t x, int32_t y);
  void Press(int32_t x, int32_t y);
  void Release(int32_t x, int32_t y);
  void Click(int32_t x, int32_t y);
  // Press, a move every 10 ms along the line, release.
  void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps);

  // The screen as the display manager composes it.
  Bitmap Screen();
  Bitmap ScreenPart(int32_t x, int32_t y, int32_t w, int32_t h);

  // The widget reports to Recorder() with the fixture's context.
  void Bind(Widget* w, uint64_t context = kContext);
  static void Recorder(uint64_t context, uint32_t code, void* detail);
  static std::vector<Report>& reports();
  // An action to run inside the next report (to test that a callback may tear the widget down).
  static std::function<void(const Report&)>& on_report();

  View* main() const { return session->main_view(); }

  ManualClock clock;
  ScriptedKeys keys;
  ScriptedPointer pointer;
  TestHost host;
  // Tests of widgets that show pictures set this in their constructor to get an image cache over the test pictures;
  // without it the widgets show none.
  bool with_pictures = false;
  TestPictures pictures;
  ImageDecoders decoders;
  std::unique_ptr<ImageCache> images;
  std::unique_ptr<GuiSession> session;
  uint32_t step_ms = 10;

 private:
  void DrainFormUpdates() override;
  int passes_left_ = 0;
  std::string latin_, cjk_;
  FontHost fonts_;
  FontTable table_;
  int32_t pointer_x_ = 0, pointer_y_ = 0;
};

}  // namespace gui::testing
