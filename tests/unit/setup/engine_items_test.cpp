// Rows, values and events of engine controls, on the engine's real tables built from a small formset on the fake
// firmware.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/question_fields.h"
#include "engine/variables/variable_cache.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/hot_keys.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/page_display.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "uefi/firmware_volume.h"

namespace setup {
namespace {

using engine::ifr::kDate;
using engine::ifr::kNumeric;
using engine::ifr::kOneOfOption;
using engine::ifr::kPassword;

// Built from an empty list, so the engine in SetUp starts with no hooks of its own given to it.
constexpr engine::HookTable kNoHooks({});
// One GUID names both the formset and the package list that carries it. SetUp compares page
// identities with it to find the two test forms, and later tests look the pages up by it again.
constexpr uefi::Guid kItemsFormset = uefi::MakeGuid("6B2E4C81-0F3D-4A57-9C16-2E8D7A5B4F90");
// The var store in the formset and the variable seeded in SetUp must share this GUID and the name
// ItemsConfig, or the questions would not find the seeded bytes.
constexpr uefi::Guid kItemsStore = uefi::MakeGuid("D41A7E35-8C62-4B09-A3F5-71C0E9B26D48");

// A file that cannot be opened gives an empty vector, not an error, because the stream iterators
// meet the end at once. SetUp therefore asserts that setup_data.bin is not empty before it builds
// the section.
std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Strings 1-15 of the formset.
const std::vector<std::u16string> kStrings = {u"Items", u"Main",   u"Settings", u"Quick Boot", u"Mode",
                                              u"Low",   u"Middle", u"High",     u"Count",      u"Password",
                                              u"Day",   u"More",   u"Other",    u"Too low",    u"Help of Quick Boot"};

// One form with a control of every kind that rows are built for, and a second form that the link opens. The store
// ItemsConfig: checkbox at 0, a 4-byte one-of at 1, a numeric at 5, a password at 7, a date at 11.
std::vector<uint8_t> ItemsFormset() {
  // Prompts are string numbers, counted from 1 in kStrings: the checkbox's 4 is "Quick Boot", the
  // one-of's 5 is "Mode". After the prompt, a question takes its question id, the store id and the
  // byte offset in the store. Control order matters too, since the tests address rows by position.
  engine::testing::Formset f;
  // Store 1 has attributes 7 and 16 bytes. The seeded variable in SetUp has to use the same
  // attributes and fill the same 16 bytes.
  f.Begin(kItemsFormset, 1).VarStoreEfi(1, kItemsStore, 7, 16, "ItemsConfig");
  f.Form(1, 2);
  f.Subtitle(3);
  f.Question(engine::ifr::kCheckbox, 4, 1, 1, 0, 0, {0});
  // The last argument is the size code: 2 means four-byte values, so the one-of covers offsets 1
  // to 4 and the numeric can start at 5.
  f.OneOf(5, 2, 1, 1, 2);
  // An option holds its string number, a flags byte, a type byte and its value, little-endian.
  // Here that is string 6 ("Low"), no flags, a 32-bit number, value 1. The values run from 1 to 3
  // while list indexes run from 0 to 2, so a mix-up of index and value shows in the tests.
  f.Op(kOneOfOption, {6, 0, 0, 2, 1, 0, 0, 0});
  // Flag 0x10 marks "Middle", value 2, as the default option.
  f.Op(kOneOfOption, {7, 0, 0x10, 2, 2, 0, 0, 0});
  f.Op(kOneOfOption, {8, 0, 0, 2, 3, 0, 0, 0});
  f.End();
  // Two bytes, unsigned decimal, 10 to 1000 in steps of 5.
  f.Question(kNumeric, 9, 3, 1, 5, 0, {0x11, 10, 0, 0xE8, 0x03, 5, 0});
  // Lengths 1 to 2 characters. At two bytes a character the password fills offsets 7 to 10, right
  // up to the date at 11.
  f.Question(kPassword, 10, 4, 1, 7, 0, {1, 0, 2, 0});
  f.Question(kDate, 11, 5, 1, 11, 0, {0x00});
  // The check complains with string 14, "Too low", when question 3 equals 0. It is a control of
  // the form without a row, so the row count stays below the control count.
  f.Check(engine::ifr::kInconsistentIf, 14).EqIdVal(3, 0).End();
  f.Ref(12, 2);
  f.End();
  f.Form(2, 13);
  // A choice of 300 two-byte values.
  f.OneOf(5, 6, 1, 12, 1);
  // More options than one byte can number, so each value is split into a low and a high byte: 299
  // is stored as 0x2B, 0x01.
  for (uint16_t v = 0; v < 300; ++v) {
    f.Op(kOneOfOption, {6, 0, 0, 1, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  // Three scopes are still open here and are closed from the inside out: the one-of, the second
  // form and the formset.
  f.End();
  f.End();
  f.End();
  const std::vector<uint8_t> forms = f.Package();
  // Strings travel in the same package list as the forms that refer to them. Inserting a text into
  // the middle of kStrings would shift every later string number used above.
  return fake::MakePackageList(kItemsFormset, {forms, fake::MakeStringPackage("en-US", kStrings)});
}

// Starts a real engine on the fake firmware and gives each test an item context with recording
// page services. Tests build rows under list_, read them with GetItemValue and BuildWidgetData,
// and send events through OnItemEvent, which gets just a record address and so needs
// SetItemEventContext called first. Results are then checked in the engine's variable cache or in
// what Pages recorded.
class EngineItemsTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    // A freeform section with a subtype GUID starts with that GUID and goes on with its data, so
    // the vector is first sized to the GUID and the image is appended behind it.
    std::vector<uint8_t> section(sizeof engine::kSetupDataSectionGuid);
    std::memcpy(section.data(), &engine::kSetupDataSectionGuid, sizeof engine::kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    // Checkbox on, a one-of value that is no option (its upper bytes set), 500, the date 29 February 2024.
    firmware.variables().Seed(u"ItemsConfig", kItemsStore, 7,
                              {1, 9, 0, 0, 1, 0xF4, 0x01, 'a', 0, 'b', 0, 0xE8, 0x07, 2, 29, 0});
    // Both package lists, the board's main formset and the test's own, are in the database before
    // the engine starts and loads its forms. Several tests below need pages from both.
    firmware.hii_database().Add(ReadGenerated("main.hiipkg"));
    firmware.hii_database().Add(ItemsFormset());
    auto started = engine::Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    ASSERT_EQ(engine_->forms().LoadSetupForms(), base::kSuccess);
    // Page 0 is skipped, which leaves 0 free to mean "not found" in page_ and second_. The
    // comparison with 0 also keeps the first matching page should a later one match as well.
    for (uint32_t p = 1; p < engine_->tables().page_count(); ++p) {
      const engine::PageIdInfo* id = engine_->tables().PageIdentity(p);
      if (id == nullptr || !(id->formset == kItemsFormset)) continue;
      if ((*engine_->tables().GetPageRecord(p))->form_id == 1 && page_ == 0) page_ = p;
      if ((*engine_->tables().GetPageRecord(p))->form_id == 2 && second_ == 0) second_ = p;
    }
    // Just the first form is required here. A test that builds from the second form asserts
    // second_ itself.
    ASSERT_NE(page_, 0u);
    context_.engine = engine_.get();
    context_.state = &state_;
    context_.pages = &pages_;
    // Control 0 is the subtitle and has no variable, so the index comes from control 1, the
    // checkbox. All questions of the formset use the same store, so this one index serves every
    // Cached call.
    variable_ = (*engine_->tables().PageControl(page_, 1))->record().variable_index;
  }
  void TearDown() override {
    // Clears the event context first, since it points at context_, whose engine is about to go.
    // The rows are dropped next, while the engine their handles refer to still exists, and the
    // engine ends before the firmware it runs on.
    SetItemEventContext(nullptr);
    list_ = PageItemNode();
    engine_.reset();
    test::FirmwareTest::TearDown();
  }

  // The form's rows, one per control that gets one.
  void BuildRows() {
    // Visits every control, including those that get no row, so a control's index and its row's
    // index can differ once a rowless control has been passed.
    const uint32_t count = (*engine_->tables().GetPage(page_))->control_count();
    for (uint32_t c = 0; c < count; ++c) {
      BuildControlRow(context_, list_, engine_->tables().HandleAt(page_, c), RowOptions{});
    }
  }
  std::vector<PageItemNode*> Rows() {
    // Follows the sibling chain, so the order is the order in which the rows were built. The
    // pointers belong to the tree and are good as long as the rows are.
    std::vector<PageItemNode*> rows;
    for (PageItemNode* r = list_.first_child; r != nullptr; r = r->next) rows.push_back(r);
    return rows;
  }
  // A row's children are the prompt and then the control cell. Subtitle and link rows have a
  // prompt alone, so for them this is null and must not be dereferenced.
  static PageItemNode* Cell(PageItemNode* row) { return row->first_child->next; }
  // Reads the engine's current cached bytes and not the stored variable, so a test sees a change
  // before it is saved. A failed read marks the test as failed but still returns a buffer of the
  // asked width.
  std::vector<uint8_t> Cached(uint32_t offset, uint32_t width) {
    std::vector<uint8_t> out(width);
    EXPECT_EQ(engine_->variables().ReadCachedValue(variable_, offset, width, out.data(), engine::Defaults::kCurrent),
              base::kSuccess);
    return out;
  }
  // The marker keeps a missing value apart from an empty text, which would otherwise compare
  // alike.
  static std::u16string Text(const std::optional<ItemValue>& value) {
    if (!value) return u"<none>";
    return std::u16string(gui::TextOf(value->bytes));
  }

  // Records what the items asked of the pages.
  class Pages final : public PageServices {
   public:
    // Notes the page index and opens nothing, so current_form_page and the other page state stay
    // as the test set them.
    base::Status OpenFormPage(uint32_t page) override {
      opened.push_back(page);
      return base::kSuccess;
    }
    void RefreshAfterItemEvent(ItemRecord&) override { ++refreshes; }
    // Both key handlers write to one list under the key's name, which lets the hot key test check
    // in one comparison which handler ran and that no other did.
    void OnSaveAndExitKey() override { keys.push_back(u"F10"); }
    void OnEscapeKey() override { keys.push_back(u"Esc"); }
    base::Status ShowConfirmDialog(uint32_t code) override {
      confirms.push_back(code);
      return base::kSuccess;
    }
    base::Status ShowPasswordDialog(ItemRecord&) override {
      ++password_dialogs;
      return base::kSuccess;
    }
    int password_dialogs = 0;
    // Exit questions are kept apart from opened and confirms, so a test can tell an exit row from
    // one that follows its link.
    base::Status RunExitAction(uint32_t index) override {
      exits.push_back(index);
      return base::kSuccess;
    }
    std::vector<uint32_t> exits;
    base::Status ShowPage(PageItemNode& page, ItemRecord*) override {
      shown.push_back(&page);
      return base::kSuccess;
    }
    std::vector<PageItemNode*> shown;
    std::vector<uint32_t> opened;
    std::vector<uint32_t> confirms;
    std::vector<std::u16string> keys;
    int refreshes = 0;
  };

  std::unique_ptr<engine::Engine> engine_;
  // Index of the page for form 1, or 0 while none was found; second_ is the same for form 2.
  uint32_t page_ = 0;
  uint32_t second_ = 0;
  uint32_t variable_ = 0;
  PageState state_;
  Pages pages_;
  // Holds pointers to engine_, state_ and pages_. A test that puts a local object into it has to
  // put the fixture's own back before that object goes out of scope.
  ItemContext context_;
  // Stands in for a page's item list: the root under which rows are built.
  PageItemNode list_;
};

TEST_F(EngineItemsTest, EachControlGetsTheRowAndCellsOfItsKind) {
  BuildRows();
  const std::vector<PageItemNode*> rows = Rows();
  // Subtitle, checkbox, one-of, numeric, password, date, link: the check gets no row.
  ASSERT_EQ(rows.size(), 7u);
  // Holds for every kind of row: a container with a row record, whose first child is the prompt.
  for (PageItemNode* row : rows) {
    EXPECT_EQ(row->widget_type, WidgetType::kRowContainer);
    EXPECT_EQ(row->record->kind, kind::kSetupRow);
    EXPECT_EQ(row->first_child->record->kind, kind::kPromptCell);
  }
  EXPECT_EQ(rows[0]->first_child->style_id, control_style::kSubtitle);
  EXPECT_EQ(rows[0]->first_child->next, nullptr) << "a subtitle has only its prompt";
  EXPECT_EQ(rows[6]->first_child->widget_type, WidgetType::kTextButton);
  EXPECT_TRUE(rows[6]->first_child->active);
  EXPECT_EQ(rows[6]->first_child->next, nullptr) << "a link has no control cell";

  struct Expected {
    WidgetType widget;
    gui::ValueType type;
    gui::ValueFormat format;
    uint32_t prompt_style;
  };
  const Expected expected[] = {
      {WidgetType::kToggleSwitch, gui::ValueType::kBoolean, gui::ValueFormat::kNone, control_style::kCheckboxPrompt},
      {WidgetType::kComboBox, gui::ValueType::kOption, gui::ValueFormat::kOptionList, control_style::kChoicePrompt},
      {WidgetType::kEditBox, gui::ValueType::kU16, gui::ValueFormat::kUnsigned16, control_style::kPrompt},
      // A password is not typed into its row: its field is a button that opens the password dialog.
      {WidgetType::kTextButton, gui::ValueType::kText, gui::ValueFormat::kTextLengths, control_style::kPrompt},
      {WidgetType::kDateEditor, gui::ValueType::kDate, gui::ValueFormat::kTextLengths, control_style::kPrompt},
  };
  // Entry i belongs to row i + 1, because row 0 is the subtitle. The table must keep the order of
  // the controls in ItemsFormset, from checkbox to date.
  for (size_t i = 0; i < std::size(expected); ++i) {
    PageItemNode* cell = Cell(rows[i + 1]);
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(cell->record->kind, kind::kControlCell) << i;
    EXPECT_EQ(cell->widget_type, expected[i].widget) << i;
    EXPECT_EQ(cell->value_type, expected[i].type) << i;
    EXPECT_EQ(cell->value_format, expected[i].format) << i;
    EXPECT_EQ(rows[i + 1]->first_child->style_id, expected[i].prompt_style) << i;
  }
}

TEST_F(EngineItemsTest, WidgetsGetTheLimitsAndOptionTextsOfTheirQuestion) {
  BuildRows();
  const std::vector<PageItemNode*> rows = Rows();
  // The one-of's widget data lists the options in the order in which the form declares them, so
  // index 1 is "Middle", although its stored value is 2.
  std::unique_ptr<gui::DataRecord> options = BuildWidgetData(context_, *Cell(rows[2]));
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->format, gui::ValueFormat::kOptionList);
  const auto& list = static_cast<const gui::OptionListData&>(*options);
  ASSERT_EQ(list.options.size(), 3u);
  EXPECT_EQ(list.options[1].text, u"Middle");

  std::unique_ptr<gui::DataRecord> numeric = BuildWidgetData(context_, *Cell(rows[3]));
  ASSERT_NE(numeric, nullptr);
  const auto& limits = static_cast<const gui::NumericLimits&>(*numeric);
  // The limits are those packed into the numeric's opcode: 10, then 0xE8, 0x03 for 1000, then 5.
  // Display bits 0x10 of its flags 0x11 make it unsigned decimal.
  EXPECT_EQ(limits.minimum, 10);
  EXPECT_EQ(limits.maximum, 1000);
  EXPECT_EQ(limits.step, 5u);
  EXPECT_EQ(limits.base, gui::DisplayBase::kUnsigned);

  // The password's prompt carries its lengths for the password dialog, as does its cell.
  for (PageItemNode* node : {rows[4]->first_child, Cell(rows[4])}) {
    std::unique_ptr<gui::DataRecord> lengths = BuildWidgetData(context_, *node);
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(static_cast<const gui::TextLimits&>(*lengths).max_length, 2);
  }
  // A subtitle's prompt has no limits or options to pass on, and null is the regular answer for
  // it.
  EXPECT_EQ(BuildWidgetData(context_, *rows[0]->first_child), nullptr);
}

TEST_F(EngineItemsTest, AChoiceListsEveryOptionHoweverMany) {
  ASSERT_NE(second_, 0u);
  // The second form's one control is its one-of, so handle 0 is the choice itself and no other
  // rows are needed.
  PageItemNode* row = BuildControlRow(context_, list_, engine_->tables().HandleAt(second_, 0), RowOptions{});
  ASSERT_NE(row, nullptr);
  std::unique_ptr<gui::DataRecord> data = BuildWidgetData(context_, *Cell(row));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<const gui::OptionListData&>(*data).options.size(), 300u);
}

TEST_F(EngineItemsTest, NumericCellsTakeTheirKindFromWidthAndDisplay) {
  struct Case {
    uint8_t flags;
    uint32_t width;
    gui::ValueType type;
    gui::ValueFormat format;
    gui::DisplayBase base;
  };
  // The flags' bits 0x30 choose the display: 0x00 signed, 0x10 unsigned, 0x20 hexadecimal. With
  // both bits set, as in 0x33, the number counts as unsigned. A hexadecimal number also takes the
  // unsigned value type.
  const Case cases[] = {
      {0x11, 2, gui::ValueType::kU16, gui::ValueFormat::kUnsigned16, gui::DisplayBase::kUnsigned},
      {0x21, 2, gui::ValueType::kU16, gui::ValueFormat::kUnsigned16, gui::DisplayBase::kHex},
      {0x01, 2, gui::ValueType::kI16, gui::ValueFormat::kSigned16, gui::DisplayBase::kSigned},
      {0x00, 1, gui::ValueType::kI8, gui::ValueFormat::kSigned8, gui::DisplayBase::kSigned},
      {0x33, 8, gui::ValueType::kU64, gui::ValueFormat::kUnsigned64, gui::DisplayBase::kUnsigned},
  };
  for (const Case& c : cases) {
    // Two bytes of opcode header and eleven of question header put the numeric's flags at index
    // 13. The width is passed separately; in the cases above it agrees with the size code in the
    // low two flag bits, such as 0x11 for two bytes.
    std::vector<uint8_t> op = {kNumeric, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.flags};
    const std::optional<NumericKind> kind = NumericCellKind(op, c.width);
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(kind->type, c.type) << int(c.flags);
    EXPECT_EQ(kind->format, c.format) << int(c.flags);
    EXPECT_EQ(kind->base, c.base) << int(c.flags);
  }
  // Another opcode shows its number in hexadecimal; another width has no kind.
  const std::vector<uint8_t> one_of = {engine::ifr::kOneOf, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
  // The one-of carries flags 0x00, which would mean signed for a numeric. Hexadecimal here shows
  // that the display bits are not applied to another opcode.
  EXPECT_EQ(NumericCellKind(one_of, 4)->base, gui::DisplayBase::kHex);
  EXPECT_FALSE(NumericCellKind(one_of, 3).has_value());
}

TEST_F(EngineItemsTest, ValuesComeFromWhereEachKindKeepsThem) {
  BuildRows();
  const std::vector<PageItemNode*> rows = Rows();
  // Prompts take their text from the formset's strings, through the prompt cell's record; the
  // cells below take theirs from the variable.
  EXPECT_EQ(Text(GetItemValue(context_, *rows[1]->first_child->record)), u"Quick Boot");
  EXPECT_EQ(Text(GetItemValue(context_, *rows[0]->first_child->record)), u"Settings");

  std::optional<ItemValue> checkbox = GetItemValue(context_, *Cell(rows[1])->record);
  ASSERT_TRUE(checkbox.has_value());
  EXPECT_EQ(checkbox->length, 1u);
  EXPECT_EQ(checkbox->bytes[0], 1);

  std::optional<ItemValue> number = GetItemValue(context_, *Cell(rows[3])->record);
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->length, 2u);
  // Little-endian: 0xF4 + 0x01 * 256 = 500, the seeded number.
  EXPECT_EQ(number->bytes[0] | (number->bytes[1] << 8), 500);

  // A stored password is never shown.
  std::optional<ItemValue> password = GetItemValue(context_, *Cell(rows[4])->record);
  ASSERT_TRUE(password.has_value());
  // Four bytes are the room for two characters. They are all 0 although the store holds "ab", so a
  // stored password does not reach a widget.
  EXPECT_EQ(password->length, 4u);
  EXPECT_EQ(std::vector<uint8_t>(password->bytes.data(), password->bytes.data() + 4), std::vector<uint8_t>(4, 0));

  // A date stored in a variable is read from it, not from the clock.
  std::optional<ItemValue> date = GetItemValue(context_, *Cell(rows[5])->record);
  ASSERT_TRUE(date.has_value());
  // The four stored date bytes come back widened to a whole 16-byte uefi::Time, the form that the
  // date editor shares with the clock.
  ASSERT_EQ(date->length, 16u);
  uefi::Time time;
  std::memcpy(&time, date->bytes.data(), sizeof time);
  EXPECT_EQ(time.Year, 2024);
  EXPECT_EQ(time.Month, 2);
  EXPECT_EQ(time.Day, 29);
}

TEST_F(EngineItemsTest, AOneOfValueThatIsNoOptionIsRepairedAtItsFullWidth) {
  BuildRows();
  PageItemNode* cell = Cell(Rows()[2]);
  // Reading is what repairs: this call finds 0x01000009, which matches none of the values 1 to 3,
  // and writes an option's value into the cache before it returns that option's index.
  std::optional<ItemValue> index = GetItemValue(context_, *cell->record);
  ASSERT_TRUE(index.has_value());
  ASSERT_EQ(index->length, 8u);
  // The value of a choice is an eight-byte index into the option list, not the option's own value.
  // The test leaves open which option is chosen and asks just for one of the three.
  const uint64_t chosen = *gui::value_format::ReadNumber(index->bytes, gui::ValueType::kU64);
  ASSERT_LT(chosen, 3u);
  // The whole four bytes hold the option's value: no upper byte of the old value stays behind.
  const std::vector<uint8_t> cached = Cached(1, 4);
  // Index and value differ by one, so index 1 ("Middle") must leave 2, 0, 0, 0 behind. A repair
  // one byte wide would leave the old 1 in the top byte.
  EXPECT_EQ(cached, (std::vector<uint8_t>{static_cast<uint8_t>(chosen + 1), 0, 0, 0}));
  // Read again, the value is that option without a further repair.
  EXPECT_EQ(*gui::value_format::ReadNumber(GetItemValue(context_, *cell->record)->bytes, gui::ValueType::kU64), chosen);
}

TEST_F(EngineItemsTest, ChoicesReachTheVariableCache) {
  BuildRows();
  // Has to come before the first report, because OnItemEvent is given a record's address and finds
  // the engine through this context.
  SetItemEventContext(&context_);
  const std::vector<PageItemNode*> rows = Rows();
  // Calls the handler the way a widget does, with the record's address as the context number and a
  // pointer to the new value as the detail. What the detail points at depends on the kind of cell.
  auto report = [](ItemRecord* record, uint32_t code, void* detail) {
    OnItemEvent(reinterpret_cast<uint64_t>(record), code, detail);
  };
  uint8_t off = 0;
  report(Cell(rows[1])->record, gui::cb::kActivated, &off);
  EXPECT_EQ(Cached(0, 1), std::vector<uint8_t>{0});

  // The detail of a choice is the option's index: index 2 is "High", whose value 3 is what reaches
  // the cache, over all four bytes.
  uint32_t option = 2;
  report(Cell(rows[2])->record, gui::cb::kActivated, &option);
  EXPECT_EQ(Cached(1, 4), (std::vector<uint8_t>{3, 0, 0, 0}));

  // The number is reported in eight bytes but stored at the question's width of two: 725 is
  // 0x02D5, so the cache gets 0xD5, 0x02.
  uint64_t number = 725;
  report(Cell(rows[3])->record, gui::cb::kActivated, &number);
  EXPECT_EQ(Cached(5, 2), (std::vector<uint8_t>{0xD5, 0x02}));
  // Of the three reports so far, exactly one asked the page to refresh.
  EXPECT_EQ(pages_.refreshes, 1);

  // The date goes into its variable.
  const uint8_t date[4] = {0xE9, 0x07, 3, 1};
  // The detail has the layout of the stored date: year in two bytes, month, day. 0xE9, 0x07, 3, 1
  // is 1 March 2025, and the same four bytes are expected at offset 11.
  report(Cell(rows[5])->record, gui::cb::kActivated, const_cast<uint8_t*>(date));
  EXPECT_EQ(Cached(11, 4), (std::vector<uint8_t>{0xE9, 0x07, 3, 1}));

  // The link opens its form; a report without record does nothing.
  report(rows[6]->first_child->record, gui::cb::kActivated, nullptr);
  EXPECT_EQ(pages_.opened, std::vector<uint32_t>{second_});
  OnItemEvent(~uint64_t{0}, gui::cb::kActivated, nullptr);
}

TEST_F(EngineItemsTest, TheFormsetTemplateBecomesOneLinkPerOtherFormset) {
  constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
  engine::FormTables& tables = engine_->tables();
  auto result = engine::FindPageByFormsetAndForm(tables, kMainFormset, 10010);
  ASSERT_TRUE(result.ok());
  const uint32_t advanced = *result;
  SetItemEventContext(&context_);
  // Works on the main formset's page, not on page_. One of its controls is a template that
  // BuildControlRow expands into several rows, so rows and controls do not pair up one to one
  // here.
  for (uint32_t c = 0; c < (*tables.GetPage(advanced))->control_count(); ++c) {
    BuildControlRow(context_, list_, tables.HandleAt(advanced, c), RowOptions{});
  }
  std::vector<PageItemNode*> links;
  for (PageItemNode* row : Rows()) {
    // Rows made from a template own their copy of a control, and this tells them from rows that
    // refer to a control in the tables.
    if (row->record->owned_copy) links.push_back(row);
  }
  // The template itself gets no row; the formset of this test is among the links, named by its title.
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(tables.state.dynamic_parent_page, advanced);
  PageItemNode* ours = nullptr;
  for (PageItemNode* row : links) {
    EXPECT_EQ(row->first_child->widget_type, WidgetType::kTextButton);
    if (Text(GetItemValue(context_, *row->first_child->record)) == u"Items") ours = row;
  }
  ASSERT_NE(ours, nullptr);
  OnItemEvent(reinterpret_cast<uint64_t>(ours->first_child->record), gui::cb::kActivated, nullptr);
  // The link leads to the first form of its formset, which is page_.
  EXPECT_EQ(pages_.opened, std::vector<uint32_t>{page_});

  // Made again, the links reuse their rows' places and add no row. The rows are found in the page's item list,
  // behind its background.
  PageItemNode form_page;
  // The first child stands for the background and gets no record. The list comes second and is
  // known by its kind, so the refresh has to search for it and cannot just take the first child.
  AddOwnedChild(form_page, &form_page);
  PageItemNode& list = AddOwnedChild(form_page, &form_page);
  list.Own(ItemRecord::Gui(kind::kFormItemList));
  for (uint32_t c = 0; c < (*tables.GetPage(advanced))->control_count(); ++c) {
    BuildControlRow(context_, list, tables.HandleAt(advanced, c), RowOptions{});
  }
  size_t before = 0;
  for (PageItemNode* r = list.first_child; r != nullptr; r = r->next) ++before;
  // Runs on a list whose links are already there, so links that were appended and not reused would
  // raise the count.
  RefreshSpecialRows(context_, form_page, advanced);
  size_t after = 0;
  for (PageItemNode* r = list.first_child; r != nullptr; r = r->next) ++after;
  EXPECT_EQ(after, before);
  // Even with the number of rows unchanged, the page is marked for a rebuild, since the rows'
  // contents were made anew.
  EXPECT_EQ(form_page.dirty, DirtyLevel::kRebuild);
}

TEST_F(EngineItemsTest, HandlesGoStaleWhenTheTablesAreRebuiltUntilTheRowsAreRebound) {
  BuildRows();
  // The reference is kept across the rebuild on purpose: rebinding renews the handle inside the
  // same record, and the checks at the end read through it.
  ItemRecord& record = *Cell(Rows()[3])->record;
  ASSERT_NE(ControlOf(context_, record), nullptr);
  ASSERT_EQ(engine_->forms().rebuilder().RebuildFormTables(), base::kSuccess);
  // A handle from before the rebuild gives null, not whichever control now sits at that place.
  // GetItemValue then has no value, and the event handler has to return without touching a
  // control.
  EXPECT_EQ(ControlOf(context_, record), nullptr);
  EXPECT_FALSE(GetItemValue(context_, record).has_value());
  SetItemEventContext(&context_);
  OnItemEvent(reinterpret_cast<uint64_t>(&record), gui::cb::kActivated, nullptr);

  // Looks the page up by formset and form id, because a page index from before the rebuild need
  // not hold for the new tables.
  auto page = engine::FindPageByFormsetAndForm(engine_->tables(), kItemsFormset, 1);
  ASSERT_TRUE(page.ok());
  // Seven is every row of the form, those without a value included; a row left out would keep its
  // stale handle.
  EXPECT_EQ(RebindControlRows(context_, list_, *page), 7u);
  std::optional<ItemValue> number = GetItemValue(context_, record);
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->bytes[0] | (number->bytes[1] << 8), 500);
  EXPECT_EQ(Text(GetItemValue(context_, *Rows()[6]->first_child->record)), u"More");
}

TEST_F(EngineItemsTest, EscapeAtTheAdvancedRootGoesToTheParentFormOrAsksToLeave) {
  SetItemEventContext(&context_);
  auto root = ItemRecord::Gui(0x10014);
  // Runs for both forms and takes the expected outcome from the tables. Parent indexes 0 and 1
  // count as no parent form, in which case question 2 is asked and no page is opened.
  for (uint32_t page : {page_, second_}) {
    pages_.opened.clear();
    pages_.confirms.clear();
    PageItemNode form;
    form.Own(ItemRecord::Gui(kind::kFormPage));
    form.record->page_index = static_cast<uint16_t>(page);
    state_.current_form_page = &form;
    state_.going_back = false;
    OnItemEvent(reinterpret_cast<uint64_t>(root.get()), gui::cb::kClosed, nullptr);
    const uint16_t parent = (*engine_->tables().GetPageRecord(page))->parent_index;
    // Set on both paths, whether a parent is opened or the question is asked, which is why it is
    // reset on each round.
    EXPECT_TRUE(state_.going_back);
    if (parent > 1) {
      EXPECT_EQ(pages_.opened, std::vector<uint32_t>{parent}) << page;
      EXPECT_TRUE(pages_.confirms.empty());
    } else {
      EXPECT_TRUE(pages_.opened.empty()) << page;
      EXPECT_EQ(pages_.confirms, std::vector<uint32_t>{2});
    }
  }
  // The form nodes were locals of the loop, so the pointer must not outlive it.
  state_.current_form_page = nullptr;
}

TEST_F(EngineItemsTest, LeavingTheShownFormOpensItsParentOrAsksToLeaveSetup) {
  engine::FormTables& tables = engine_->tables();
  PageItemNode forms[2];
  const uint32_t pages[2] = {page_, second_};
  for (size_t i = 0; i < 2; ++i) {
    forms[i].Own(ItemRecord::Gui(kind::kFormPage));
    forms[i].record->page_index = static_cast<uint16_t>(pages[i]);
  }
  // No form page nodes are linked yet, so there is nothing to show. Neither a page nor a question
  // may come of it.
  tables.current_page_index = second_;
  EXPECT_EQ(LeaveCurrentForm(context_), base::kUnsupported) << "no form page is linked";
  EXPECT_TRUE(pages_.shown.empty());
  EXPECT_TRUE(pages_.confirms.empty());

  // Leaving a form shows a page node that already exists, picked from these links by its page
  // index. It does not open the page by number as the Escape path does.
  state_.form_page_links = {&forms[0], &forms[1]};
  for (size_t i = 0; i < 2; ++i) {
    pages_.shown.clear();
    pages_.confirms.clear();
    tables.current_page_index = pages[i];
    const base::Status left = LeaveCurrentForm(context_);
    const uint16_t parent = (*tables.GetPageRecord(pages[i]))->parent_index;
    if (parent > 1) {
      // The status is kUnsupported here too, although the parent was shown. It cannot be used to
      // tell whether a page was found; what was shown tells that.
      EXPECT_EQ(left, base::kUnsupported);
      ASSERT_EQ(pages_.shown.size(), 1u);
      EXPECT_EQ(pages_.shown[0]->record->page_index, parent);
      EXPECT_TRUE(pages_.confirms.empty());
    } else {
      EXPECT_EQ(left, base::kSuccess);
      EXPECT_TRUE(pages_.shown.empty());
      // Question 16 is the one asked on this path, while Escape at the root asks question 2.
      EXPECT_EQ(pages_.confirms, std::vector<uint32_t>{16});
    }
  }
  // The second form is a page below the first: leaving it opens the first.
  EXPECT_EQ((*tables.GetPageRecord(second_))->parent_index, page_);
  // The links point at the local forms array and must be emptied before it goes.
  state_.form_page_links.clear();
}

TEST_F(EngineItemsTest, TheBoardsRowsShowTextPromptsAndNumbersAtTheirWidthAndSign) {
  constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
  engine::FormTables& tables = engine_->tables();
  // Builds the row of the first control of a kind on one of the main formset's forms. Null stands
  // for a missing page, a missing control or a control that gets no row, so each caller asserts
  // the result before using it.
  auto find = [&](uint16_t form, engine::EngineKind kind) -> PageItemNode* {
    auto page = engine::FindPageByFormsetAndForm(tables, kMainFormset, form);
    if (!page.ok()) return nullptr;
    for (uint32_t c = 0; c < (*tables.GetPage(*page))->control_count(); ++c) {
      if ((*tables.PageControl(*page, c))->record().kind != kind) continue;
      return BuildControlRow(context_, list_, tables.HandleAt(*page, c), RowOptions{});
    }
    return nullptr;
  };
  PageItemNode* version = find(10004, engine::EngineKind::kText);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(Text(GetItemValue(context_, *version->first_child->record)), u"Firmware version");
  EXPECT_NE(Text(GetItemValue(context_, *Cell(version)->record)), u"<none>");

  // A password row takes the focus on its prompt and its field, as the display decides it.
  PageItemNode* password = find(10004, engine::EngineKind::kPassword);
  ASSERT_NE(password, nullptr);
  const engine::FormControl* control = ControlOf(context_, *password->record);
  ASSERT_NE(control, nullptr);
  // Gathers what the focus rule goes by: the control's kind, its read-only flag and the outcome of
  // its conditions, evaluated now against the current values.
  const ItemReader::Control seen{static_cast<uint16_t>(control->record().kind),
                                 (control->record().flags & engine::control_flag::kReadOnly) != 0,
                                 engine_->forms().conditions().EvaluateConditions(*control)};
  EXPECT_FALSE(seen.read_only);
  EXPECT_EQ(seen.condition, engine::ConditionCode::kNone);
  EXPECT_TRUE(ItemTakesFocus(*password->first_child, seen));
  EXPECT_TRUE(ItemTakesFocus(*Cell(password), seen));
  // Its prompt reports activation, which opens the password dialog.
  EXPECT_TRUE(password->first_child->active);
  SetItemEventContext(&context_);
  OnItemEvent(reinterpret_cast<uint64_t>(password->first_child->record), gui::cb::kActivated, nullptr);
  EXPECT_EQ(pages_.password_dialogs, 1);

  // The boot timeout is a 2-byte unsigned number: 65535 is no -1.
  PageItemNode* timeout = find(10015, engine::EngineKind::kNumeric);
  ASSERT_NE(timeout, nullptr);
  EXPECT_EQ(Cell(timeout)->value_type, gui::ValueType::kU16);
  EXPECT_EQ(Cell(timeout)->value_format, gui::ValueFormat::kUnsigned16);
  std::unique_ptr<gui::DataRecord> limits = BuildWidgetData(context_, *Cell(timeout));
  ASSERT_NE(limits, nullptr);
  const auto& numeric = static_cast<const gui::NumericLimits&>(*limits);
  EXPECT_EQ(numeric.base, gui::DisplayBase::kUnsigned);
  // The limit comes from the board's own form, so a change of the boot timeout's maximum there has
  // to be followed here.
  EXPECT_EQ(numeric.maximum, 60);
}

TEST_F(EngineItemsTest, TheExitTabsRowsAskTheirExitQuestions) {
  constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
  engine::FormTables& tables = engine_->tables();
  auto exit = engine::FindPageByFormsetAndForm(tables, kMainFormset, 10018);
  ASSERT_TRUE(exit.ok());
  for (uint32_t c = 0; c < (*tables.GetPage(*exit))->control_count(); ++c) {
    BuildControlRow(context_, list_, tables.HandleAt(*exit, c), RowOptions{});
  }
  SetItemEventContext(&context_);
  std::vector<std::u16string> links;
  for (PageItemNode* row : Rows()) {
    const engine::FormControl* control = ControlOf(context_, *row->record);
    // Keeps the form's real links. Rows without a control, of another kind or expanded from a
    // template are passed over, as they would disturb the order compared below.
    if (control == nullptr || control->record().kind != engine::EngineKind::kRef || row->record->owned_copy) continue;
    links.push_back(Text(GetItemValue(context_, *row->first_child->record)));
    OnItemEvent(reinterpret_cast<uint64_t>(row->first_child->record), gui::cb::kActivated, nullptr);
  }
  const std::vector<std::u16string> expected = {
      u"Save Changes and Exit", u"Discard Changes and Exit", u"Discard Changes and Reset", u"Save Changes",
      u"Discard Changes",       u"Load Optimized Defaults",  u"Save as User Defaults",     u"Restore User Defaults"};
  EXPECT_EQ(links, expected);
  // One question for each link, in row order. The numbers are not row positions: "Discard Changes
  // and Reset" is third but asks 10.
  EXPECT_EQ(pages_.exits, (std::vector<uint32_t>{1, 2, 10, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(pages_.opened.empty()) << "an exit row asks its question and follows no link";
}

TEST_F(EngineItemsTest, TheBootOrderShowsOneRowPerBootOptionAtItsPlace) {
  // Two boot options, "A" (1) and "B" (2), booting B first.
  auto option = [](char16_t letter, uint8_t tag) {
    // A boot option record: four attribute bytes with the active bit set, the length of the device
    // path in two bytes, the name with its terminating zero, then the path. The length 24 is the
    // 20-byte vendor node plus the 4-byte end node.
    std::vector<uint8_t> record = {1, 0, 0, 0, 24, 0, static_cast<uint8_t>(letter), 0, 0, 0};
    const uint8_t vendor[4] = {0x01, 0x04, 20, 0};
    record.insert(record.end(), vendor, vendor + 4);
    // Fills the vendor node's GUID with the tag, so the two options have different device paths.
    record.insert(record.end(), 16, tag);
    const uint8_t end[4] = {0x7F, 0xFF, 4, 0};
    record.insert(record.end(), end, end + 4);
    return record;
  };
  firmware.variables().Seed(u"Boot0001", uefi::kGlobalVariableGuid, 7, option(u'A', 1));
  firmware.variables().Seed(u"Boot0002", uefi::kGlobalVariableGuid, 7, option(u'B', 2));
  // The options are read from the Boot#### variables here, so both must be seeded before and the
  // rows built after.
  ASSERT_TRUE(engine_->boot().options.Enumerate(*engine_, engine_->boot().hot_keys).ok());
  ASSERT_EQ(engine_->boot().options.boot().size(), 2u);
  engine::VariableCache& cache = *engine_->variables().current();
  // Boot numbers are 16-bit little-endian, so these bytes read 2, 1: Boot0002 ("B") before
  // Boot0001 ("A").
  const uint8_t order[4] = {2, 0, 1, 0};
  const uint8_t count[2] = {2, 0};
  // The order and the count are put straight into the cache and must agree, two entries of two
  // bytes with a count of 2.
  cache[engine::var_index::kBootOrder].data = *base::Buffer::CopyOf(base::Bytes(order, 4));
  cache[engine::var_index::kBootOptionCount].data = *base::Buffer::CopyOf(base::Bytes(count, 2));

  constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
  engine::FormTables& tables = engine_->tables();
  auto boot = engine::FindPageByFormsetAndForm(tables, kMainFormset, 10015);
  ASSERT_TRUE(boot.ok());
  for (uint32_t c = 0; c < (*tables.GetPage(*boot))->control_count(); ++c) {
    BuildControlRow(context_, list_, tables.HandleAt(*boot, c), RowOptions{});
  }
  std::vector<PageItemNode*> entries;
  for (PageItemNode* row : Rows()) {
    if (row->record->owned_copy) entries.push_back(row);
  }
  ASSERT_EQ(entries.size(), 2u);
  const char16_t* names[2] = {u"B", u"A"};
  for (size_t i = 0; i < 2; ++i) {
    // The prompt is numbered by place in the order, not by boot number: "Boot Option #1" stands
    // beside B, which is Boot0002.
    EXPECT_EQ(Text(GetItemValue(context_, *entries[i]->first_child->record)),
              i == 0 ? u"Boot Option #1" : u"Boot Option #2");
    PageItemNode& cell = *Cell(entries[i]);
    std::optional<ItemValue> index = GetItemValue(context_, *cell.record);
    ASSERT_TRUE(index.has_value()) << i;
    std::unique_ptr<gui::DataRecord> data = BuildWidgetData(context_, cell);
    ASSERT_NE(data, nullptr);
    const auto& options = static_cast<const gui::OptionListData&>(*data).options;
    ASSERT_EQ(options.size(), 3u) << "both options and Disabled";
    // The cell's value is an index into its option list, so the name is looked up through it. The
    // first place must lead to B and the second to A.
    EXPECT_EQ(options[index->bytes[0]].text, names[i]) << i;
  }
  // Choosing A for the first place makes it boot first.
  SetItemEventContext(&context_);
  // Index 0 of the option list is A, whatever its place in the boot order.
  uint32_t a = 0;
  OnItemEvent(reinterpret_cast<uint64_t>(Cell(entries[0])->record), gui::cb::kActivated, &a);
  // The first entry's low byte is now 1, the number of Boot0001, so the choice was turned from an
  // index into a boot number.
  EXPECT_EQ(cache[engine::var_index::kBootOrder].data[0], 1);
}

TEST_F(EngineItemsTest, APasswordBoxPassesOnlyPrintableKeys) {
  class Keys final : public PageServices {
   public:
    // Records the characters that get through to the dialog, in order.
    base::Status PasswordDialogKey(char16_t key) override {
      typed.push_back(key);
      return base::kSuccess;
    }
    std::u16string typed;
  } keys;
  context_.pages = &keys;
  char16_t letter = u'x';
  char16_t accented = u'\u00E9';
  char16_t backspace = 0;
  // The key is passed by pointer because the handler may change it: a refused character is
  // overwritten in place. Code 14 goes with typed characters and 12 with the backspace, whose 0 is
  // passed on although it lies outside the printable range.
  PasswordKey(context_, 14, &letter);
  PasswordKey(context_, 14, &accented);
  PasswordKey(context_, 12, &backspace);
  // The zero is added as a character of its own, since a zero inside a literal would end the
  // string there. The accented letter must leave no trace in between.
  EXPECT_EQ(keys.typed, std::u16string(u"x") + char16_t{0});
  EXPECT_EQ(accented, u'\u2000') << "a character outside 0x20-0x7E is cancelled";
  // The local keys object is about to go, so the context gets the fixture's services back.
  context_.pages = &pages_;
}

TEST_F(EngineItemsTest, HotKeysRunOnlyUnmodifiedFunctionKeys) {
  struct Case {
    uint16_t scan;
    char16_t c;
    uint32_t shift;
    std::vector<std::u16string> ran;
  };
  // Scan codes 0x14, 0x15 and 0x17 are F10, F11 and Esc. In the shift state, bit 31 says that the
  // state is valid and the low bits name the keys held.
  const Case cases[] = {
      {0x14, 0, 0, {u"F10"}},    {0x14, 0, 0x80000000, {u"F10"}},  // the valid bit alone is no modifier
      {0x14, 0, 0x80000001, {}},                                   // Shift+F10
      {0x17, 0, 0, {u"Esc"}},    {0x15, 0, 0, {}},                 // F11 runs the empty handler
      {0, u'a', 0, {}},
  };
  for (const Case& c : cases) {
    pages_.keys.clear();
    gui::KeyRecord key;
    key.scan_code = c.scan;
    key.unicode_char = c.c;
    key.shift_state = c.shift;
    // False is the answer in every case, also when a handler ran, so the recorded names are the
    // sole evidence of what happened.
    EXPECT_FALSE(RunGuiHotKey(context_, key));
    EXPECT_EQ(pages_.keys, c.ran) << c.scan;
  }
}

TEST(ItemEventsTest, DateFieldsKeepTheDateValid) {
  struct Case {
    DateRecord start;
    DateField field;
    uint16_t value;
    uint16_t year;
    uint8_t month;
    uint8_t day;
  };
  // A day past the end of the month is cut to the last day and does not roll over: 31 January
  // becomes 29 February in 2000 but 28 in 2100, which is no leap year. A year too high is cut to
  // 2097.
  const Case cases[] = {
      {{2000, 1, 31}, DateField::kMonth, 2, 2000, 2, 29},   {{2100, 1, 31}, DateField::kMonth, 2, 2100, 2, 28},
      {{2024, 2, 29}, DateField::kYear, 2028, 2028, 2, 29},  // 29 February stays in a leap year
      {{2024, 2, 29}, DateField::kYear, 2025, 2025, 2, 28}, {{2024, 2, 10}, DateField::kDay, 31, 2024, 2, 29},
      {{2024, 2, 10}, DateField::kYear, 3000, 2097, 2, 10},
  };
  for (const Case& c : cases) {
    DateRecord record = c.start;
    ChangeDateRecord(record, c.field, c.value);
    EXPECT_EQ(record.year, c.year);
    EXPECT_EQ(record.month, c.month);
    EXPECT_EQ(record.day, c.day);
  }
  // Hour 24 wraps to 0, and the day stays 5: changing one field of the clock does not carry into
  // the next.
  DateRecord clock{2024, 5, 5, 22};
  ChangeDateRecord(clock, DateField::kHour, 24);
  EXPECT_EQ(clock.hour, 0);
  EXPECT_EQ(clock.day, 5);
}

TEST(EngineControlsTest, TimedRefreshesComeAtTheirIntervalAndNoneRoundsToNever) {
  using engine::EngineKind;
  // In these cases time and date divide the value by 5, an action takes it as it is, and the other
  // kinds divide by 10 and drop the rest, so 255 gives 25. A value that would come to 0 gives 1,
  // as with time and 2. A period that is set wins: 5 with period 3 gives 3. Value 0 stays 0, which
  // means no refresh.
  const struct {
    EngineKind kind;
    uint32_t value;  // the engine's refresh value: fifths of a second
    uint8_t period;
    uint8_t ticks;
  } cases[] = {
      {EngineKind::kTime, 5, 0, 1},    {EngineKind::kDate, 25, 0, 5},  {EngineKind::kTime, 2, 0, 1},
      {EngineKind::kAction, 1, 0, 1},  {EngineKind::kAction, 7, 0, 7}, {EngineKind::kNumeric, 50, 0, 5},
      {EngineKind::kNumeric, 5, 0, 1}, {EngineKind::kOneOf, 5, 3, 3},  {EngineKind::kCheckbox, 255, 0, 25},
      {EngineKind::kNumeric, 0, 0, 0}, {EngineKind::kTime, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextRefreshCountdown(c.kind, c.value, c.period), c.ticks)
        << static_cast<int>(c.kind) << " " << c.value << " " << int{c.period};
  }
}

TEST(EngineControlsTest, APromptIsNoFormat) {
  // The number takes the place of %d and the text is otherwise copied as it stands. Prompts come
  // from form strings, so a lone percent sign, %s or %x must not be read as a conversion that
  // fetches an argument.
  EXPECT_EQ(NumberedPrompt(u"Boot Option #%d", 2), u"Boot Option #2");
  EXPECT_EQ(NumberedPrompt(u"100% %s %d %x", 12), u"100% %s 12 %x");
  // Without a %d the number is dropped and the prompt stays as it was.
  EXPECT_EQ(NumberedPrompt(u"Order", 3), u"Order");
}

}  // namespace
}  // namespace setup
