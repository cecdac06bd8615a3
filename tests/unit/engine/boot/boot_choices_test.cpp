// The generated choices of the order questions, on a running engine and the fake firmware.
#include "engine/boot/boot_choices.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/boot/boot_state.h"
#include "engine/boot/legacy_order.h"
#include "engine/core/engine.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/ifr_opcodes.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

using test::Hex;

constexpr HookTable kNoHooks({});
constexpr uefi::Guid kFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
constexpr uefi::Guid kEngineStrings = uefi::MakeGuid("1D6E2B4A-0C39-4E85-A7F2-5B8D9C3E6F01");

// One option opcode of a question, reduced to the fields the tests compare.
struct Choice {
  uint16_t text;
  uint8_t flags;
  uint16_t value;
};

class BootChoicesTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    test::SetupDataBuilder image = test::StandardBoardImage();
    image.AddPage({});
    // The setup image and the string packages must be in the firmware before Engine::Start, which
    // is given that firmware's image handle.
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    // The engine's own strings: the language name, and Enabled and Disabled at their ids.
    firmware.SetImagePackageList(fake::MakePackageList(
        kEngineStrings, {fake::MakeStringPackage("en-US", {u"English", u"", u"", u"", u"Enabled", u"Disabled"})}));
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    formset_ =
        firmware.hii_database().Add(fake::MakePackageList(kFormset, {fake::MakeStringPackage("en-US", {u"Boot"})}));
    // These records get a number and a description but no path or attributes. They are appended in
    // the order 1, 2, 3, which is the order the tests expect of the choices.
    for (uint16_t number : {1, 2, 3}) {
      BootOptionRecord record;
      record.number = number;
      record.description = *base::Text::Copy(number == 1 ? u"Windows" : number == 2 ? u"Shell" : u"Network");
      ASSERT_TRUE(engine_->boot().options.boot().Append(std::move(record)).ok());
    }
  }
  void TearDown() override {
    // The engine goes first, while the fake firmware it was started on has not yet been torn down.
    engine_.reset();
    test::FirmwareTest::TearDown();
  }
  // A one-of of u16 values with one template option, as a control of its own.
  FormControl& Control() {
    // The one-of opcode is 0x14 bytes long, and the 0x80 in its length byte opens a scope that the
    // closing 29 02 ends. Its store offset, at bytes 10 and 11, is 0. The option inside has text
    // id 1, flags 0 and value 0.
    code_ = Hex("0594 0100 0100 2100 0700 0000 00 01 0000 ffff 0100  0908 0100 00 01 0000  2902");
    FormControl control = *FormControl::Blank(0, 0);
    // The control refers to the bytes of code_ instead of copying them, so code_ must outlive it.
    // Each call of Control() replaces code_, so a test reads what it needs from an earlier control
    // before making the next.
    control.set_package(code_);
    control.SetQuestion(code_.data());
    control.record().hii_handle = reinterpret_cast<uintptr_t>(formset_);
    // The control is moved into the live table, so the caller gets the table's element and not the
    // local one.
    const size_t index = *engine_->tables().live().controls.Append(std::move(control));
    return engine_->tables().control_at(static_cast<uint32_t>(index));
  }
  // Reads back the question the engine generated: after the question opcode, each option gives a
  // choice, until the end opcode or bytes that do not parse.
  static std::vector<Choice> Choices(const FormControl& control) {
    std::vector<Choice> out;
    base::ByteReader in(control.question_code());
    (void)ReadIfrOpcode(in);  // the question
    while (!in.empty()) {
      auto op = ReadIfrOpcode(in);
      if (!op || op->code == ifr::kEnd) break;
      // In an option opcode the text id is at bytes 2 and 3, the flags at 4 and the value at 6 and
      // 7, low byte first. The type at byte 5 is skipped.
      out.push_back({static_cast<uint16_t>(op->bytes[2] | op->bytes[3] << 8), op->bytes[4],
                     static_cast<uint16_t>(op->bytes[6] | op->bytes[7] << 8)});
    }
    return out;
  }
  // Looks the id up in the formset's strings, not the engine's own, so a text found here was added
  // to, or already in, the package list the form uses.
  std::u16string Text(uint16_t id) {
    auto text = engine_->strings().GetHiiString(formset_, id);
    return text ? std::u16string(text->view()) : u"<none>";
  }

  std::unique_ptr<Engine> engine_;
  uefi::HiiHandle formset_ = nullptr;
  std::vector<uint8_t> code_;
};

// The last argument is the position of the default. With 1, the second choice has flags 0x11 where
// the first has 0x01, so 0x10 is the default mark.
TEST_F(BootChoicesTest, EveryOptionThenDisabledWithTheDefaultMarked) {
  FormControl& control = Control();
  ASSERT_EQ(engine_->choices().BuildOptionChoices(ChoiceList::kBoot, control, 1), base::kSuccess);
  const std::vector<Choice> choices = Choices(control);
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].value, 1);
  EXPECT_EQ(choices[1].value, 2);
  EXPECT_EQ(choices[2].value, 3);
  EXPECT_EQ(choices[3].value, engine_->boot().options.boot_placeholder());
  EXPECT_EQ(choices[0].flags, 0x01);
  EXPECT_EQ(choices[1].flags, 0x11);
  EXPECT_EQ(Text(choices[0].text), u"Windows");
  EXPECT_EQ(Text(choices[3].text), u"Disabled") << "the engine's text, in the formset's strings";
}

TEST_F(BootChoicesTest, ARenamedOptionKeepsItsStringUntilASettingChanges) {
  FormControl& first = Control();
  ASSERT_EQ(engine_->choices().BuildOptionChoices(ChoiceList::kBoot, first, 0), base::kSuccess);
  // Position 1 is option 2, "Shell". Its id is taken now, before the next Control() replaces the
  // bytes it is read from.
  const uint16_t id = Choices(first)[1].text;
  engine_->boot().options.boot()[1].description = *base::Text::Copy(u"UEFI Shell");
  FormControl& again = Control();
  ASSERT_EQ(engine_->choices().BuildOptionChoices(ChoiceList::kBoot, again, 0), base::kSuccess);
  EXPECT_EQ(Choices(again)[1].text, id);
  EXPECT_EQ(Text(id), u"UEFI Shell");

  // With this flag set, the next build gives the option a new string id instead of rewriting the
  // text under the old one.
  engine_->variables().settings_changed = true;
  FormControl& changed = Control();
  ASSERT_EQ(engine_->choices().BuildOptionChoices(ChoiceList::kBoot, changed, 0), base::kSuccess);
  EXPECT_NE(Choices(changed)[1].text, id);
}

// The value of a language choice is its position in the language list. Its text id belongs to the
// engine's package, so the control's handle has to change from the formset to the engine, or the
// ids would be looked up in the wrong strings.
TEST_F(BootChoicesTest, LanguagesBecomeChoicesOfTheEnginesOwnPackage) {
  FormControl& control = Control();
  ASSERT_EQ(BuildLanguageChoices(*engine_, control), base::kSuccess);
  const std::vector<Choice> choices = Choices(control);
  ASSERT_EQ(choices.size(), engine_->languages().count());
  for (size_t i = 0; i < choices.size(); ++i) {
    EXPECT_EQ(choices[i].value, i);
    EXPECT_EQ(choices[i].flags, 0x01);
    EXPECT_EQ(choices[i].text, engine_->languages().entries()[i].string_id);
  }
  EXPECT_EQ(control.record().hii_handle, reinterpret_cast<uintptr_t>(engine_->hii_handle()));
}

TEST_F(BootChoicesTest, AControlWithoutAnOptionToCopyIsLeftAlone) {
  FormControl& control = Control();
  // The length byte is 0x14 without the 0x80 scope bit, so the question holds no option to serve
  // as a template. After the failure the control must still point at these same bytes.
  code_ = Hex("0514 0100 0100 2100 0700 0000 00 01 0000 ffff 0100");
  control.set_package(code_);
  control.SetQuestion(code_.data());
  EXPECT_EQ(engine_->choices().BuildOptionChoices(ChoiceList::kBoot, control, 0), base::kNotFound);
  EXPECT_EQ(control.question_code().data(), code_.data());
}

TEST_F(BootChoicesTest, LegacyDevicesOfTheSelectedGroupAndAQuestionMovedOntoItsWords) {
  BootOptionRecord legacy;
  legacy.number = 7;
  legacy.path = *base::Buffer::CopyOf(Hex("0501 0800 0200 0000 7fff 0400"));
  legacy.group_offset = 40;
  for (const auto& [index, name] : {std::pair<uint16_t, const char16_t*>{3, u"USB 3 HDD"}, {1, u"SATA 0 HDD"}}) {
    // The devices are appended before the record is moved into the boot list, and with index 3
    // ahead of 1, so the choices show that this order is kept and not sorted.
    ASSERT_TRUE(legacy.devices.Append(BbsDevice{index, *base::Text::Copy(name)}).ok());
  }
  ASSERT_TRUE(engine_->boot().options.boot().Append(std::move(legacy)).ok());
  FormControl& control = Control();
  EXPECT_EQ(engine_->choices().BuildBbsDeviceChoices(control, 0), base::kNotFound) << "no group selected yet";

  // Group 0 is the legacy option, although it stands fourth in the boot list after three options
  // without devices.
  SelectBbsGroup(*engine_, 0);
  ASSERT_EQ(engine_->choices().BuildBbsDeviceChoices(control, 1), base::kSuccess);
  const std::vector<Choice> choices = Choices(control);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].value, 3);
  EXPECT_EQ(choices[1].value, 1);
  EXPECT_EQ(choices[1].flags, 0x11);
  EXPECT_EQ(choices[2].value, engine_->boot().options.boot_placeholder());
  EXPECT_EQ(Text(choices[0].text), u"USB 3 HDD");
  EXPECT_EQ(Text(choices[2].text), u"Disabled");
  // The group starts at byte 40 of LegacyDevOrder: its words at 46.
  const base::Bytes question = control.question_code();
  // Bytes 10 and 11 are the question's store offset, which the template had as 0. Here they must
  // read 2E 00, which is 46.
  EXPECT_EQ(question[10] | question[11] << 8, 46);
}

}  // namespace
}  // namespace engine
