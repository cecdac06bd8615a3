// The status rules of the variable services. Code that handles a variable's size, a delete or a refused write
// wrongly passes against a lax store and fails on the platform.
#include <gtest/gtest.h>

#include "base/status.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace {

using test::FirmwareTest;
using Variables = FirmwareTest;

constexpr uefi::Guid kVendor = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr uint32_t kNvBs = uefi::kVariableNonVolatile | uefi::kVariableBootService;
constexpr uint32_t kNvBsRt = kNvBs | uefi::kVariableRuntime;

TEST_F(Variables, GetReportsTheSizeAndAttributesWhenTheBufferIsShort) {
  firmware.variables().Seed(u"Setup", kVendor, kNvBsRt, {1, 2, 3, 4});
  uint8_t data[4] = {};
  uint64_t size = 2;
  uint32_t attributes = 0;
  EXPECT_EQ(uefi::Runtime().GetVariable(u"Setup", &kVendor, &attributes, &size, data), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(attributes, kNvBsRt);
  EXPECT_EQ(data[0], 0) << "nothing is copied into a short buffer";
  size = 4;
  EXPECT_EQ(uefi::Runtime().GetVariable(u"Setup", &kVendor, nullptr, &size, nullptr), base::kInvalidParameter.raw());
  EXPECT_EQ(uefi::Runtime().GetVariable(u"Setup", &kVendor, nullptr, &size, data), 0u);
  EXPECT_EQ(data[3], 4);
  EXPECT_EQ(uefi::Runtime().GetVariable(u"Setup", &uefi::kGlobalVariableGuid, nullptr, &size, data),
            base::kNotFound.raw());
}

TEST_F(Variables, SetFollowsTheRules) {
  const uint8_t byte = 7;
  firmware.variables().Seed(u"Existing", kVendor, kNvBs, {1});
  firmware.variables().Seed(u"Locked", kVendor, kNvBsRt, {1});
  firmware.variables().Protect(u"Locked", kVendor);
  const struct {
    const char* what;
    const char16_t* name;
    uint32_t attributes;
    uint64_t size;
    const void* data;
    base::Status status;
  } cases[] = {
      {"runtime without boot service", u"New", uefi::kVariableNonVolatile | uefi::kVariableRuntime, 1, &byte,
       base::kInvalidParameter},
      {"empty name", u"", kNvBs, 1, &byte, base::kInvalidParameter},
      {"size without data", u"New", kNvBs, 1, nullptr, base::kInvalidParameter},
      {"other attributes than the stored ones", u"Existing", kNvBsRt, 1, &byte, base::kInvalidParameter},
      {"delete of a missing variable", u"Missing", kNvBs, 0, nullptr, base::kNotFound},
      {"write-protected", u"Locked", kNvBsRt, 1, &byte, base::kWriteProtected},
      {"delete of a write-protected one", u"Locked", 0, 0, nullptr, base::kWriteProtected},
      {"authenticated write without a signature", u"New", kNvBs | uefi::kVariableTimeBasedAuthenticatedWrite, 1, &byte,
       base::kSecurityViolation},
      {"bigger than the store", u"New", kNvBs, 1 << 20, &byte, base::kOutOfResources},
      {"a new variable", u"New", kNvBs, 1, &byte, base::kSuccess},
      {"delete with size 0", u"New", kNvBs, 0, nullptr, base::kSuccess},
      {"delete with attributes 0", u"Existing", 0, 1, &byte, base::kSuccess},
      {"non-volatile alone gives no access: a delete", u"Missing", uefi::kVariableNonVolatile, 1, &byte,
       base::kNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uefi::Runtime().SetVariable(c.name, &kVendor, c.attributes, c.size, c.data), c.status.raw()) << c.what;
  }
  EXPECT_EQ(firmware.variables().Find(u"New", kVendor), nullptr);
  EXPECT_EQ(firmware.variables().Find(u"Existing", kVendor), nullptr);
  EXPECT_EQ(firmware.variables().Find(u"Locked", kVendor)->data.size(), 1u);
}

TEST_F(Variables, InjectedFailuresHitOnlyTheirWrites) {
  const uint8_t byte = 1;
  firmware.variables().FailNextSets(base::kDeviceError);
  EXPECT_EQ(uefi::Runtime().SetVariable(u"A", &kVendor, kNvBs, 1, &byte), base::kDeviceError.raw());
  EXPECT_EQ(uefi::Runtime().SetVariable(u"A", &kVendor, kNvBs, 1, &byte), 0u);
  firmware.variables().FailSetsOf(u"B", kVendor, base::kOutOfResources);
  EXPECT_EQ(uefi::Runtime().SetVariable(u"B", &kVendor, kNvBs, 1, &byte), base::kOutOfResources.raw());
  EXPECT_EQ(uefi::Runtime().SetVariable(u"C", &kVendor, kNvBs, 1, &byte), 0u);
  EXPECT_EQ(firmware.variables().write_count(), 2u);
}

TEST_F(Variables, GetNextNameWalksEveryVariableOnce) {
  firmware.variables().Seed(u"First", kVendor, kNvBs, {1});
  firmware.variables().Seed(u"Second", uefi::kGlobalVariableGuid, kNvBs, {2});
  char16_t name[16] = {};
  uefi::Guid guid{};
  uint64_t size = 2;  // holds the empty name only
  EXPECT_EQ(uefi::Runtime().GetNextVariableName(&size, name, &guid), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, sizeof(u"First"));
  std::vector<std::u16string> seen;
  for (;;) {
    size = sizeof name;
    const uefi::EfiStatus status = uefi::Runtime().GetNextVariableName(&size, name, &guid);
    if (status == base::kNotFound.raw()) break;
    ASSERT_EQ(status, 0u);
    seen.emplace_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"First", u"Second"}));

  char16_t unknown[] = u"Nobody";
  size = sizeof unknown;
  EXPECT_EQ(uefi::Runtime().GetNextVariableName(&size, unknown, &guid), base::kInvalidParameter.raw());
  char16_t unterminated[2] = {u'A', u'B'};
  size = sizeof unterminated;
  EXPECT_EQ(uefi::Runtime().GetNextVariableName(&size, unterminated, &guid), base::kInvalidParameter.raw());
}

TEST_F(Variables, TimeFollowsTheClockAndSetTimeIsChecked) {
  uefi::Time time{};
  ASSERT_EQ(uefi::Runtime().GetTime(&time, nullptr), 0u);
  time.Year = 2030;
  time.Month = 2;
  time.Day = 28;
  time.Hour = 23;
  time.Minute = 59;
  time.Second = 59;
  ASSERT_EQ(uefi::Runtime().SetTime(&time), 0u);
  firmware.clock().Advance(std::chrono::seconds(1));
  ASSERT_EQ(uefi::Runtime().GetTime(&time, nullptr), 0u);
  EXPECT_EQ(time.Month, 3);
  EXPECT_EQ(time.Day, 1);
  EXPECT_EQ(time.Hour, 0);
  time.Day = 30;
  time.Month = 2;
  EXPECT_EQ(uefi::Runtime().SetTime(&time), base::kInvalidParameter.raw());
}

TEST_F(Variables, ServicesAboveTheirTplAreFaults) {
  uint64_t size = 0;
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplCallback);
  uefi::Runtime().GetVariable(u"Setup", &kVendor, nullptr, &size, nullptr);
  EXPECT_TRUE(firmware.faults().empty()) << "variables may be read at TPL_CALLBACK";
  uefi::Boot().RaiseTPL(uefi::kTplNotify);
  uefi::Runtime().GetVariable(u"Setup", &kVendor, nullptr, &size, nullptr);
  void* block = uefi::PoolAllocate(4);
  uefi::Boot().RestoreTPL(old);
  uefi::PoolFree(block);
  EXPECT_EQ(firmware.faults().size(), 1u) << "but not at TPL_NOTIFY, where the pool still may be used";
  firmware.ClearFaults();
}

}  // namespace
