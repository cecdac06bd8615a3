/*
 * Checks that a click on a number box opens the on-screen keypad in its framed window, and that
 * the window can be dragged. The click travels from the edit box to KeypadHost, on to Keypad, and
 * through MouseBridge to a fake driver installed as a firmware protocol. The driver's functions
 * keep what they are told in a FakeDriver, where the test reads the mode and position back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/runtime/focus.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/keypad_window.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"
#include "uefi/firmware.h"

namespace gui {
namespace {

using testing::WidgetTest;

// A mouse driver whose 300 x 100 keypad sits at (200, 400) until it is told otherwise.
struct FakeDriver {
  protocols::MouseDriver protocol{};
  uint32_t x = 200, y = 400, mode = 0;
  int shows = 0;
};
// The driver's functions are lambdas without captures, so they reach the fake's state through this
// pointer. It has to be set before any of them runs.
FakeDriver* driver = nullptr;

void Install(protocols::MouseDriver& p) {
  p.Start = [](protocols::MouseDriver*) EFIAPI -> uefi::EfiStatus { return 0; };
  p.Show = [](protocols::MouseDriver* self) EFIAPI -> uefi::EfiStatus { return self->Active = 1, ++driver->shows, 0; };
  p.Hide = [](protocols::MouseDriver* self) EFIAPI -> uefi::EfiStatus { return self->Active = 0, 0; };
  p.SetInputMode = [](protocols::MouseDriver*, uint32_t m) EFIAPI -> uefi::EfiStatus { return driver->mode = m, 0; };
  p.GetSize = [](protocols::MouseDriver*, uint32_t* w, uint32_t* h)
                  EFIAPI -> uefi::EfiStatus { return *w = 300, *h = 100, 0; };
  // These two functions take y before x; swapping them would mirror the keypad's position across
  // the diagonal.
  p.SetPosition = [](protocols::MouseDriver*, uint32_t, uint32_t y, uint32_t x)
                      EFIAPI -> uefi::EfiStatus { return driver->x = x, driver->y = y, 0; };
  p.GetPosition = [](protocols::MouseDriver*, uint32_t, uint32_t* y, uint32_t* x)
                      EFIAPI -> uefi::EfiStatus { return *y = driver->y, *x = driver->x, 0; };
  p.SetPointer = [](protocols::MouseDriver*, protocols::PointerDevice*) EFIAPI -> uefi::EfiStatus { return 0; };
  p.Stop = [](protocols::MouseDriver*) EFIAPI -> uefi::EfiStatus { return 0; };
  p.SetGraphicsOutput = [](protocols::MouseDriver*, uefi::GraphicsOutput*, uint32_t)
                            EFIAPI -> uefi::EfiStatus { return 0; };
  // Writes 300 x 100 pixels through *buffer, so the caller has to supply the room. Each 50 x 25
  // cell has a light key of 44 x 20, which makes 6 columns and 4 rows.
  p.GetImage = [](protocols::MouseDriver*, uefi::BltPixel** buffer) EFIAPI -> uefi::EfiStatus {
    // Keys: a grid of light cells on grey.
    auto* px = reinterpret_cast<uint32_t*>(*buffer);
    for (uint32_t j = 0; j < 100; ++j) {
      for (uint32_t i = 0; i < 300; ++i) px[j * 300 + i] = (i % 50 < 44 && j % 25 < 20) ? 0xffd8dce2 : 0xff8a909a;
    }
    return 0;
  };
}

// Passes the widgets' keypad requests on to the Keypad. Without one, the requests do nothing and
// KeypadPressed() is false.
class KeypadHost : public testing::TestHost {
 public:
  void OpenKeypad(uint32_t mode) override {
    if (keypad) keypad->Open(mode);
  }
  void HideKeypad() override {
    if (keypad) keypad->Hide();
  }
  bool KeypadPressed() override { return keypad && keypad->pressed(); }
  Keypad* keypad = nullptr;
};

class Keypads : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    driver = &fake;
    Install(fake.protocol);
    uefi::Handle handle = nullptr;
    // The protocol is installed before the bridge is made, so the driver can already be found when
    // the bridge needs it.
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::MouseDriver::kGuid,
                                                    uefi::InterfaceType::kNative, &fake.protocol),
              0u);
    bridge = std::make_unique<MouseBridge>(firmware.graphics().protocol(), nullptr);
    keypad = std::make_unique<Keypad>(*bridge, main());
    keypad_host.keypad = keypad.get();
    // The base SetUp() has put the plain host into the environment; only that entry is replaced,
    // the rest is kept.
    WidgetEnv env = Env();
    env.host = &keypad_host;
    SetEnv(env);
  }
  void TearDown() override {
    // The keypad holds on to the bridge and the main view, so it goes before both. The base class
    // then resets a session that is already empty.
    keypad.reset();
    session.reset();
    bridge.reset();
    WidgetTest::TearDown();
  }
  FakeDriver fake;
  std::unique_ptr<MouseBridge> bridge;
  std::unique_ptr<Keypad> keypad;
  KeypadHost keypad_host;
};

TEST_F(Keypads, AClickedNumberBoxOpensTheFramedKeypadWhichDrags) {
  EditBox* e = EditBox::Create(main());
  e->view()->SetBounds(200, 100, 200, 36);
  e->SetData(std::make_unique<NumericLimits>(ValueFormat::kUnsigned8, 0, 99, 1, DisplayBase::kSigned));
  e->SetValueType(ValueType::kU8);
  uint64_t v = 5;
  e->SetValue(base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&v), 8}).ReleaseValue());
  Click(250, 118);
  EXPECT_EQ(fake.mode, protocols::mouse_input::kDecimal);
  View* w = keypad->window()->view();
  ASSERT_TRUE(w->visible());
  EXPECT_EQ(keypad->window()->bar_height(), 20);
  // The frame adds 2 pixels left, right and below, and the 20 pixel bar on top: x = 200 - 2, y =
  // 400 - 20, width = 300 + 4, height = 20 + 100 + 2.
  EXPECT_EQ(w->x(), 198);
  EXPECT_EQ(w->y(), 380);
  EXPECT_EQ(w->width(), 304);
  EXPECT_EQ(w->height(), 122);
  // The window with a margin of 10 pixels on each side.
  EXPECT_SCREENSHOT(ScreenPart(188, 370, 324, 142), "keypad_framed");
  // Dragged by its bar far past the left edge, it stays on the screen and the driver learns its new place.
  Drag(260, 388, 0, 300, 8);
  // The drag asks for 198 - 260 = -62, which is held at 0; the keys then start 2 pixels further
  // in, inside the frame.
  EXPECT_EQ(w->x(), 0);
  EXPECT_EQ(fake.x, 2u);
  EXPECT_EQ(fake.y, static_cast<uint32_t>(w->abs_y() + 20));
  // A press on the keys does not move the window.
  const int32_t before = w->x();
  // 60 pixels down is 40 below the bar, so the press lands on the keys.
  Drag(w->abs_x() + 100, w->abs_y() + 60, w->abs_x() + 200, w->abs_y() + 90, 4);
  EXPECT_EQ(w->x(), before);
}

}  // namespace
}  // namespace gui
