// The board's Console Control and key-code devices over the fake firmware's consoles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

  ConsoleControlDevice::Uninstall();
  EXPECT_FALSE(uefi::LocateProtocol<protocols::ConsoleControl>().ok());
}

// What a caller of the console input reads: every key, or the first failure.
std::u16string ReadAll(uefi::SimpleTextInput* input, uefi::EfiStatus* last) {
  std::u16string read;
  uefi::InputKey key = {};
  while ((*last = input->ReadKeyStroke(input, &key)) == 0) read += key.UnicodeChar;
  return read;
}

TEST_F(ConsoleControlTest, LockStdInHoldsTheInputUntilThePasswordIsTyped) {
  ASSERT_TRUE(ConsoleControlDevice::Install().ok());
  protocols::ConsoleControl* control = *uefi::LocateProtocol<protocols::ConsoleControl>();
  uefi::SimpleTextInput* input = uefi::Fw().system->ConIn;
  auto input_ex = *uefi::HandleProtocol<uefi::SimpleTextInputEx>(uefi::Fw().system->ConsoleInHandle);
  ASSERT_EQ(control->LockStdIn(control, u"s3cret"), 0u);
  uint8_t locked = 0;
  ASSERT_EQ(control->GetMode(control, nullptr, nullptr, &locked), 0u);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(control->LockStdIn(control, u"other"), base::kAccessDenied.raw()) << "a new password needs the old one";

  uefi::EfiStatus last = 0;
  firmware.keyboard().Type(u"wrong s3cre");
  EXPECT_EQ(ReadAll(input, &last), u"");
  EXPECT_EQ(last, base::kNotReady.raw());
  firmware.keyboard().Type(u"x");
  uefi::KeyData key = {};
  EXPECT_EQ(input_ex->ReadKeyStrokeEx(input_ex, &key), base::kNotReady.raw()) << "Input Ex is held as well";

  firmware.keyboard().Type(u"s3cretok");
  EXPECT_EQ(ReadAll(input, &last), u"ok") << "the password is taken, what follows it goes through";
  EXPECT_EQ(last, base::kNotReady.raw());
  ASSERT_EQ(control->GetMode(control, nullptr, nullptr, &locked), 0u);
  EXPECT_EQ(locked, 0);
  firmware.keyboard().Type(u"y");
  ASSERT_EQ(input_ex->ReadKeyStrokeEx(input_ex, &key), 0u);
  EXPECT_EQ(key.Key.UnicodeChar, u'y');
}

TEST_F(ConsoleControlTest, LockStdInRefusesUnusablePasswordsAndUninstallLetsGo) {
  ASSERT_TRUE(ConsoleControlDevice::Install().ok());
  protocols::ConsoleControl* control = *uefi::LocateProtocol<protocols::ConsoleControl>();
  const std::u16string overlong(65, u'a');
  for (const char16_t* password : {static_cast<const char16_t*>(nullptr), u"", overlong.c_str()}) {
    EXPECT_EQ(control->LockStdIn(control, password), base::kInvalidParameter.raw());
  }
  const std::u16string longest(64, u'a');
  ASSERT_EQ(control->LockStdIn(control, longest.c_str()), 0u);
  ConsoleControlDevice::Uninstall();
  firmware.keyboard().Type(u"z");
  uefi::EfiStatus last = 0;
  EXPECT_EQ(ReadAll(uefi::Fw().system->ConIn, &last), u"z");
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
