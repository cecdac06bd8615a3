#include <gtest/gtest.h>

#include <vector>

#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/objects/action_source.h"
#include "engine/popups/edit_control.h"
#include "engine/popups/edit_fields.h"
#include "engine/popups/list_box_control.h"
#include "engine/popups/post_menu.h"
#include "engine/strings/engine_string.h"
#include "engine/strings/hii_strings.h"
#include "tests/unit/engine/popups/popup_fixture.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_popups::PopupTest;
namespace scan = uefi::scan;

class MenuTest : public PopupTest {
 protected:
  uint16_t Text(const char16_t* text) {
    return AddEngineString(engine->strings(), engine->languages().entries(), kEngineStrings, text);
  }
  ListBoxItem Item(const char16_t* text, ListItemType type = ListItemType::kNormal) {
    ListBoxItem item{};
    item.string_id = Text(text);
    item.type = type;
    return item;
  }
  std::vector<ListBoxItem> Numbered(int count) {
    std::vector<ListBoxItem> items;
    for (int i = 0; i < count; ++i) {
      const std::u16string label = u"Option " + base::AsciiToUcs2(std::to_string(i + 1));
      items.push_back(Item(label.c_str()));
    }
    return items;
  }
  void Send(ListBoxControl& box, uefi::KeyData key) {
    std::unique_ptr<ActionSource> source = *ActionSource::Create();
    source->SetAction(KeyRecord{key.Key.ScanCode, key.Key.UnicodeChar, 0, 0, {}});
    (void)box.HandleAction(*source);
    (void)box.Draw();
  }
};

TEST_F(MenuTest, ALongListScrollsInAFixedWindowAndWraps) {
  ASSERT_TRUE(engine->text().SetScreenSize(80, 24).ok());
  std::vector<ListBoxItem> items = Numbered(40);
  ListBoxControl box(*engine);
  ListBoxDefinition definition;
  definition.count = static_cast<uint16_t>(items.size());
  definition.items = items.data();
  ASSERT_TRUE(box.SetListItems(definition).ok());
  ASSERT_TRUE(box.Draw().ok());
  EXPECT_EQ(box.height(), 14);
  EXPECT_TRUE(box.scroll_bar());
  EXPECT_EQ(box.last_visible() - box.first_visible() + 1, 12);
  EXPECT_TRUE(ScreenHas(u"Option 12"));
  EXPECT_FALSE(ScreenHas(u"Option 13"));
  for (int i = 0; i < 12; ++i) Send(box, Scan(scan::kDown));
  EXPECT_EQ(box.selected(), 12);
  EXPECT_EQ(box.first_visible(), 1) << "one step past the window moves it by one";
  EXPECT_TRUE(ScreenHas(u"Option 13"));
  for (int i = 0; i < 13; ++i) Send(box, Scan(scan::kUp));
  EXPECT_EQ(box.selected(), 39) << "Up from the first wraps to the last";
  EXPECT_EQ(box.last_visible(), 39);
  Send(box, Scan(scan::kDown));
  EXPECT_EQ(box.selected(), 0);
}

TEST_F(MenuTest, NavigationSkipsSeparatorsAndDisabledItems) {
  std::vector<ListBoxItem> items = {Item(u"First"), ListBoxItem{}, Item(u"Grey", ListItemType::kDisabled),
                                    Item(u"Fourth"), Item(u"Hidden hot key", ListItemType::kHotKeyOnly)};
  items[4].unicode_char = u'h';
  ListBoxControl box(*engine);
  ListBoxDefinition definition;
  definition.count = 5;
  definition.items = items.data();
  definition.trailing = 1;
  ASSERT_TRUE(box.SetListItems(definition).ok());
  ASSERT_TRUE(box.Draw().ok());
  EXPECT_EQ(box.height(), 4 + 2);
  EXPECT_FALSE(ScreenHas(u"Hidden"));
  Send(box, Scan(scan::kDown));
  EXPECT_EQ(box.selected(), 3);
  Send(box, Scan(scan::kUp));
  EXPECT_EQ(box.selected(), 0);
  Send(box, Scan(scan::kUp));
  EXPECT_EQ(box.selected(), 3) << "wraps to the last normal item";
  // A hot-key-only item reports itself and leaves the highlight alone.
  struct Listener : ObjectListener {
    void OnObjectResult(EngineObject&, const CallbackRecord* record) override {
      if (record != nullptr) index = std::get<ItemChosen>(*record).index;
    }
    int index = -1;
  } listener;
  CallbackRecord cookie;
  (void)box.SetCallback(&listener, &cookie);
  Send(box, Char(u'h'));
  EXPECT_EQ(listener.index, 4);
  EXPECT_EQ(box.selected(), 3);
}

// A box of a control's choices reads them from the control's forms code: a check box shows the engine's two texts,
// a one-of its options but those hidden.
TEST_F(MenuTest, AControlsChoicesComeFromItsFormsCode) {
  struct HideAll final : OptionConditions {
    bool IsSuppressed(base::Bytes) override { return true; }
  } hide_all;
  const auto lo = [](uint16_t id) { return static_cast<uint8_t>(id & 0xFF); };
  const auto hi = [](uint16_t id) { return static_cast<uint8_t>(id >> 8); };
  const uint16_t disabled = strings::kDisabled, enabled = strings::kEnabled;
  const std::vector<uint8_t> check_box = {ifr::kCheckbox, 14, lo(enabled), hi(enabled), 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                          ifr::kEnd,      2};
  const std::vector<uint8_t> one_of = {ifr::kOneOf,
                                       0x80 | 17,
                                       lo(disabled),
                                       hi(disabled),
                                       0,
                                       0,
                                       2,
                                       0,
                                       1,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       1,
                                       1,  //
                                       ifr::kOneOfOption,
                                       7,
                                       lo(enabled),
                                       hi(enabled),
                                       0,
                                       0,
                                       0,  //
                                       ifr::kSuppressIf,
                                       0x80 | 2,
                                       ifr::kTrue,
                                       2,  //
                                       ifr::kOneOfOption,
                                       7,
                                       lo(disabled),
                                       hi(disabled),
                                       0,
                                       0,
                                       1,
                                       ifr::kEnd,
                                       2,  //
                                       ifr::kEnd,
                                       2};
  const struct {
    const std::vector<uint8_t>* code;
    std::vector<uint16_t> ids;
    const char16_t* title;
  } cases[] = {{&check_box, {disabled, enabled}, u"Enabled"}, {&one_of, {enabled}, u"Disabled"}};
  for (const auto& c : cases) {
    FormControl control = *FormControl::Blank(0, 0);
    control.record().hii_handle = HandleValue(kEngineStrings);
    control.record().flags = control_flag::kParsed;
    control.set_package(base::Bytes(*c.code));
    control.SetQuestion(c.code->data());
    ListBoxControl box(*engine);
    ASSERT_TRUE(box.InitializeOptions(control, hide_all).ok());
    ASSERT_EQ(box.count(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(box.items()[i].string_id, c.ids[i]) << i;
    ASSERT_TRUE(box.Draw().ok());
    EXPECT_TRUE(ScreenHas(c.title));
  }
}

uint64_t calls = 0;
uefi::EfiStatus EFIAPI CountCall(uint64_t context, void*, uint64_t index) {
  calls += context + index;
  return 0;
}

TEST_F(MenuTest, APostMenuRunsUntilAnItemWithoutFunctionIsChosen) {
  engine->post().state = PostState::kPostWait;
  std::vector<ListBoxItem> items = {Item(u"Disabled", ListItemType::kDisabled), Item(u"Counter"), Item(u"Boot")};
  items[1].function = reinterpret_cast<uint64_t>(&CountCall);
  items[1].context = 100;
  calls = 0;
  uint16_t selection = 0;
  Keys({Char(u'\r'), Scan(scan::kDown), Char(u'\r')});
  ASSERT_TRUE(
      RunPostMenu(*engine, nullptr, Text(u"Boot menu"), Text(u"Up and Down choose"), items.data(), 3, &selection).ok());
  EXPECT_EQ(calls, 101u) << "the first enabled item was selected and its function ran once";
  EXPECT_EQ(selection, 2);
  EXPECT_FALSE(ScreenHas(u"Boot menu")) << "the screen under the menu is back";
}

TEST_F(MenuTest, EscapeEndsAMenuOnlyWithoutInactiveItems) {
  engine->post().state = PostState::kPostWait;
  std::vector<ListBoxItem> items = {Item(u"One"), Item(u"Two")};
  uint16_t selection = 0;
  Keys({Scan(scan::kEscape)});
  EXPECT_EQ(RunPostMenu(*engine, nullptr, 0, 0, items.data(), 2, &selection).status(), base::kAborted);

  items.push_back(Item(u"Setup", ListItemType::kInactive));
  items[2].scan_code = scan::kF2;
  Keys({Scan(scan::kEscape), Scan(scan::kF2)});
  EXPECT_EQ(RunPostMenu(*engine, nullptr, 0, 0, items.data(), 3, &selection).status(), base::kAborted);
  EXPECT_EQ(firmware.keyboard().pending(), 0u) << "Escape did nothing; F2 ended the menu";

  std::vector<ListBoxItem> none = {Item(u"Off", ListItemType::kDisabled), Item(u"Gone", ListItemType::kInactive)};
  EXPECT_EQ(RunPostMenu(*engine, nullptr, 0, 0, none.data(), 2, &selection).status(), base::kUnsupported);
}

class FieldsTest : public MenuTest {};

uint8_t EFIAPI NoDots(uint64_t, uint64_t c, const char16_t*) { return c != u'.'; }
const FieldValidator no_dots = NoDots;

TEST_F(FieldsTest, FiltersAdmitOnlyTheirCharacters) {
  const struct {
    uint8_t filter;
    char16_t c;
    bool admitted;
  } cases[] = {{1, u'7', true}, {1, u'a', false}, {1, u'-', false}, {2, u'Q', true}, {2, u'.', false},
               {3, u'z', true}, {3, u'5', true},  {3, u'!', false}, {0, u'!', true}};
  for (const auto& c : cases) {
    EXPECT_EQ(FieldAdmits(c.filter, nullptr, 0, c.c, u""), c.admitted) << int{c.filter} << " " << char(c.c);
  }
  EXPECT_FALSE(FieldAdmits(4, no_dots, 0, u'.', u""));
  EXPECT_TRUE(FieldAdmits(4, no_dots, 0, u',', u""));
}

TEST_F(FieldsTest, EnterOnTheLastFieldCopiesEveryTextBack) {
  char16_t pin[5] = u"12";
  char16_t name[9] = u"";
  EditFieldDefinition fields[2] = {{Text(u"PIN"), 4, 1, 1, {}, pin}, {Text(u"Name"), 8, 0, 0, {}, name}};
  void* handle = engine->hii_handle();
  Typed(u"3a-4\r");
  firmware.keyboard().PressAfter(400ms, {{0, u'J'}, {0, 0}});
  firmware.keyboard().PressAfter(460ms, {{0, u'o'}, {0, 0}});
  firmware.keyboard().PressAfter(520ms, {{0, u'\r'}, {0, 0}});
  ASSERT_TRUE(RunEditFieldsPopup(*engine, handle, Text(u"Unlock"), fields, 2, nullptr).ok());
  EXPECT_EQ(std::u16string_view(pin), u"1234");
  EXPECT_EQ(std::u16string_view(name), u"Jo");

  Typed(u"9");
  firmware.keyboard().PressAfter(200ms, {{scan::kEscape, 0}, {0, 0}});
  EXPECT_EQ(RunEditFieldsPopup(*engine, handle, 0, fields, 2, nullptr).status(), base::kAborted);
  EXPECT_EQ(std::u16string_view(pin), u"1234") << "Escape leaves the buffers";

  EditFieldDefinition empty[1] = {{Text(u"X"), 0, 0, 0, {}, name}};
  EXPECT_EQ(RunEditFieldsPopup(*engine, handle, 0, empty, 1, nullptr).status(), base::kInvalidParameter);
  EXPECT_EQ(RunEditFieldsPopup(*engine, nullptr, 0, fields, 2, nullptr).status(), base::kUnsupported);
}

TEST_F(FieldsTest, AMaskedEditBoxShowsStarsAndEscapeRestoresTheText) {
  uint8_t opcode[17] = {kPasswordOpcode, 17};
  const uint16_t prompt = Text(u"Password");
  opcode[2] = static_cast<uint8_t>(prompt);
  opcode[3] = static_cast<uint8_t>(prompt >> 8);
  opcode[15] = 6;
  SetupControl record{};
  record.hii_handle = kEngineHandleValue;
  record.flags = control_flag::kParsed;
  record.question = reinterpret_cast<uint64_t>(opcode);
  PopupEditControl box(*engine);
  ASSERT_TRUE(box.SetEditText(u"ab").ok());
  box.SetEchoMode(1);
  ASSERT_TRUE(box.Initialize(record).ok());
  std::unique_ptr<ActionSource> source = *ActionSource::Create();
  const auto type = [&](uint16_t scan_code, char16_t c) {
    source->SetAction(KeyRecord{scan_code, c, 0, 0, {}});
    (void)box.HandleAction(*source);
  };
  for (char16_t c : std::u16string_view(u"c\u00e9defgh")) type(0, c);
  EXPECT_EQ(box.text(), u"abcdef") << "only ' ' to '~', and never past the maximum";
  ASSERT_TRUE(box.Draw().ok());
  EXPECT_TRUE(ScreenHas(u"******"));
  EXPECT_FALSE(ScreenHas(u"abc"));
  type(scan::kEscape, 0);
  EXPECT_EQ(box.text(), u"ab");
  type(0, u'\b');
  type(0, u'\b');
  type(0, u'\b');
  EXPECT_EQ(box.text(), u"");
}

}  // namespace
}  // namespace engine
