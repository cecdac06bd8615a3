/*
 * Tests how GraphicsModes renumbers the modes of two Graphics Outputs so that 1024x768 comes
 * before the other modes 1024 wide. One fake plays the platform's screen and logs the native
 * numbers it is set to; the other plays the console and forwards queries and sets to that screen.
 * The fixture installs both, a test then calls Install, and the expectations compare the numbers a
 * caller sees with those that reach the platform. The log and the console's screen pointer are
 * static and outlive a test, so SetUp resets them.
 */
#include "boards/qemu/graphics_modes.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"

namespace board {
namespace {

// An entry of the order gives, for an offered number, the platform's own number. In the first case
// 1024x768 is platform mode 3 and takes place 2, which pushes 1024x600 to place 3; the others keep
// their places.
TEST(OfferedModeOrder, Puts1024x768FirstAmongTheModes1024Wide) {
  const struct {
    const char* what;
    std::vector<ModeSize> modes;
    bool reordered;
    std::vector<uint32_t> order;
  } cases[] = {
      {"the platform's list", {{640, 480}, {800, 600}, {1024, 600}, {1024, 768}, {1280, 800}}, true, {0, 1, 3, 2, 4}},
      {"two modes between", {{1024, 600}, {1024, 640}, {1024, 768}}, true, {2, 0, 1}},
      {"already first", {{800, 600}, {1024, 768}, {1024, 600}}, false, {0, 1, 2}},
      {"no 1024x768", {{800, 600}, {1024, 600}}, false, {0, 1}},
      {"nothing", {}, false, {}},
  };
  for (const auto& c : cases) {
    // The filler 99 shows that the entries are written even when nothing moves, since the cases
    // that return false still expect 0, 1, 2.
    std::vector<uint32_t> order(c.modes.size(), 99);
    EXPECT_EQ(OfferedModeOrder(c.modes, order), c.reordered) << c.what;
    EXPECT_EQ(order, c.order) << c.what;
  }
}

// A Graphics Output with the platform's modes, which records the platform mode numbers it is asked for.
struct PlatformOutput {
  static constexpr ModeSize kModes[] = {{800, 600}, {1024, 600}, {1024, 768}, {1280, 800}};
  static inline std::vector<uint32_t> set_calls;

  static uefi::EfiStatus EFIAPI Query(uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size,
                                      uefi::GraphicsOutputModeInformation** info) {
    if (mode >= self->Mode->MaxMode) return base::kInvalidParameter.raw();
    void* copy = nullptr;
    // The answer lives in pool memory that the caller has to release with FreePool, as Listed and
    // ConsoleOutput::Set do.
    uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, sizeof **info, &copy);
    *info = static_cast<uefi::GraphicsOutputModeInformation*>(copy);
    **info = {};
    (*info)->HorizontalResolution = kModes[mode].width;
    (*info)->VerticalResolution = kModes[mode].height;
    *size = sizeof **info;
    return 0;
  }
  static uefi::EfiStatus EFIAPI Set(uefi::GraphicsOutput* self, uint32_t mode) {
    if (mode >= self->Mode->MaxMode) return base::kUnsupported.raw();
    // Logged only after the range check, so a refused number leaves no trace in the list.
    set_calls.push_back(mode);
    self->Mode->Mode = mode;
    self->Mode->Info->HorizontalResolution = kModes[mode].width;
    self->Mode->Info->VerticalResolution = kModes[mode].height;
    return 0;
  }

  uefi::GraphicsOutputModeInformation info = {};
  // Four modes, as many as kModes has, with mode 0 current. The record points at the info member
  // beside it, so a copy of this object would still point into the original.
  uefi::GraphicsOutputMode mode = {4, 0, &info, sizeof info, 0, 0};
  uefi::GraphicsOutput protocol = {Query, Set, nullptr, &mode};
};

// The console's Graphics Output over one screen: it answers queries from the screen's interface as it is now, but
// sets a mode by the size that its own list, copied when the screen arrived, gives for the number.
struct ConsoleOutput {
  static inline uefi::GraphicsOutput* screen = nullptr;

  static uefi::EfiStatus EFIAPI Query(uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size,
                                      uefi::GraphicsOutputModeInformation** info) {
    return screen->QueryMode(screen, mode, size, info);
  }
  static uefi::EfiStatus EFIAPI Set(uefi::GraphicsOutput* self, uint32_t mode) {
    if (mode >= self->Mode->MaxMode) return base::kUnsupported.raw();
    // The size is looked up on the screen at each set, so the number passed on follows the
    // screen's present order. With 1024x768 moved forward, the console's own mode 1, 1024x600, is
    // found at screen number 2, which has to reach the platform as 1 again.
    for (uint32_t candidate = 0; candidate < screen->Mode->MaxMode; ++candidate) {
      uint64_t size = 0;
      uefi::GraphicsOutputModeInformation* info = nullptr;
      screen->QueryMode(screen, candidate, &size, &info);
      const bool same = info->HorizontalResolution == PlatformOutput::kModes[mode].width &&
                        info->VerticalResolution == PlatformOutput::kModes[mode].height;
      uefi::Boot().FreePool(info);
      if (!same) continue;
      self->Mode->Mode = mode;
      return screen->SetMode(screen, candidate);
    }
    return base::kUnsupported.raw();
  }

  uefi::GraphicsOutputModeInformation info = {};
  uefi::GraphicsOutputMode mode = {4, 0, &info, sizeof info, 0, 0};
  uefi::GraphicsOutput protocol = {Query, Set, nullptr, &mode};
};

std::vector<ModeSize> Listed(uefi::GraphicsOutput& gop) {
  std::vector<ModeSize> listed;
  for (uint32_t mode = 0; mode < gop.Mode->MaxMode; ++mode) {
    uint64_t size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    // A failed query ends the list early, so it shows up as a missing entry when the lists are
    // compared.
    if (gop.QueryMode(&gop, mode, &size, &info) != 0) break;
    listed.push_back({info->HorizontalResolution, info->VerticalResolution});
    uefi::Boot().FreePool(info);
  }
  return listed;
}

std::vector<uint32_t> Heights(const std::vector<ModeSize>& modes) {
  std::vector<uint32_t> heights;
  for (const ModeSize& m : modes) heights.push_back(m.height);
  return heights;
}

class GraphicsModesTest : public test::FirmwareTest {
 protected:
  GraphicsModesTest() : test::FirmwareTest(Options()) {}
  // Static because it runs as an argument of the base constructor, before this object's own
  // members exist.
  static fake::Options Options() {
    fake::Options options;
    options.graphics = false;
    return options;
  }
  void SetUp() override {
    PlatformOutput::set_calls.clear();
    ConsoleOutput::screen = &platform.protocol;
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&screen_handle, &uefi::GraphicsOutput::kGuid,
                                                    uefi::InterfaceType::kNative, &platform.protocol),
              0u);
    // A handle that already exists gets the protocol added to it, while the null screen_handle
    // makes the firmware create a new one.
    console_handle = uefi::Fw().system->ConsoleOutHandle;
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&console_handle, &uefi::GraphicsOutput::kGuid,
                                                    uefi::InterfaceType::kNative, &console.protocol),
              0u);
  }
  void TearDown() override {
    // Remove runs while both protocols are still installed. It has to bear a second call, since
    // one test has already called it by then.
    GraphicsModes::Remove();
    uefi::Boot().UninstallProtocolInterface(screen_handle, &uefi::GraphicsOutput::kGuid, &platform.protocol);
    uefi::Boot().UninstallProtocolInterface(console_handle, &uefi::GraphicsOutput::kGuid, &console.protocol);
    test::FirmwareTest::TearDown();
  }

  PlatformOutput platform;
  ConsoleOutput console;
  uefi::Handle screen_handle = nullptr;
  uefi::Handle console_handle = nullptr;
};

TEST_F(GraphicsModesTest, BothOutputsList1024x768FirstAndTheScreenStartsThere) {
  ASSERT_TRUE(GraphicsModes::Install().ok());
  const std::vector<uint32_t> offered = {600, 768, 600, 800};
  EXPECT_EQ(Heights(Listed(platform.protocol)), offered);
  EXPECT_EQ(Heights(Listed(console.protocol)), offered);

  EXPECT_EQ(PlatformOutput::set_calls, std::vector<uint32_t>{2}) << "the screen is set to the platform's 1024x768";
  // Callers see the offered number 1 on both outputs, although the platform was given its own
  // number 2.
  EXPECT_EQ(platform.protocol.Mode->Mode, 1u);
  EXPECT_EQ(console.protocol.Mode->Mode, 1u);
  EXPECT_EQ(platform.protocol.Mode->Info->VerticalResolution, 768u);
}

TEST_F(GraphicsModesTest, SetsModesByTheOfferedNumberAndGivesEverythingBack) {
  ASSERT_TRUE(GraphicsModes::Install().ok());
  uefi::GraphicsOutput& gop = platform.protocol;
  uint64_t size = 0;
  uefi::GraphicsOutputModeInformation* info = nullptr;
  EXPECT_NE(gop.QueryMode(&gop, 4, &size, &info), 0u);

  ASSERT_EQ(gop.SetMode(&gop, 2), 0u);
  EXPECT_EQ(PlatformOutput::set_calls.back(), 1u) << "offered 2 is the platform's 1024x600";
  EXPECT_EQ(gop.Mode->Mode, 2u);
  EXPECT_NE(gop.SetMode(&gop, 9), 0u);
  EXPECT_EQ(gop.Mode->Mode, 2u) << "a refused mode changes nothing";
  // A set through the console has to move the screen's current mode too, which the check on gop
  // below confirms.
  ASSERT_EQ(console.protocol.SetMode(&console.protocol, 3), 0u);
  EXPECT_EQ(PlatformOutput::set_calls.back(), 3u);
  EXPECT_EQ(gop.Mode->Mode, 3u);

  GraphicsModes::Remove();
  EXPECT_EQ(gop.Mode, &platform.mode);
  EXPECT_EQ(gop.SetMode, &PlatformOutput::Set);
  EXPECT_EQ(console.protocol.Mode, &console.mode);
  // The platform's order is back, so number 1 means 1024x600 once more, the mode that was offered
  // as 2.
  EXPECT_EQ(Heights(Listed(gop)), (std::vector<uint32_t>{600, 600, 768, 800}));
  ASSERT_EQ(gop.SetMode(&gop, 1), 0u);
  EXPECT_EQ(gop.Mode->Mode, 1u);
}

}  // namespace
}  // namespace board
