// Question callbacks against a driver's Config Access, on a running engine and the fake firmware.
#include "engine/forms/question_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/forms/form_tables.h"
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
using test::kSetupGuid;

constexpr HookTable kNoHooks({});
constexpr uefi::Guid kFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// What the driver saw of each call, and what it answers.
struct Call {
  uefi::BrowserAction action;
  uint16_t question;
  uint8_t type;
  std::vector<uint8_t> value;
  std::u16string text;  // for STRING values: the text behind the id
  bool in_callback;
  uefi::HiiHandle context;
};
struct Driver {
  uefi::HiiConfigAccess access{nullptr, nullptr, &Driver::Callback};
  Engine* engine = nullptr;
  std::vector<Call> calls;
  base::Status answer = base::kSuccess;
  std::vector<uint8_t> replace;  // written over the value when set
  uefi::BrowserAction request = 0;

  static uefi::EfiStatus EFIAPI Callback(const uefi::HiiConfigAccess* self, uefi::BrowserAction action,
                                         uint16_t question, uint8_t type, void* value, uefi::BrowserAction* request) {
    auto& driver = *reinterpret_cast<Driver*>(const_cast<uefi::HiiConfigAccess*>(self));
    Call call{action,
              question,
              type,
              {},
              {},
              driver.engine->callbacks().in_callback,
              driver.engine->callbacks().contexts.current().formset};
    const auto* bytes = static_cast<const uint8_t*>(value);
    call.value.assign(bytes, bytes + 8);
    if (type == ifr_type::kString) {
      uint16_t id;
      std::memcpy(&id, value, 2);
      auto text = driver.engine->strings().GetHiiString(driver.engine->callbacks().contexts.current().formset, id);
      if (text) call.text = std::u16string(text->view());
    }
    driver.calls.push_back(call);
    if (action == 0 && !driver.replace.empty()) std::memcpy(value, driver.replace.data(), driver.replace.size());
    if (action == 0) *request = driver.request;
    return driver.answer.raw();
  }
};

class QuestionCallbacksTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    firmware.variables().Seed(u"Setup", kSetupGuid, 7, std::vector<uint8_t>(452, 0));
    test::SetupDataBuilder image = test::StandardBoardImage();
    test::SetupDataBuilder::Page root, page;
    image.AddPage(root).AddPage(page);
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    driver_.engine = engine_.get();
    ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle_, &uefi::DevicePathNode::kGuid, path_.data(),
                                                             &uefi::HiiConfigAccess::kGuid, &driver_.access, nullptr),
              0u);
    formset_ = firmware.hii_database().Add(
        fake::MakePackageList(kFormset, {fake::MakeStringPackage("en-US", {u"Prompt"})}), handle_);
  }
  void TearDown() override {
    engine_.reset();
    uefi::Boot().UninstallMultipleProtocolInterfaces(handle_, &uefi::DevicePathNode::kGuid, path_.data(),
                                                     &uefi::HiiConfigAccess::kGuid, &driver_.access, nullptr);
    test::FirmwareTest::TearDown();
  }

  // A control of page 1 for a question opcode (with its options and END), storing in Setup; returns its index.
  uint32_t AddControl(const std::vector<uint8_t>& code, EngineKind kind) {
    packages_.push_back(code);
    FormControl control = *FormControl::Blank(0, 0);
    control.set_package(packages_.back());
    control.SetQuestion(packages_.back().data());
    SetupControl& record = control.record();
    record.hii_handle = reinterpret_cast<uintptr_t>(formset_);
    record.kind = kind;
    record.variable_index = 0;
    record.question_id = static_cast<uint16_t>(code[6] | code[7] << 8);
    record.flags = control_flag::kCallback;
    FormTables& tables = engine_->tables();
    const uint32_t index = static_cast<uint32_t>(*tables.live().controls.Append(std::move(control)));
    FormPage& page = tables.live().pages[1];
    page.record().hii_handle = reinterpret_cast<uintptr_t>(formset_);
    EXPECT_TRUE(page.AppendControl(index).ok());
    return index;
  }
  std::vector<uint8_t> Cached(uint32_t offset, uint32_t width) {
    std::vector<uint8_t> out(width);
    engine_->variables().ReadCachedValue(0, offset, width, out.data(), Defaults::kCurrent);
    return out;
  }
  void Edit(uint32_t control, uint32_t offset, std::vector<uint8_t> bytes) {
    engine_->questions().SaveOldValue(&control);
    engine_->variables().SetCachedValue(0, offset, static_cast<uint32_t>(bytes.size()), bytes.data());
  }

  std::unique_ptr<Engine> engine_;
  Driver driver_;
  std::vector<uint8_t> path_ = Hex("01010600 0003 7fff0400");
  uefi::Handle handle_ = nullptr;
  uefi::HiiHandle formset_ = nullptr;
  std::vector<std::vector<uint8_t>> packages_;
};

// NUMERIC of u32 (flags 2), question 0x21 at offset 0x10.
const auto kNumeric = Hex("0797 0100 0100 2100 0100 1000 04 02 00000000 ffff0000 01000000 2902");
// PASSWORD of at most 8 characters, question 0x22 at offset 0x20.
const auto kPassword = Hex("0811 0100 0100 2200 0100 2000 04 0000 0800");

TEST_F(QuestionCallbacksTest, ChangingSendsTheTypedNewValueAndStoresWhatTheDriverReturns) {
  const uint32_t control = AddControl(kNumeric, EngineKind::kNumeric);
  Edit(control, 0x10, Hex("05000000"));
  driver_.replace = Hex("07000000");
  ASSERT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kSuccess);
  ASSERT_EQ(driver_.calls.size(), 2u);
  EXPECT_EQ(driver_.calls[0].action, 0u);
  EXPECT_EQ(driver_.calls[0].question, 0x21);
  EXPECT_EQ(driver_.calls[0].type, 2) << "UINT32 by the size flags";
  EXPECT_EQ(driver_.calls[0].value, Hex("05000000 00000000"));
  EXPECT_TRUE(driver_.calls[0].in_callback);
  EXPECT_EQ(driver_.calls[0].context, formset_);
  EXPECT_EQ(driver_.calls[1].action, 1u) << "CHANGED follows an accepted change";
  EXPECT_EQ(driver_.calls[1].value, Hex("07000000 00000000"));
  EXPECT_EQ(Cached(0x10, 4), Hex("07000000"));
  EXPECT_FALSE(engine_->callbacks().in_callback);
  EXPECT_EQ(engine_->callbacks().contexts.depth(), 0u);
}

TEST_F(QuestionCallbacksTest, AnErrorOrADiscardKeepsTheOldValue) {
  const uint32_t control = AddControl(kNumeric, EngineKind::kNumeric);
  Edit(control, 0x10, Hex("03000000"));
  driver_.answer = base::kUnsupported;
  EXPECT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kUnsupported);
  EXPECT_EQ(Cached(0x10, 4), Hex("00000000")) << "the veto keeps the value from before the change";
  EXPECT_EQ(driver_.calls.size(), 1u) << "no CHANGED after a veto";

  driver_.answer = base::kSuccess;
  driver_.request = action_request::kFormDiscard;
  Edit(control, 0x10, Hex("04000000"));
  EXPECT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kSuccess);
  EXPECT_EQ(Cached(0x10, 4), Hex("00000000")) << "a discard request keeps the driver's value out";

  // RETRIEVE answered with kNotFound still stores what the driver left in the value.
  driver_.request = 0;
  driver_.answer = base::kNotFound;
  engine_->variables().SetCachedValue(0, 0x10, 4, Hex("09000000").data());
  EXPECT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kRetrieve), base::kNotFound);
  EXPECT_EQ(Cached(0x10, 4), Hex("09000000"));
  EXPECT_EQ(engine_->questions().CallQuestionCallback(control, static_cast<CallbackAction>(9)), base::kUnsupported);
}

// The exit actions that a front end was asked for.
class AskedFrontEnd final : public SetupFrontEnd {
 public:
  base::Status RunGraphicalSetup(Engine&) override { return base::kUnsupported; }
  bool RunExitAction(uint16_t id) override {
    asked.push_back(id);
    return true;
  }
  std::vector<uint16_t> asked;
};

TEST_F(QuestionCallbacksTest, ResetSubmitAndExitRequestsAskTheFrontEndsExitQuestions) {
  const uint32_t control = AddControl(kNumeric, EngineKind::kNumeric);
  // Without a front end the requests ask nothing and the change stands.
  driver_.request = action_request::kSubmit;
  Edit(control, 0x10, Hex("02000000"));
  EXPECT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kSuccess);
  EXPECT_EQ(Cached(0x10, 4), Hex("02000000"));

  AskedFrontEnd front_end;
  engine_->set_front_end(&front_end);
  const struct {
    uint64_t request;
    uint16_t exit_action;
  } cases[] = {{action_request::kReset, 10}, {action_request::kSubmit, 1}, {action_request::kExit, 2}};
  for (const auto& c : cases) {
    front_end.asked.clear();
    driver_.request = c.request;
    Edit(control, 0x10, Hex("03000000"));
    EXPECT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kSuccess);
    EXPECT_EQ(front_end.asked, std::vector<uint16_t>{c.exit_action}) << c.request;
  }
  engine_->set_front_end(nullptr);
}

TEST_F(QuestionCallbacksTest, ATypedPasswordReachesTheDriverAndLeavesNoTextBehind) {
  const uint32_t control = AddControl(kPassword, EngineKind::kPassword);
  engine_->questions().SaveOldString(&control, u"hunter2");
  ASSERT_EQ(engine_->questions().CallQuestionCallback(control, CallbackAction::kChanging), base::kSuccess);
  ASSERT_FALSE(driver_.calls.empty());
  EXPECT_EQ(driver_.calls[0].type, ifr_type::kString);
  EXPECT_EQ(driver_.calls[0].text, u"hunter2");
  uint16_t id;
  std::memcpy(&id, driver_.calls[0].value.data(), 2);
  auto left = engine_->strings().GetHiiString(formset_, id);
  EXPECT_TRUE(!left || left->empty()) << "the string that carried the password is blanked";
  const std::vector<uint8_t> stored = Cached(0x20, 16);
  EXPECT_EQ(stored[0], 'h');
  EXPECT_EQ(stored[12], '2');
}

TEST_F(QuestionCallbacksTest, FormOpenReachesEveryCallbackQuestion) {
  AddControl(kNumeric, EngineKind::kNumeric);
  AddControl(kPassword, EngineKind::kPassword);
  engine_->questions().CallAllQuestionCallbacks(CallbackAction::kFormOpen);
  ASSERT_EQ(driver_.calls.size(), 2u);
  for (const Call& call : driver_.calls) {
    EXPECT_EQ(call.action, 3u);
    EXPECT_EQ(call.type, ifr_type::kUndefined);
  }
  EXPECT_FALSE(engine_->callbacks().pass);
}

}  // namespace
}  // namespace engine
