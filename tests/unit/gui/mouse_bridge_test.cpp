#include "gui/runtime/mouse_bridge.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "gui/widgets/view.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace gui {
namespace {

// A mouse driver with a window at (100, 100), 50 x 40 unless a test says otherwise.
struct FakeDriver {
  protocols::MouseDriver protocol{};
  protocols::PointerDevice* pointer = nullptr;
  int starts = 0, shows = 0, hides = 0, images = 0;
  uint32_t width = 50, height = 40;
};
FakeDriver* driver = nullptr;

void InstallDriverFunctions(protocols::MouseDriver& p) {
  p.Start = [](protocols::MouseDriver*) EFIAPI -> uefi::EfiStatus { return ++driver->starts, 0; };
  p.Show = [](protocols::MouseDriver* self) EFIAPI -> uefi::EfiStatus { return self->Active = 1, ++driver->shows, 0; };
  p.Hide = [](protocols::MouseDriver* self) EFIAPI -> uefi::EfiStatus { return self->Active = 0, ++driver->hides, 0; };
  p.SetInputMode = [](protocols::MouseDriver*, uint32_t) EFIAPI -> uefi::EfiStatus { return 0; };
  p.GetSize = [](protocols::MouseDriver*, uint32_t* w, uint32_t* h) EFIAPI -> uefi::EfiStatus {
    *w = driver->width, *h = driver->height;
    return 0;
  };
  p.GetPosition = [](protocols::MouseDriver*, uint32_t, uint32_t* y, uint32_t* x) EFIAPI -> uefi::EfiStatus {
    *y = 100, *x = 100;
    return 0;
  };
  p.SetPointer = [](protocols::MouseDriver*, protocols::PointerDevice* pointer) EFIAPI -> uefi::EfiStatus {
    driver->pointer = pointer;
    return 0;
  };
  p.Stop = [](protocols::MouseDriver*) EFIAPI -> uefi::EfiStatus { return 0; };
  p.SetGraphicsOutput = [](protocols::MouseDriver*, uefi::GraphicsOutput*, uint32_t)
                            EFIAPI -> uefi::EfiStatus { return 0; };
  p.GetImage = [](protocols::MouseDriver*, uefi::BltPixel** buffer) EFIAPI -> uefi::EfiStatus {
    ++driver->images;
    std::memset(*buffer, 0x11, size_t{driver->width} * driver->height * 4);
    return 0;
  };
}

struct FakePointer {
  protocols::PointerDevice device{};
  int32_t x = 0, y = 0;
};
FakePointer* real_pointer = nullptr;

class Host : public MouseWindowHost {
 public:
  Host() : frame(View::CreateRoot()) {}
  View* frame_view() override { return frame.get(); }
  bool dragging() const override { return drag; }
  void ShowPicture(const uint32_t* pixels, int32_t w, int32_t h, int32_t x, int32_t y) override {
    shown.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
  }
  void HidePicture() override { hidden = true; }
  Ref<View> frame;
  bool drag = false, hidden = false;
  std::vector<uint32_t> shown;
};

class Bridge : public test::FirmwareTest {
 protected:
  void SetUp() override {
    driver = &fake_driver;
    real_pointer = &fake_pointer;
    InstallDriverFunctions(fake_driver.protocol);
    fake_pointer.device.GetPosition = [](protocols::PointerDevice*, int32_t* x, int32_t* y, int32_t* z)
                                          EFIAPI -> uefi::EfiStatus {
      *x = real_pointer->x, *y = real_pointer->y, *z = 0;
      return 0;
    };
    fake_pointer.device.GetButton = [](protocols::PointerDevice*, uint32_t* code) EFIAPI -> uefi::EfiStatus {
      *code = protocols::pointer_code::kLeft;
      return 0;
    };
  }
  void Install() {
    uefi::Handle handle = nullptr;
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::MouseDriver::kGuid,
                                                    uefi::InterfaceType::kNative, &fake_driver.protocol),
              0u);
  }
  FakeDriver fake_driver;
  FakePointer fake_pointer;
  Host host;
};

TEST_F(Bridge, WithoutADriverNothingIsTakenAndThePointerIsUnsupported) {
  MouseBridge bridge(nullptr, &fake_pointer.device);
  EXPECT_EQ(bridge.Init(&host), base::kNotFound);
  EXPECT_FALSE(bridge.Owns(120, 120));
  int32_t x = 7, y = 7, z = 7;
  EXPECT_EQ(bridge.patched_pointer()->GetPosition(bridge.patched_pointer(), &x, &y, &z), base::kUnsupported.raw());
}

TEST_F(Bridge, TheDriverGetsThePointerOnlyStrictlyInsideItsWindow) {
  Install();
  MouseBridge bridge(nullptr, &fake_pointer.device);
  ASSERT_EQ(bridge.Init(&host), base::kSuccess);
  ASSERT_TRUE(bridge.Toggle().ValueOr(false));
  EXPECT_EQ(fake_driver.starts, 1);
  EXPECT_EQ(host.shown.size(), 50u * 40u);
  EXPECT_FALSE(bridge.Owns(100, 120));  // on the left edge
  EXPECT_TRUE(bridge.Owns(101, 101));
  EXPECT_EQ(fake_driver.pointer, bridge.patched_pointer());
  fake_pointer.x = 120, fake_pointer.y = 120;
  int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(bridge.GetPosition(&x, &y, &z), 0u);
  EXPECT_EQ(x, 120);
  fake_pointer.x = 100;
  EXPECT_EQ(bridge.GetPosition(&x, &y, &z), base::kNotReady.raw());
  EXPECT_EQ(x, 0);
  fake_pointer.x = 120;
  host.drag = true;  // while its frame is dragged the driver gets nothing
  uint32_t code = 9;
  EXPECT_EQ(bridge.GetButton(&code), base::kNotReady.raw());
  EXPECT_EQ(code, 0u);
}

TEST_F(Bridge, DrawsAreClippedToTheWindow) {
  Install();
  MouseBridge bridge(nullptr, &fake_pointer.device);
  ASSERT_EQ(bridge.Init(&host), base::kSuccess);
  ASSERT_TRUE(bridge.Toggle().ValueOr(false));
  // 20 x 10 pixels of which only the left 10 x 5 lie inside the window.
  std::vector<uint32_t> patch(20 * 10, 0xFF00FF00);
  uefi::GraphicsOutput* gop = bridge.substitute_gop();
  EXPECT_EQ(gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(patch.data()), uefi::BltOperation::kBufferToVideo, 0, 0,
                     140, 135, 20, 10, 0),
            0u);
  const std::span<const uint32_t> picture = bridge.picture();
  ASSERT_EQ(picture.size(), 50u * 40u);
  EXPECT_EQ(picture[static_cast<size_t>(35) * 50 + 40], 0xFF00FF00u);
  EXPECT_EQ(picture[static_cast<size_t>(39) * 50 + 49], 0xFF00FF00u);
  EXPECT_EQ(picture[static_cast<size_t>(34) * 50 + 40], 0xFF111111u);
  // Reading back past the window leaves those pixels alone.
  std::vector<uint32_t> out(30 * 4, 0xDEADBEEF);
  gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(out.data()), uefi::BltOperation::kVideoToBltBuffer, 130, 136, 0, 0,
           30, 4, 0);
  EXPECT_EQ(out[0], 0xFF111111u);
  EXPECT_EQ(out[15], 0xFF00FF00u);
  EXPECT_EQ(out[25], 0xDEADBEEFu);
  gop->Blt(gop, nullptr, uefi::BltOperation::kBufferToVideo, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(host.hidden);
}

// A driver that reports a window larger than the screen gets no window: nothing is allocated for it, read from
// it or drawn, and the pointer stays the GUI's.
TEST_F(Bridge, AWindowLargerThanTheScreenIsNoWindow) {
  Install();
  struct Case {
    uint32_t width, height;
    bool with_screen;  // a 640 x 480 screen; without one the bound is kMaxWindowSide
  };
  for (const Case c : {Case{8192, 8192, false}, Case{MouseBridge::kMaxWindowSide + 1, 40, false}, Case{641, 40, true},
                       Case{50, 481, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    fake_driver = FakeDriver{};
    InstallDriverFunctions(fake_driver.protocol);
    fake_driver.width = c.width, fake_driver.height = c.height;
    uefi::GraphicsOutputModeInformation info{};
    info.HorizontalResolution = 640, info.VerticalResolution = 480;
    uefi::GraphicsOutputMode mode{};
    mode.Info = &info;
    uefi::GraphicsOutput screen{};
    screen.Mode = &mode;
    MouseBridge bridge(c.with_screen ? &screen : nullptr, &fake_pointer.device);
    Host window_host;
    ASSERT_EQ(bridge.Init(&window_host), base::kSuccess);
    ASSERT_TRUE(bridge.Toggle().ValueOr(false));
    EXPECT_EQ(fake_driver.images, 0);
    EXPECT_TRUE(window_host.shown.empty());
    EXPECT_FALSE(bridge.Owns(120, 120));
    std::vector<uint32_t> patch(16, 0xFF00FF00);
    uefi::GraphicsOutput* gop = bridge.substitute_gop();
    EXPECT_EQ(gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(patch.data()), uefi::BltOperation::kBufferToVideo, 0, 0,
                       100, 100, 4, 4, 0),
              0u);
    EXPECT_TRUE(bridge.picture().empty());
    EXPECT_TRUE(window_host.shown.empty());
  }
}

}  // namespace
}  // namespace gui
