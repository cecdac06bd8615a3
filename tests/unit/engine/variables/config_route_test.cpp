// Reading and writing other drivers' variables through configuration strings, on the fake firmware.
#include "engine/variables/config_route.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fake_uefi/firmware.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/hii_config_access.h"

namespace engine {
namespace {

using test::Hex;

constexpr uefi::Guid kStore = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// Both functions are declared ahead of their bodies because Driver names them in its member
// initializer, while their bodies need Driver to be complete.
uefi::EfiStatus EFIAPI Extract(const uefi::HiiConfigAccess*, const char16_t* request, char16_t** progress,
                               char16_t** results);
uefi::EfiStatus EFIAPI Route(const uefi::HiiConfigAccess*, const char16_t* config, char16_t** progress);

// A driver with one buffer store of 8 bytes and one name/value pair "Speed"; it records what it was sent and
// whether the engine said it was inside a callback.
struct Driver {
  uefi::HiiConfigAccess access{Extract, Route, nullptr};
  // SetUp fills this in before any routing call, since Extract and Route dereference it without a
  // check.
  CallbackState* state = nullptr;
  std::vector<uint8_t> block = Hex("1122334455667788");
  std::u16string last_request;
  std::u16string answer_suffix;  // replaces the normal answer when set
  bool saw_in_callback = false;
  uefi::HiiHandle saw_context = nullptr;
};
// The protocol functions ignore the access pointer they get and find the recorder here instead.
// SetUp points it at the fixture's own Driver, so it is good for one test at a time.
Driver* driver = nullptr;

// Results of an extract call belong to the caller, who frees them as pool memory, so the answer
// can't stay in a std::u16string. One extra unit is copied to carry the terminator.
char16_t* PoolText(const std::u16string& text) {
  auto* out = static_cast<char16_t*>(uefi::PoolAllocate((text.size() + 1) * 2));
  std::memcpy(out, text.c_str(), (text.size() + 1) * 2);
  return out;
}

uefi::EfiStatus EFIAPI Extract(const uefi::HiiConfigAccess*, const char16_t* request, char16_t** progress,
                               char16_t** results) {
  driver->last_request = request;
  driver->saw_in_callback = driver->state->in_callback;
  // This has to be read during the call, because the engine's context stack is empty again once
  // the read returns.
  driver->saw_context = driver->state->contexts.current().formset;
  *progress = const_cast<char16_t*>(request) + driver->last_request.size();
  std::u16string answer = driver->last_request;
  if (!driver->answer_suffix.empty()) {
    answer = driver->answer_suffix;
  } else if (answer.ends_with(u"&Speed")) {
    // A name/value request names its element and nothing else, so the answer just completes it:
    // "&Speed" becomes "&Speed=0203&".
    answer += u"=0203&";
  } else {
    // OFFSET and WIDTH as the engine wrote them: one digit each in these tests.
    const size_t offset = answer[answer.find(u"&OFFSET=") + 8] - u'0';
    // "&WIDTH=" is seven characters and "&OFFSET=" above is eight, so each index lands on the
    // first digit after the equals sign.
    const size_t width = answer[answer.find(u"&WIDTH=") + 7] - u'0';
    answer += u"&VALUE=";
    // VALUE is one big number, so the bytes go out from the highest address down. Offset 2 and
    // width 3 cover 33 44 55 and give "&VALUE=554433".
    for (size_t i = width; i-- > 0;) {
      constexpr char16_t kDigits[] = u"0123456789abcdef";
      answer += kDigits[driver->block[offset + i] >> 4];
      answer += kDigits[driver->block[offset + i] & 0xF];
    }
  }
  *results = PoolText(answer);
  return 0;
}
// The string is recorded but not applied to the block, so write tests check last_request. Progress
// at the terminator tells the caller that the whole string was consumed.
uefi::EfiStatus EFIAPI Route(const uefi::HiiConfigAccess*, const char16_t* config, char16_t** progress) {
  driver->last_request = config;
  driver->saw_in_callback = driver->state->in_callback;
  *progress = const_cast<char16_t*>(config) + driver->last_request.size();
  return 0;
}

class ConfigRouteTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    own.state = &state;
    driver = &own;
    // The null handle makes the firmware create a new one, which then carries both the device path
    // and the config access. The package list is added under it next, which ties the formset to
    // this driver.
    ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                             &uefi::HiiConfigAccess::kGuid, &own.access, nullptr),
              0u);
    formset = firmware.hii_database().Add(fake::MakePackageList(kStore, {}), handle);
    variable.guid = kStore;
    std::memcpy(variable.name, u"Setup", sizeof(u"Setup"));
    variable.hii_handle = reinterpret_cast<uintptr_t>(formset);
    variable.size = 8;
  }
  void TearDown() override {
    // Both interfaces point into members of the fixture, so they must be gone from the handle
    // before those members are destroyed.
    uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                     &uefi::HiiConfigAccess::kGuid, &own.access, nullptr);
  }

  // These ten bytes reappear in the request's PATH element in memory order, unlike VALUE, which is
  // written as a number.
  std::vector<uint8_t> path = Hex("01010600 0003 7fff0400");
  uefi::Handle handle = nullptr;
  uefi::HiiHandle formset = nullptr;
  Driver own;
  CallbackState state;
  SetupVariable variable{};
};

TEST_F(ConfigRouteTest, ReadsARangeOfABufferStoreThroughRouting) {
  ConfigRoute route(state);
  auto value = route.ReadVariableByConfig(variable, 2, 3);
  ASSERT_TRUE(value) << value.status().raw();
  // The fake answered with the digits 554433, so this also proves that the engine turns them back
  // into memory order.
  EXPECT_EQ(std::vector<uint8_t>(value->data(), value->data() + value->size()), Hex("334455"));
  EXPECT_TRUE(own.last_request.ends_with(u"&PATH=0101060000037fff0400&OFFSET=2&WIDTH=3"));
  EXPECT_TRUE(own.saw_in_callback);
  EXPECT_EQ(own.saw_context, formset) << "the formset's context is pushed for the call";
  EXPECT_FALSE(state.in_callback);
  EXPECT_EQ(state.contexts.depth(), 0u);
}

TEST_F(ConfigRouteTest, ReadsANameValueStoreFromTheDriver) {
  // With this flag the variable's name is itself the element asked for, and no offset or width is
  // sent.
  variable.flags = variable_flag::kNameValue;
  std::memcpy(variable.name, u"Speed", sizeof(u"Speed"));
  auto value = ConfigRoute(state).ReadVariableByConfig(variable, 0, 2);
  ASSERT_TRUE(value) << value.status().raw();
  // The answer 0203 is a number, so its low byte 03 comes first in the buffer.
  EXPECT_EQ(std::vector<uint8_t>(value->data(), value->data() + value->size()), Hex("0302"));
}

TEST_F(ConfigRouteTest, RefusesAnAnswerWithoutItsFields) {
  // The canned answer has every element of a block answer except VALUE, which gives kNotFound
  // rather than an empty value.
  own.answer_suffix = u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=2";
  EXPECT_EQ(ConfigRoute(state).ReadVariableByConfig(variable, 0, 2).status(), base::kNotFound);
  variable.hii_handle = 0x1234;  // no such formset
  EXPECT_TRUE(ConfigRoute(state).ReadVariableByConfig(variable, 0, 2).status().IsError());
}

TEST_F(ConfigRouteTest, WritesTheWholeValueFromOffsetZero) {
  const auto data = Hex("3412");
  ASSERT_EQ(ConfigRoute(state).WriteVariableByConfig(variable, test::AsSpan(data)), base::kSuccess);
  // The bytes 34 12 are sent as the number 1234. The width is that of the data, 2, not the
  // variable's size of 8.
  EXPECT_TRUE(own.last_request.ends_with(u"&OFFSET=0&WIDTH=2&VALUE=1234"));
  EXPECT_TRUE(own.saw_in_callback);

  // The network driver's own store is never written.
  own.last_request.clear();
  variable.guid = uefi::MakeGuid("A31ABB16-C627-475B-988E-7EE0776740F3");
  std::memcpy(variable.name, u"UndiNVData", sizeof(u"UndiNVData"));
  // The write still reports success, and the string cleared above stays empty, which shows that
  // Route was not called.
  EXPECT_EQ(ConfigRoute(state).WriteVariableByConfig(variable, test::AsSpan(data)), base::kSuccess);
  EXPECT_TRUE(own.last_request.empty());
}

}  // namespace
}  // namespace engine
