#include "setup/frontend/profile_page.h"

#include <gtest/gtest.h>

#include "setup/frontend/settings_listing.h"

namespace setup {
namespace {

TEST(ProfileNames, KeepTheFileInItsFolder) {
  const struct {
    std::u16string_view name;
    bool taken;
  } cases[] = {
      {u"A", true},
      {u"cfg", true},
      {u"12345678901234567890", true},
      {u"..", true},  // "...CMO" is a name in the folder like any other
      {u"", false},
      {u"123456789012345678901", false},
      {u"..\\A", false},
      {u"x/y", false},
      {u"fs0:A", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProfileName(c.name), c.taken) << std::string(c.name.begin(), c.name.end());
}

TEST(SettingsText, IsMarkedStampedAndEndsEveryLine) {
  uefi::Time now{};
  now.Year = 2019;
  now.Month = 3;
  now.Day = 25;
  now.Hour = 14;
  now.Minute = 5;
  now.Second = 12;
  const std::u16string lines[] = {u"Quiet boot [Enabled]", u"Fan target [60]"};
  EXPECT_EQ(SettingsText(now, lines), u"\uFEFF[2019/03/25 14:05:12]\r\nQuiet boot [Enabled]\r\nFan target [60]\r\n");
}

}  // namespace
}  // namespace setup
