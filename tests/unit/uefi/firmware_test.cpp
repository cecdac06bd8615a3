// The typed wrappers over the service tables: a protocol's type picks its GUID, a missing or null interface is a
// failure, handle buffers go back to the pool, and a second binding changes nothing.
#include "tests/support/firmware_test.h"

#include <gtest/gtest.h>

#include "base/status.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/text_console.h"
#include "uefi/unicode_collation.h"

namespace {

using test::FirmwareTest;
using Wrappers = FirmwareTest;

struct Absent {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("0BAD0BAD-0000-4000-8000-000000000000");
};

TEST_F(Wrappers, LocateAndHandleProtocolPickTheGuidOfTheType) {
  auto gop = uefi::LocateProtocol<uefi::GraphicsOutput>();
  ASSERT_TRUE(gop.ok());
  EXPECT_EQ(*gop, firmware.graphics().protocol());
  EXPECT_EQ(uefi::LocateProtocol<Absent>().status(), base::kNotFound);
  EXPECT_EQ(uefi::HandleProtocol<uefi::SimpleTextOutput>(firmware.console_in_handle()).status(), base::kUnsupported)
      << "console in and console out are different handles";

  // A protocol installed with no interface, as a signal is, is not an interface to use.
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &Absent::kGuid, uefi::InterfaceType::kNative, nullptr), 0u);
  EXPECT_EQ(uefi::HandleProtocol<Absent>(handle).status(), base::kNotFound);
  EXPECT_EQ(uefi::Boot().UninstallProtocolInterface(handle, &Absent::kGuid, nullptr), 0u);
}

TEST_F(Wrappers, HandleBuffersAreFreedWithTheirOwner) {
  {
    auto handles = uefi::LocateHandles<uefi::SimpleTextOutput>();
    ASSERT_TRUE(handles.ok());
    EXPECT_EQ(handles->handles().size(), 2u);
    uefi::HandleBuffer moved = std::move(*handles);
    EXPECT_EQ(firmware.pool().live_count(), 1u);
  }
  EXPECT_EQ(firmware.pool().live_count(), 0u);
  EXPECT_EQ(uefi::LocateHandles<Absent>().status(), base::kNotFound);
}

TEST_F(Wrappers, TheFirstBindingStays) {
  uefi::SystemTable other{};
  uefi::BindFirmware(nullptr, &other);
  EXPECT_EQ(uefi::Fw().system, firmware.system());
  EXPECT_EQ(uefi::Fw().image, firmware.image());
}

TEST(LateConsoles, AConsoleInstalledLaterIsSeenByItsWatcherButNotInTheSystemTable) {
  fake::Options options;
  options.console_in = false;
  fake::Firmware firmware(options);
  EXPECT_EQ(uefi::Fw().system->ConIn, nullptr);
  EXPECT_EQ(uefi::LocateProtocol<uefi::SimpleTextInput>().status(), base::kNotFound);
  firmware.InstallConsoleIn();
  EXPECT_TRUE(uefi::LocateProtocol<uefi::SimpleTextInput>().ok());
  EXPECT_EQ(uefi::Fw().system->ConIn, nullptr);
  firmware.SetSystemTableConsoleIn();
  EXPECT_EQ(uefi::Fw().system->ConsoleInHandle, firmware.console_in_handle());
  EXPECT_NE(uefi::Fw().system->ConsoleInHandle, uefi::Fw().system->ConsoleOutHandle);
  test::ExpectClean(firmware);
}

class Collation : public FirmwareTest {
 protected:
  Collation() : FirmwareTest(WithCollation()) {}
  static fake::Options WithCollation() {
    fake::Options options;
    options.collation = true;
    return options;
  }
};

TEST_F(Collation, MatchesWithoutCase) {
  auto collation = uefi::LocateProtocol<uefi::UnicodeCollation2>();
  ASSERT_TRUE(collation.ok());
  uefi::UnicodeCollation* c = *collation;
  const struct {
    const char16_t* string;
    const char16_t* pattern;
    bool matches;
  } cases[] = {
      {u"BOOTX64.EFI", u"*.efi", true}, {u"Setup", u"s?TUP", true},      {u"Setup", u"S?", false},
      {u"disk3", u"disk[0-9]", true},   {u"diskA", u"disk[0-9]", false}, {u"", u"*", true},
  };
  for (const auto& m : cases) {
    EXPECT_EQ(c->MetaiMatch(c, m.string, m.pattern) != 0, m.matches) << static_cast<int>(m.pattern[0]);
  }
  EXPECT_EQ(c->StriColl(c, u"Alpha", u"ALPHA"), 0);
  EXPECT_LT(c->StriColl(c, u"Alpha", u"Beta"), 0);
}

}  // namespace
