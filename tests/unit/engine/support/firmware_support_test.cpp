// The support routines that talk to firmware, on the fake firmware.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/support/browser_var_block.h"
#include "engine/support/controller_name.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/firmware_tables.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/support/firmware_test.h"
#include "uefi/component_name.h"
#include "uefi/firmware.h"
#include "uefi/form_browser.h"
#include "uefi/hii.h"
#include "uefi/status_code_string.h"

namespace engine {
namespace {

constexpr uefi::Guid kVendor = uefi::MakeGuid("5B4C2D61-0A9E-4F3B-9C17-2E8D6A4B1C03");

class SupportTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    ForgetStatusCodeProtocol();
    ForgetBrowserProtocols();
  }
};

TEST_F(SupportTest, GetVariableIntoGrowsTheCallersBuffer) {
  firmware.variables().Seed(u"Long", kVendor, 3, std::vector<uint8_t>(40, 0x5A));
  firmware.variables().Seed(u"Short", kVendor, 7, {1, 2});
  base::Buffer buffer;
  uint32_t attributes = 0;
  auto size = GetVariableInto(u"Long", kVendor, &attributes, buffer);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 40u);
  EXPECT_EQ(buffer.size(), 40u);
  EXPECT_EQ(attributes, 3u);
  EXPECT_EQ(buffer[39], 0x5A);

  const uint8_t* kept = buffer.data();
  size = GetVariableInto(u"Short", kVendor, nullptr, buffer);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 2u);
  EXPECT_EQ(buffer.data(), kept);  // big enough: no new allocation
  EXPECT_EQ(buffer[1], 2);

  EXPECT_EQ(GetVariableInto(u"Missing", kVendor, nullptr, buffer).status(), base::kNotFound);
}

TEST_F(SupportTest, ReadVariableAllocAddsATerminatingZero) {
  firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7, {'f', 'r', '-', 'F', 'R'});
  auto variable = ReadVariableAlloc(u"PlatformLang", uefi::kGlobalVariableGuid);
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->size, 5u);
  EXPECT_EQ(variable->attributes, 7u);
  ASSERT_EQ(variable->bytes.size(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(variable->bytes.data())), "fr-FR");
  EXPECT_EQ(ReadVariableAlloc(u"Missing", kVendor).status(), base::kNotFound);
}

std::vector<uint8_t> Bytes(const DevicePath& path) { return {path.bytes().begin(), path.bytes().end()}; }

TEST_F(SupportTest, DevicePathsAreMadeInPoolAndAlwaysTerminated) {
  auto empty = CopyDevicePath(nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(Bytes(*empty), (std::vector<uint8_t>{0x7F, 0xFF, 4, 0}));
  EXPECT_TRUE(firmware.pool().Owns(empty->get()));

  // PCI(1|2) then a node of length 0 where the path should end.
  const uint8_t broken[] = {1, 1, 6, 0, 2, 1, 1, 1, 0, 0};
  auto copy = CopyDevicePath(reinterpret_cast<const uefi::DevicePathNode*>(broken));
  ASSERT_TRUE(copy);
  EXPECT_EQ(Bytes(*copy), (std::vector<uint8_t>{1, 1, 6, 0, 2, 1, 0x7F, 0xFF, 4, 0}));

  const uint8_t node[] = {3, 5, 6, 0, 9, 8};
  auto appended = AppendDevicePathNode(copy->get(), reinterpret_cast<const uefi::DevicePathNode*>(node));
  ASSERT_TRUE(appended);
  EXPECT_EQ(Bytes(*appended), (std::vector<uint8_t>{1, 1, 6, 0, 2, 1, 3, 5, 6, 0, 9, 8, 0x7F, 0xFF, 4, 0}));
  const uint8_t short_node[] = {3, 5, 2, 0};
  EXPECT_EQ(AppendDevicePathNode(nullptr, reinterpret_cast<const uefi::DevicePathNode*>(short_node)).status(),
            base::kInvalidParameter);

  auto joined = AppendDevicePath(copy->get(), appended->get());
  ASSERT_TRUE(joined);
  EXPECT_EQ(DevicePathSize(joined->get()), 6u + 12u + 4u);
  auto only_second = AppendDevicePath(nullptr, copy->get());
  ASSERT_TRUE(only_second);
  EXPECT_EQ(Bytes(*only_second), Bytes(*copy));

  firmware.pool().FailNth(1);
  EXPECT_EQ(CopyDevicePath(copy->get()).status(), base::kOutOfResources);
}

TEST_F(SupportTest, BuildFileDevicePathFollowsTheDevicesPath) {
  const uint8_t disk[] = {1, 1, 6, 0, 0, 3, 0x7F, 0xFF, 4, 0};
  const uefi::Handle device =
      firmware.handles().InstallOwned(nullptr, uefi::DevicePathNode::kGuid, const_cast<uint8_t*>(disk));
  auto path = BuildFileDevicePath(device, u"\\A.EFI");
  ASSERT_TRUE(path);
  const std::vector<uint8_t> expected = {1, 1,   6,  0,   0,    3,  // the device
                                         4, 4,   18, 0,   '\\', 0, 'A', 0,    '.',  0, 'E',
                                         0, 'F', 0,  'I', 0,    0, 0,   0x7F, 0xFF, 4, 0};
  EXPECT_EQ(Bytes(*path), expected);
  auto alone = BuildFileDevicePath(nullptr, u"X");
  ASSERT_TRUE(alone);
  EXPECT_EQ(Bytes(*alone), (std::vector<uint8_t>{4, 4, 8, 0, 'X', 0, 0, 0, 0x7F, 0xFF, 4, 0}));
}

TEST_F(SupportTest, FindConfigTableTakesTheFirstEntryOfTheGuid) {
  static int table = 7;
  EXPECT_EQ(FindConfigTable(kVendor), nullptr);
  ASSERT_EQ(uefi::Boot().InstallConfigurationTable(&kVendor, &table), 0u);
  EXPECT_EQ(FindConfigTable(kVendor), &table);
}

TEST_F(SupportTest, ReportStatusSendsTheCodeWithoutData) {
  EXPECT_EQ(ReportStatus(uefi::status_code::kProgressCode, 0x03051001), base::kSuccess);
  ASSERT_EQ(firmware.status_codes().reports().size(), 1u);
  const auto& report = firmware.status_codes().reports()[0];
  EXPECT_EQ(report.type, uefi::status_code::kProgressCode);
  EXPECT_EQ(report.value, 0x03051001u);
  EXPECT_EQ(report.instance, 0u);
  EXPECT_FALSE(report.caller);
  EXPECT_FALSE(report.data_type);
}

class NoStatusCodeTest : public test::FirmwareTest {
 protected:
  NoStatusCodeTest() : test::FirmwareTest(Options()) {}
  static fake::Options Options() {
    fake::Options options;
    options.status_code = false;
    return options;
  }
  void SetUp() override { ForgetStatusCodeProtocol(); }

  // A Status Code protocol of the test's own, which keeps the text of each debug line while it is alive.
  static uefi::EfiStatus EFIAPI Capture(uint32_t type, uint32_t value, uint32_t instance, const uefi::Guid* caller,
                                        const uefi::StatusCodeData* data) {
    if (type != uefi::status_code::kDebugCode || data == nullptr || !(data->Type == uefi::kStatusCodeStringDataGuid)) {
      return 0;
    }
    uefi::StatusCodeStringData record;
    std::memcpy(&record, data, sizeof record);
    if (record.StringType == uefi::StatusCodeStringType::kUnicode) lines.emplace_back(record.String.Unicode);
    return 0;
  }
  static inline std::vector<std::u16string> lines;
  uefi::StatusCodeProtocol capture_{Capture};
};

TEST_F(NoStatusCodeTest, DebugLinesMarkAnOverflow) {
  EXPECT_EQ(ReportStatus(uefi::status_code::kProgressCode, 1), base::kNotFound);
  EXPECT_EQ(DebugLine(u"lost"), base::kNotFound);

  lines.clear();
  firmware.handles().InstallOwned(nullptr, uefi::StatusCodeProtocol::kGuid, &capture_);
  EXPECT_EQ(DebugLine(u"Boot%04X %r\n", 3, base::kNotFound), base::kSuccess);
  const std::u16string long_text(1500, u'x');
  EXPECT_EQ(DebugLine(u"%s", long_text.c_str()), base::kSuccess);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], u"Boot0003 EFI_NOT_FOUND\n");
  const std::u16string mark = kDebugOverflowMark;
  ASSERT_EQ(lines[1].size(), kDebugLineBytes / 2 - 1);
  EXPECT_TRUE(lines[1].ends_with(mark));
  EXPECT_EQ(lines[1].find_first_not_of(u'x'), lines[1].size() - mark.size());
}

// A driver that names controllers through Component Name 2 in plain "en" only.
struct Namer2 {
  static uefi::EfiStatus EFIAPI Name(const uefi::ComponentName2*, const char*, char16_t**) {
    return base::kUnsupported.raw();
  }
  static uefi::EfiStatus EFIAPI Controller(const uefi::ComponentName2*, uefi::Handle, uefi::Handle,
                                           const char* language, char16_t** name) {
    if (std::string(language) != "en") return base::kUnsupported.raw();
    *name = const_cast<char16_t*>(u"Disk controller");
    return 0;
  }
  uefi::ComponentName2 protocol{Name, Controller, "en"};
};

// An older driver that names its children through Component Name in "eng".
struct Namer1 {
  static uefi::EfiStatus EFIAPI Name(const uefi::ComponentName*, const char*, char16_t**) {
    return base::kUnsupported.raw();
  }
  static uefi::EfiStatus EFIAPI Controller(const uefi::ComponentName*, uefi::Handle, uefi::Handle child,
                                           const char* language, char16_t** name) {
    if (std::string(language) != "eng" || child == nullptr) return base::kUnsupported.raw();
    *name = const_cast<char16_t*>(u"Partition");
    return 0;
  }
  uefi::ComponentName protocol{Name, Controller, "eng"};
};

TEST_F(SupportTest, GetControllerNameAsksTheManagingDriver) {
  constexpr uefi::Guid kBus = uefi::MakeGuid("0F3A6C28-7B19-4E55-8D02-61C9A4E7B3D8");
  static int bus_interface = 0;
  Namer2 driver;
  Namer1 child_driver;
  const uefi::Handle controller = firmware.handles().InstallOwned(nullptr, kBus, &bus_interface);
  const uefi::Handle agent = firmware.handles().InstallOwned(nullptr, uefi::ComponentName2::kGuid, &driver.protocol);
  const uefi::Handle child_agent =
      firmware.handles().InstallOwned(nullptr, uefi::ComponentName::kGuid, &child_driver.protocol);
  const uefi::Handle child = firmware.handles().InstallOwned(nullptr, kBus, &bus_interface);

  EXPECT_EQ(GetControllerName(controller, nullptr).status(), base::kNotFound);

  void* opened = nullptr;
  ASSERT_EQ(uefi::Boot().OpenProtocol(controller, &kBus, &opened, agent, controller, uefi::kOpenByDriver), 0u);
  auto name = GetControllerName(controller, nullptr);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::u16string(name->name), u"Disk controller");
  EXPECT_FALSE(name->of_child);

  ASSERT_EQ(uefi::Boot().CloseProtocol(controller, &kBus, agent, controller), 0u);
  ASSERT_EQ(uefi::Boot().OpenProtocol(controller, &kBus, &opened, child_agent, child, uefi::kOpenByChildController),
            0u);
  EXPECT_EQ(GetControllerName(controller, nullptr).status(), base::kNotFound);
  name = GetControllerName(controller, child);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::u16string(name->name), u"Partition");
  EXPECT_TRUE(name->of_child);
}

// The browser's side of BrowserCallback: hands out a configuration and keeps what is stored.
struct BrowserDouble {
  static uefi::EfiStatus EFIAPI Send(const uefi::FormBrowser2*, uefi::HiiHandle*, uint64_t, const uefi::Guid*, uint16_t,
                                     const uefi::ScreenDescriptor*, uefi::BrowserActionRequest*) {
    return base::kUnsupported.raw();
  }
  static uefi::EfiStatus EFIAPI Callback(const uefi::FormBrowser2*, uint64_t* size, char16_t* results, uint8_t retrieve,
                                         const uefi::Guid* guid, const char16_t* name) {
    if (guid == nullptr || !(*guid == kVendor) || name == nullptr || std::u16string(name) != u"Setup") {
      return base::kNotFound.raw();
    }
    if (retrieve == 0) {
      stored = results;
      return 0;
    }
    const uint64_t needed = (current.size() + 1) * sizeof(char16_t);
    if (*size < needed) {
      *size = needed;
      return base::kBufferTooSmall.raw();
    }
    std::memcpy(results, current.c_str(), needed);
    *size = needed;
    return 0;
  }
  static inline std::u16string current;
  static inline std::u16string stored;
  uefi::FormBrowser2 protocol{Send, Callback};
};

TEST_F(SupportTest, WriteBrowserVarBlockStoresTheBlockAsConfiguration) {
  const uint8_t block[] = {0x34, 0x12, 0, 0, 0xAB};
  EXPECT_EQ(WriteBrowserVarBlock(block, kVendor, u"Setup"), base::kNotFound);  // no Form Browser 2 yet

  BrowserDouble browser;
  BrowserDouble::current = u"OFFSET=0&WIDTH=2&VALUE=0000&OFFSET=4&WIDTH=1&VALUE=00";
  BrowserDouble::stored.clear();
  firmware.handles().InstallOwned(nullptr, uefi::FormBrowser2::kGuid, &browser.protocol);
  ASSERT_EQ(WriteBrowserVarBlock(block, kVendor, u"Setup"), base::kSuccess);

  // What Config Routing makes of the request that the values were stripped from.
  const std::u16string request =
      u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&OFFSET=0&WIDTH=2&OFFSET=4&WIDTH=1";
  auto* routing = *uefi::LocateProtocol<uefi::HiiConfigRouting>();
  char16_t* expected = nullptr;
  char16_t* progress = nullptr;
  ASSERT_EQ(routing->BlockToConfig(routing, request.c_str(), block, sizeof block, &expected, &progress), 0u);
  EXPECT_EQ(BrowserDouble::stored, std::u16string(expected));
  uefi::PoolFree(expected);

  EXPECT_EQ(WriteBrowserVarBlock(block, kVendor, u"Other"), base::kNotFound);  // the browser's answer, unchanged
}

}  // namespace
}  // namespace engine
