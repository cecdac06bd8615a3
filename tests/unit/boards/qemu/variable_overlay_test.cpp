#include "boards/qemu/variable_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "boards/qemu/switches.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr uefi::Guid kGlobal = uefi::kGlobalVariableGuid;
constexpr uefi::Guid kBoardVariables = uefi::MakeGuid("DA33CED2-B879-4C10-9684-849DB65F39B4");
constexpr uint32_t kAttributes = uefi::kVariableNonVolatile | uefi::kVariableBootService | uefi::kVariableRuntime;

class VariableOverlayTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    firmware.variables().Seed(u"PlatformLangCodes", kGlobal, 6, {'e', 'n', 0});
    firmware.variables().Protect(u"PlatformLangCodes", kGlobal);
    firmware.variables().Seed(u"Timeout", kGlobal, kAttributes, {0, 0});
  }
  void TearDown() override {
    VariableOverlay::Remove();
    test::FirmwareTest::TearDown();
  }

  static uefi::EfiStatus Set(const char16_t* name, std::vector<uint8_t> data) {
    return uefi::Runtime().SetVariable(name, &kGlobal, kAttributes, data.size(), data.data());
  }
  static std::vector<uint8_t> Get(const char16_t* name) {
    uint8_t data[64];
    uint64_t size = sizeof data;
    if (uefi::Runtime().GetVariable(name, &kGlobal, nullptr, &size, data) != 0) return {};
    return std::vector<uint8_t>(data, data + size);
  }
  bool TableSealed() {
    uefi::RuntimeServices copy = *uefi::Fw().runtime;
    const uint32_t stored = copy.Hdr.Crc32;
    copy.Hdr.Crc32 = 0;
    uint32_t crc = 0;
    uefi::Boot().CalculateCrc32(&copy, copy.Hdr.HeaderSize, &crc);
    return crc == stored;
  }
};

TEST_F(VariableOverlayTest, ServesWriteProtectedVariablesAndLeavesThePlatformsAlone) {
  ASSERT_NE(Set(u"PlatformLangCodes", {'x', 0}), 0u) << "the platform refuses it";
  ASSERT_TRUE(VariableOverlay::Install().ok());
  EXPECT_TRUE(TableSealed());

  EXPECT_EQ(Set(u"PlatformLangCodes", {'e', 'n', ';', 'j', 'a', 0}), 0u);
  EXPECT_EQ(Get(u"PlatformLangCodes"), (std::vector<uint8_t>{'e', 'n', ';', 'j', 'a', 0}));
  EXPECT_EQ(firmware.variables().Find(u"PlatformLangCodes", kGlobal)->data, (std::vector<uint8_t>{'e', 'n', 0}));

  uint64_t size = 2;
  uint8_t small[2];
  EXPECT_EQ(uefi::Runtime().GetVariable(u"PlatformLangCodes", &kGlobal, nullptr, &size, small),
            base::kBufferTooSmall.raw());
  EXPECT_EQ(size, 6u);

  // Other variables pass through.
  EXPECT_EQ(Set(u"BootOrder", {1, 0}), 0u);
  EXPECT_EQ(firmware.variables().Find(u"BootOrder", kGlobal)->data, (std::vector<uint8_t>{1, 0}));

  // Deleting the overlaid value shows the platform's again.
  EXPECT_EQ(uefi::Runtime().SetVariable(u"PlatformLangCodes", &kGlobal, 0, 0, nullptr), 0u);
  EXPECT_EQ(Get(u"PlatformLangCodes"), (std::vector<uint8_t>{'e', 'n', 0}));
}

TEST_F(VariableOverlayTest, ANamedVariableFailsToBeWrittenOnceArmed) {
  const std::u16string line = u"nvram-fail=Setup";
  Switches::Parse(line.c_str(), (line.size() + 1) * sizeof(char16_t));
  ASSERT_TRUE(VariableOverlay::Install().ok());
  EXPECT_EQ(Set(u"Setup", {1}), 0u) << "before it is armed";
  VariableOverlay::ArmWriteFault();
  EXPECT_EQ(Set(u"Setup", {2}), base::kDeviceError.raw());
  EXPECT_EQ(Set(u"SetupX", {2}), 0u) << "only that name";
  EXPECT_EQ(Set(u"BootOrder", {1, 0}), 0u);
  EXPECT_EQ(firmware.variables().Find(u"Setup", kGlobal)->data, (std::vector<uint8_t>{1}));
  Switches::Parse(u"", sizeof(char16_t));
}

TEST_F(VariableOverlayTest, KeepsTimeoutFromBootToBoot) {
  ASSERT_TRUE(VariableOverlay::Install().ok());
  EXPECT_EQ(Set(u"Timeout", {5, 0}), 0u);
  EXPECT_EQ(Get(u"Timeout"), (std::vector<uint8_t>{5, 0}));
  EXPECT_EQ(firmware.variables().Find(u"Timeout", kBoardVariables)->data, (std::vector<uint8_t>{5, 0}));

  VariableOverlay::Remove();
  EXPECT_EQ(Get(u"Timeout"), (std::vector<uint8_t>{0, 0})) << "the platform's value without the overlay";
  ASSERT_TRUE(VariableOverlay::Install().ok());
  EXPECT_EQ(Get(u"Timeout"), (std::vector<uint8_t>{5, 0})) << "the next boot reads the kept value";

  // A failed write of the kept copy fails the write and changes nothing.
  firmware.variables().FailNextSets(base::kDeviceError);
  EXPECT_EQ(Set(u"Timeout", {9, 0}), base::kDeviceError.raw());
  EXPECT_EQ(Get(u"Timeout"), (std::vector<uint8_t>{5, 0}));
}

TEST_F(VariableOverlayTest, GoesAwayWhenBootServicesEnd) {
  const auto platform_get = uefi::Fw().runtime->GetVariable;
  const auto platform_set = uefi::Fw().runtime->SetVariable;
  ASSERT_TRUE(VariableOverlay::Install().ok());
  EXPECT_NE(uefi::Fw().runtime->GetVariable, platform_get);
  EXPECT_EQ(VariableOverlay::Install().status(), base::kAlreadyStarted);

  uefi::MemoryDescriptor map[64];
  uint64_t map_size = sizeof map, key = 0, descriptor_size = 0;
  uint32_t version = 0;
  ASSERT_EQ(uefi::Boot().GetMemoryMap(&map_size, map, &key, &descriptor_size, &version), 0u);
  ASSERT_EQ(uefi::Boot().ExitBootServices(firmware.image(), key), 0u);
  EXPECT_EQ(uefi::Fw().runtime->GetVariable, platform_get);
  EXPECT_EQ(uefi::Fw().runtime->SetVariable, platform_set);
  EXPECT_TRUE(TableSealed());
}

}  // namespace
}  // namespace board
