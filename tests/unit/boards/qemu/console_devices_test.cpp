// The board's Console Control and key-code devices over the fake firmware's consoles.
#include <gtest/gtest.h>

#include <cstring>

#include "boards/qemu/console_control.h"
#include "boards/qemu/key_code.h"
#include "protocols/console_control.h"
#include "protocols/key_code.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace board {
namespace {

using protocols::ScreenMode;

class ConsoleControlTest : public test::FirmwareTest {
 protected:
  void TearDown() override {
    ConsoleControlDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }
};

TEST_F(ConsoleControlTest, SwitchesBetweenTextAndGraphics) {
  ASSERT_TRUE(ConsoleControlDevice::Install().ok());
  protocols::ConsoleControl* control = *uefi::LocateProtocol<protocols::ConsoleControl>();
  ScreenMode mode = ScreenMode::kGraphics;
  uint8_t graphics = 0, locked = 1;
  ASSERT_EQ(control->GetMode(control, &mode, &graphics, &locked), 0u);
  EXPECT_EQ(mode, ScreenMode::kText);
  EXPECT_EQ(graphics, 1);
  EXPECT_EQ(locked, 0);

  firmware.console().ClearLog();
  ASSERT_EQ(control->SetMode(control, ScreenMode::kGraphics), 0u);
  ASSERT_EQ(control->GetMode(control, &mode, nullptr, nullptr), 0u);
  EXPECT_EQ(mode, ScreenMode::kGraphics);
  EXPECT_FALSE(firmware.console().mode().CursorVisible) << "no cursor blinks over the picture";

  firmware.console().ClearLog();
  ASSERT_EQ(control->SetMode(control, ScreenMode::kText), 0u);
  ASSERT_FALSE(firmware.console().calls().empty());
  EXPECT_EQ(firmware.console().calls().back().kind, fake::TextOutput::CallKind::kClearScreen);

  EXPECT_EQ(control->SetMode(control, static_cast<ScreenMode>(2)), base::kInvalidParameter.raw());
  EXPECT_EQ(control->LockStdIn(control, u"secret"), base::kUnsupported.raw());

  ConsoleControlDevice::Uninstall();
  EXPECT_FALSE(uefi::LocateProtocol<protocols::ConsoleControl>().ok());
}

class GraphicsFreeConsoleControlTest : public test::FirmwareTest {
 protected:
  GraphicsFreeConsoleControlTest() : test::FirmwareTest(Options()) {}
  static fake::Options Options() {
    fake::Options options;
    options.graphics = false;
    return options;
  }
  void TearDown() override {
    ConsoleControlDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }
};

TEST_F(GraphicsFreeConsoleControlTest, RefusesGraphicsWithoutAScreen) {
  ASSERT_TRUE(ConsoleControlDevice::Install().ok());
  protocols::ConsoleControl* control = *uefi::LocateProtocol<protocols::ConsoleControl>();
  uint8_t graphics = 1;
  ScreenMode mode;
  ASSERT_EQ(control->GetMode(control, &mode, &graphics, nullptr), 0u);
  EXPECT_EQ(graphics, 0);
  EXPECT_EQ(control->SetMode(control, ScreenMode::kGraphics), base::kUnsupported.raw());
  ASSERT_EQ(control->GetMode(control, &mode, nullptr, nullptr), 0u);
  EXPECT_EQ(mode, ScreenMode::kText);
}

class KeyCodeTest : public test::FirmwareTest {
 protected:
  void TearDown() override {
    KeyCodeDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }
};

TEST_F(KeyCodeTest, ReadsKeyRecordsWithTheirStateOnTheConsoleInput) {
  ASSERT_TRUE(KeyCodeDevice::Install().ok());
  auto found = uefi::HandleProtocol<protocols::KeyCode>(firmware.console_in_handle());
  ASSERT_TRUE(found.ok());
  protocols::KeyCode* keys = *found;

  protocols::KeyRecord record;
  EXPECT_EQ(keys->ReadKey(keys, &record), base::kNotReady.raw());
  EXPECT_EQ(keys->ReadKey(keys, nullptr), base::kInvalidParameter.raw());

  firmware.keyboard().Press({{uefi::scan::kF2, 0}, {uefi::kShiftStateValid | uefi::kLeftControlPressed, 0x80}});
  EXPECT_EQ(uefi::Boot().CheckEvent(keys->WaitForKey), 0u) << "the event shows a waiting key";
  std::memset(&record, 0xAA, sizeof record);
  ASSERT_EQ(keys->ReadKey(keys, &record), 0u);
  EXPECT_EQ(record.ScanCode, uefi::scan::kF2);
  EXPECT_EQ(record.UnicodeChar, 0);
  EXPECT_EQ(record.KeyShiftState, uefi::kShiftStateValid | uefi::kLeftControlPressed);
  EXPECT_EQ(record.KeyToggleState, 0x80);
  for (uint8_t b : record.Reserved) EXPECT_EQ(b, 0);

  KeyCodeDevice::Uninstall();
  EXPECT_FALSE(uefi::HandleProtocol<protocols::KeyCode>(firmware.console_in_handle()).ok());
}

}  // namespace
}  // namespace board
