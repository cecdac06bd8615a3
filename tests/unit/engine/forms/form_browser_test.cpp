// The engine's Form Browser 2 on the fake firmware: installed in place of another, SendForm's checks, and
// BrowserCallback reading and writing the engine's copy of a driver's variable.
#include "engine/forms/form_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/callback_state.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

using test::Hex;

constexpr HookTable kNoHooks({});
constexpr uefi::Guid kStore = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

uefi::EfiStatus EFIAPI OtherSendForm(const uefi::FormBrowser2*, uefi::HiiHandle*, uint64_t, const uefi::Guid*, uint16_t,
                                     const uefi::ScreenDescriptor*, uefi::BrowserActionRequest*) {
  return 0;
}

class FormBrowserTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    // Another driver's browser, which the engine replaces.
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&other_handle_, &uefi::FormBrowser2::kGuid,
                                                    uefi::InterfaceType::kNative, &other_),
              0u);
    test::SetupDataBuilder image = test::StandardBoardImage();
    image.AddVariable({u"Store", kStore, 7, 4, 0, 1}).AddVariable({u"Store", kStore, 7, 4, 0, 1});
    image.AddPage({});
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&drivers_[i], &uefi::DevicePathNode::kGuid,
                                                      uefi::InterfaceType::kNative, paths_[i].data()),
                0u);
      formsets_[i] = firmware.hii_database().Add(fake::MakePackageList(kStore, {}), drivers_[i]);
      engine_->tables().variable(kFirst + i).hii_handle = reinterpret_cast<uintptr_t>(formsets_[i]);
      const auto value = Hex(i == 0 ? "01020304" : "0a0b0c0d");
      ASSERT_TRUE(engine_->variables().SetCachedValue(kFirst + i, 0, 4, value.data()).ok());
    }
  }
  void TearDown() override {
    engine_.reset();
    for (int i = 0; i < 2; ++i) {
      uefi::Boot().UninstallProtocolInterface(drivers_[i], &uefi::DevicePathNode::kGuid, paths_[i].data());
    }
    uefi::Boot().UninstallProtocolInterface(other_handle_, &uefi::FormBrowser2::kGuid, &other_);
    test::FirmwareTest::TearDown();
  }
  // As a driver's callback would call it, with the engine's context of the first formset.
  base::Status Callback(uint64_t* size, char16_t* results, bool retrieve, const char16_t* name = u"Store",
                        int formset = 0) {
    CallbackState& state = engine_->callbacks();
    const InCallbackScope in_callback(state);
    const ScopedCallbackContext context(state.contexts, {formsets_[formset], kFirst + static_cast<uint32_t>(formset)});
    return BrowserCallback(*engine_, size, results, retrieve, &kStore, name);
  }
  std::vector<uint8_t> Cached(uint32_t index) {
    const auto& data = (*engine_->variables().current())[index].data;
    return std::vector<uint8_t>(data.data(), data.data() + data.size());
  }

  static constexpr uint32_t kFirst = 6;
  uefi::FormBrowser2 other_{OtherSendForm, nullptr};
  uefi::Handle other_handle_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::vector<uint8_t> paths_[2] = {Hex("01010600 0003 7fff0400"), Hex("01010600 0103 7fff0400")};
  uefi::Handle drivers_[2] = {nullptr, nullptr};
  uefi::HiiHandle formsets_[2] = {nullptr, nullptr};
};

TEST_F(FormBrowserTest, TheEnginesBrowserReplacesAnother) {
  auto browser = uefi::LocateProtocol<uefi::FormBrowser2>();
  ASSERT_TRUE(browser);
  EXPECT_NE((*browser)->SendForm, &OtherSendForm);
  auto handles = uefi::LocateHandles<uefi::FormBrowser2>();
  ASSERT_TRUE(handles);
  EXPECT_EQ(handles->handles().size(), 1u);
}

TEST_F(FormBrowserTest, RetrieveGivesTheBlocksWithoutTheHeader) {
  uint64_t size = 0;
  EXPECT_EQ(Callback(&size, nullptr, true), base::kBufferTooSmall);
  const std::u16string expected = u"OFFSET=0&WIDTH=4&VALUE=04030201";
  EXPECT_EQ(size, (expected.size() + 1) * 2);
  std::vector<char16_t> text(size / 2);
  ASSERT_EQ(Callback(&size, text.data(), true), base::kSuccess);
  EXPECT_EQ(std::u16string(text.data()), expected);

  // The other formset's record of the same GUID and name, when its driver calls.
  ASSERT_EQ(Callback(&size, text.data(), true, u"Store", 1), base::kSuccess);
  EXPECT_EQ(std::u16string(text.data()), u"OFFSET=0&WIDTH=4&VALUE=0d0c0b0a");
}

TEST_F(FormBrowserTest, StoreHonoursEachBlockAndTouchesNoNvram) {
  std::u16string config = u"OFFSET=2&WIDTH=1&VALUE=aa&OFFSET=0&WIDTH=1&VALUE=bb";
  uint64_t size = (config.size() + 1) * 2;
  ASSERT_EQ(Callback(&size, config.data(), false), base::kSuccess);
  EXPECT_EQ(Cached(kFirst), Hex("bb02aa04"));
  EXPECT_EQ(firmware.variables().Find(u"Store", kStore), nullptr);

  // A block past the variable's end is refused whole.
  config = u"OFFSET=0&WIDTH=1&VALUE=cc&OFFSET=3&WIDTH=2&VALUE=ffff";
  size = (config.size() + 1) * 2;
  EXPECT_TRUE(Callback(&size, config.data(), false).IsError());
  EXPECT_EQ(Cached(kFirst), Hex("bb02aa04"));
}

TEST_F(FormBrowserTest, RefusesCallsItCannotServe) {
  uint64_t size = 0;
  EXPECT_EQ(BrowserCallback(*engine_, &size, nullptr, true, &kStore, u"Store"), base::kUnsupported)
      << "outside a callback";
  EXPECT_EQ(Callback(&size, nullptr, true, u"Missing"), base::kNotFound);
  EXPECT_EQ(Callback(nullptr, nullptr, true), base::kInvalidParameter);
  size = 4;
  EXPECT_EQ(Callback(&size, nullptr, true), base::kInvalidParameter);
  {
    const InCallbackScope in_callback(engine_->callbacks());
    const ScopedCallbackContext context(engine_->callbacks().contexts, {formsets_[0], 500});
    size = 0;
    EXPECT_EQ(BrowserCallback(*engine_, &size, nullptr, true, nullptr, nullptr), base::kNotFound)
        << "no variable of that index";
    const ScopedCallbackContext setup(engine_->callbacks().contexts, {formsets_[0], 0});
    EXPECT_EQ(BrowserCallback(*engine_, &size, nullptr, true, nullptr, nullptr), base::kInvalidParameter)
        << "an EFI varstore";
  }
}

TEST_F(FormBrowserTest, SendFormChecksItsHandles) {
  EXPECT_EQ(SendForm(*engine_, nullptr, 1, nullptr), base::kInvalidParameter);
  uefi::HiiHandle without_forms[] = {formsets_[0], formsets_[1]};
  EXPECT_EQ(SendForm(*engine_, without_forms, 0, nullptr), base::kInvalidParameter);
  EXPECT_EQ(SendForm(*engine_, without_forms, 2, nullptr), base::kNotFound);
  engine_->post().flags.setup_running = 1;
  // The refusal is shown in a message box, which waits for a key.
  firmware.keyboard().PressAfter(std::chrono::milliseconds(60), {{0, u'\r'}, {0, 0}});
  EXPECT_EQ(SendForm(*engine_, without_forms, 2, nullptr), base::kUnsupported) << "not from inside setup";
  engine_->post().flags.setup_running = 0;
  EXPECT_FALSE(engine_->tables().state.send_form_active);
}

// Calls nest: each pop makes the call around it current again. The stack is bounded: a push beyond it is refused
// and its scope pops nothing, so the contexts below stay as they were.
TEST(CallbackContexts, NestAndStayBoundedBeyondTheirDepth) {
  CallbackContextStack stack;
  auto handle = [](uintptr_t n) { return reinterpret_cast<uefi::HiiHandle>(n); };
  {
    const ScopedCallbackContext outer(stack, {handle(1), 10});
    {
      const ScopedCallbackContext inner(stack, {handle(2), 20});
      EXPECT_EQ(stack.current().formset, handle(2));
    }
    EXPECT_EQ(stack.current().formset, handle(1));
    EXPECT_EQ(stack.current().variable_index, 10u);
  }
  EXPECT_EQ(stack.current().formset, nullptr);
  stack.Pop();  // popping an empty stack does nothing
  EXPECT_EQ(stack.depth(), 0u);

  for (uintptr_t n = 1; n <= CallbackContextStack::kDepth; ++n) ASSERT_TRUE(stack.Push({handle(n), 0}));
  {
    const ScopedCallbackContext refused(stack, {handle(99), 0});
    EXPECT_EQ(stack.depth(), CallbackContextStack::kDepth);
  }
  EXPECT_EQ(stack.depth(), CallbackContextStack::kDepth);
  EXPECT_EQ(stack.current().formset, handle(CallbackContextStack::kDepth));
}

}  // namespace
}  // namespace engine
