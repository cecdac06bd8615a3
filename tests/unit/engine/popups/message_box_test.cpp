#include <gtest/gtest.h>

#include "engine/boot/launch.h"
#include "engine/core/post_services.h"
#include "engine/objects/action_source.h"
#include "engine/popups/message_box_control.h"
#include "engine/popups/popup_state.h"
#include "engine/popups/post_boxes.h"
#include "engine/strings/engine_string.h"
#include "tests/unit/engine/popups/popup_fixture.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_popups::PopupTest;
namespace scan = uefi::scan;

class MessageBoxTest : public PopupTest {
 protected:
  uint16_t Text(const char16_t* text) {
    return AddEngineString(engine->strings(), engine->languages().entries(), kEngineStrings, text);
  }

  std::unique_ptr<MessageBoxControl> Box(MessageBoxTemplate& tmpl, uint8_t type) {
    std::unique_ptr<MessageBoxControl> box = *MessageBoxControl::Create(*engine);
    SetupControl record{};
    record.hii_handle = tmpl.hii_handle;
    record.flags = control_flag::kParsed;
    record.question = reinterpret_cast<uint64_t>(&tmpl);
    EXPECT_TRUE(box->Initialize(record).ok());
    box->SetMessageBoxType(type);
    return box;
  }
};

TEST_F(MessageBoxTest, ALongTextWrapsInABoxOfAtMost45Columns) {
  MessageBoxTemplate tmpl;
  tmpl.title = Text(u"Notice");
  tmpl.text = Text(u"The quick brown fox jumps over the lazy dog and keeps on running");
  std::unique_ptr<MessageBoxControl> box = Box(tmpl, 1);
  ASSERT_TRUE(box->Draw().ok());
  EXPECT_EQ(box->width(), 45);
  EXPECT_EQ(box->height(), 2 + 6);  // two lines, the frame, the margins, the separator and the button row
  EXPECT_TRUE(ScreenHas(u" Notice "));
  EXPECT_TRUE(ScreenHas(u"Ok"));
  // The box is centred on the 100 by 31 screen.
  EXPECT_EQ(box->column(), (100 - 45) / 2);
  EXPECT_EQ(engine->text().CharacterAt(box->column(), box->row()), u'\u250C');
}

TEST_F(MessageBoxTest, ButtonsAnswerByKey) {
  const struct {
    const char* what;
    uint8_t type;
    std::initializer_list<uefi::KeyData> keys;
    uint8_t answer;
  } cases[] = {
      {"Enter on Ok", 0x12, {Char(u'\r')}, 0},
      {"Escape with Ok selected", 0x12, {Scan(scan::kEscape)}, 1},
      {"Right then Enter: Cancel", 0x12, {Scan(scan::kRight), Char(u'\r')}, 1},
      {"Right twice stays on No", 0x13, {Scan(scan::kRight), Scan(scan::kRight), Char(u'\r')}, 1},
      {"Left back to Yes", 0x13, {Scan(scan::kRight), Scan(scan::kLeft), Char(u'\r')}, 0},
      {"Ok alone ignores Right", 0x01, {Scan(scan::kRight), Char(u'\r')}, 0},
  };
  for (const auto& c : cases) {
    Keys(c.keys);
    uint8_t answer = 99;
    EXPECT_TRUE(ShowPostMessageBox(*engine, u"Question", u"Go on?", c.type, &answer).ok()) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

TEST_F(MessageBoxTest, TheTypeSetsJustificationAndLabels) {
  MessageBoxTemplate tmpl;
  tmpl.text = Text(u"Left\r\nlonger line");
  std::unique_ptr<MessageBoxControl> box = Box(tmpl, 0x12);
  ASSERT_TRUE(box->Draw().ok());
  EXPECT_EQ(box->text_area().justification(), Justification::kLeft);
  EXPECT_TRUE(ScreenHas(u"Cancel"));
  const std::u16string text_row = ScreenRow(box->row() + 2);
  EXPECT_EQ(text_row.find(u"Left"), box->column() + 1u);
}

TEST_F(MessageBoxTest, ALabelListWithoutLabelsShowsOkAlone) {
  MessageBoxTemplate tmpl;
  tmpl.text = Text(u"Nothing to choose");
  std::unique_ptr<MessageBoxControl> box = Box(tmpl, 4);
  ASSERT_TRUE(box->Draw().ok());
  EXPECT_TRUE(ScreenHas(u" Ok "));
}

TEST_F(MessageBoxTest, TheProgressBarIsClampedAndShowsItsPercent) {
  const struct {
    uint64_t percent;
    std::u16string_view label;
    size_t blocks;
  } cases[] = {{0, u" 0% ", 0}, {50, u" 50% ", 0}, {150, u" 100% ", 0}};
  for (const auto& c : cases) {
    MessageBoxTemplate tmpl;
    tmpl.text = Text(u"Copying the settings to the backup store");
    std::unique_ptr<MessageBoxControl> box = Box(tmpl, 5);
    box->set_percent(c.percent);
    ASSERT_TRUE(box->Draw().ok());
    EXPECT_TRUE(ScreenRow(box->row() + box->height() - 3u).find(c.label) != std::u16string::npos) << c.percent;
    const std::u16string bar = ScreenRow(box->row() + box->height() - 2u);
    const size_t blocks = std::count(bar.begin(), bar.end(), u'\u2588');
    if (c.percent == 0) EXPECT_EQ(blocks, 0u);
    if (c.percent == 50) EXPECT_EQ(blocks, (box->width() - 2u) / 2);
    if (c.percent >= 100) EXPECT_EQ(blocks, box->width() - 2u);
  }
}

TEST_F(MessageBoxTest, OptionsBoxChecksItsArguments) {
  const uint16_t labels[5] = {56, 57, 58, 59, 56};
  const KeyFilter filter = {0, u'x', 0};
  const struct {
    const char* what;
    OptionsBoxRequest request;
    base::Status status;
  } cases[] = {
      {"no title", {nullptr, u"m", nullptr, 0, 4, labels, 2}, base::kInvalidParameter},
      {"labels kind without labels", {u"t", u"m", nullptr, 0, 4, nullptr, 0}, base::kInvalidParameter},
      {"a count without labels", {u"t", u"m", nullptr, 0, 1, nullptr, 2}, base::kInvalidParameter},
      {"a filter count without filters", {u"t", u"m", nullptr, 0, 1, nullptr, 0, nullptr, 1}, base::kInvalidParameter},
      {"five labels", {u"t", u"m", nullptr, 0, 4, labels, 5}, base::kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunMessageBoxWithOptions(*engine, c.request, nullptr, nullptr).status(), c.status) << c.what;
  }
  (void)filter;
}

TEST_F(MessageBoxTest, OptionsBoxAnswersWithALabelOrEndsOnAFilterKey) {
  const uint16_t labels[4] = {56, 57, 58, 59};
  OptionsBoxRequest request{u"Choose", u"Pick one of four", u"F1 help", 0, 4, labels, 4};
  Keys({Scan(uefi::scan::kRight), Scan(uefi::scan::kRight), Char(u'\r')});
  uint8_t answer = 99;
  ASSERT_TRUE(RunMessageBoxWithOptions(*engine, request, &answer, nullptr).ok());
  EXPECT_EQ(answer, 2);

  const KeyFilter filters[] = {{uefi::scan::kF1, 0, 0}};
  request.filters = filters;
  request.filter_count = 1;
  Keys({Char(u'q'), Scan(uefi::scan::kF1)});
  answer = 99;
  KeyFilter pressed{};
  ASSERT_TRUE(RunMessageBoxWithOptions(*engine, request, &answer, &pressed).ok());
  EXPECT_EQ(answer, 99) << "a filter key leaves the answer unwritten";
  EXPECT_EQ(pressed.scan_code, uefi::scan::kF1);
}

TEST_F(MessageBoxTest, AnInfoBoxStaysUntilItsTimerErasesIt) {
  engine->post().state = PostState::kPostWait;
  engine->text().ClearTextScreen();
  ASSERT_TRUE(RunInfoBox(*engine, u"Wait", u"Checking the drives", 0, nullptr).ok());
  EXPECT_TRUE(ScreenHas(u"Checking the drives"));
  firmware.clock().Advance(10s);
  EXPECT_TRUE(ScreenHas(u"Checking the drives"));

  uefi::Event event = nullptr;
  ASSERT_TRUE(RunInfoBox(*engine, u"Wait", u"Reading the stick", 3, &event).ok());
  EXPECT_NE(event, nullptr);
  EXPECT_TRUE(ScreenHas(u"Reading the stick"));
  EXPECT_FALSE(ScreenHas(u"Checking the drives")) << "a new box replaces the old";
  firmware.clock().Advance(2900ms);
  EXPECT_TRUE(ScreenHas(u"Reading the stick"));
  firmware.clock().Advance(200ms);
  // At POST too the box is erased: what it covered is back, on screen and on the console.
  EXPECT_FALSE(ScreenHas(u"Reading the stick"));
  EXPECT_EQ(firmware.console().Row(15).find(u"Reading"), std::u16string::npos);
  EXPECT_EQ(engine->popups().shown_info_box, nullptr);
}

TEST_F(MessageBoxTest, AProgressBoxOpensUpdatesAndCloses) {
  engine->text().ClearTextScreen();
  void* handle = nullptr;
  ASSERT_TRUE(RunProgressBox(*engine, 1, u"Update", u"Writing", u"Do not switch off", 0, &handle, nullptr).ok());
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(ScreenHas(u" 0% "));
  EXPECT_TRUE(ScreenHas(u"Do not switch off"));
  firmware.keyboard().PressCharacter(u'k');
  KeyFilter key{};
  ASSERT_TRUE(RunProgressBox(*engine, 2, nullptr, u"Verifying", nullptr, 40, &handle, &key).ok());
  EXPECT_TRUE(ScreenHas(u" 40% "));
  EXPECT_TRUE(ScreenHas(u"Verifying"));
  EXPECT_EQ(key.unicode_char, u'k');
  void* stranger = &key;
  EXPECT_EQ(RunProgressBox(*engine, 2, nullptr, nullptr, nullptr, 50, &stranger, nullptr).status(),
            base::kInvalidParameter);
  ASSERT_TRUE(RunProgressBox(*engine, 3, nullptr, nullptr, nullptr, 0, &handle, nullptr).ok());
  EXPECT_FALSE(ScreenHas(u"Verifying"));
}

TEST_F(MessageBoxTest, TheSecureBootNoticeStandsOnABlankScreenAndGivesTheStateBack) {
  engine->post().state = PostState::kBooting;
  engine->text().PutString(0, 3, u"POST line", 0x07);
  engine->text().MarkRowsDirty(3, 3);
  engine->text().FlushScreen();
  firmware.console().ClearLog();
  Keys({Char(u'\r')});
  ShowSecureBootViolation(*engine, base::kSecurityViolation, ViolationKind::kUefiImage);
  bool shown = false;
  for (const fake::TextOutput::Call& call : firmware.console().calls()) {
    shown = shown || call.text.find(u"Secure Boot Violation") != std::u16string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(engine->post().state, PostState::kBooting);
  // What the screen held before the notice does not come back with the screen the notice put back.
  EXPECT_FALSE(ScreenHas(u"POST line"));
  EXPECT_EQ(firmware.console().Row(3).find(u"POST"), std::u16string::npos);
}

}  // namespace
}  // namespace engine
