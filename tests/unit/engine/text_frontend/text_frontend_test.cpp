// The text-mode setup screen on the reference board's generated main formset and the engine's own strings, drawn
// on the fake firmware's console at 80 x 24 and at 100 x 31.
#include "engine/text_frontend/text_frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/forms/form_build.h"
#include "engine/forms/question_fields.h"
#include "engine/post/firmware_version.h"
#include "tests/fake_uefi/glyphs.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"

namespace engine {
namespace {

constexpr uint64_t kFormsHandle = 0x5000;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The English strings of a package list.
std::map<uint16_t, std::u16string> EnglishStrings(const std::vector<uint8_t>& list) {
  size_t at = 20;
  while (at + 4 <= list.size()) {
    const size_t length = list[at] | (list[at + 1] << 8) | (list[at + 2] << 16);
    if (length < 4 || list[at + 3] == 0xDF || at + length > list.size()) break;
    if (list[at + 3] == 0x04) {
      base::Result<fake::StringPackage> package = fake::ParseStringPackage(base::Bytes(list.data() + at, length));
      if (package.ok() && package->language == "en-US") return package->strings;
    }
    at += length;
  }
  return {};
}

// The console's rows as UTF-8, framed, for failure messages.
std::string ScreenText(fake::Firmware& firmware) {
  std::string out = "\n";
  for (uint32_t r = 0; r < firmware.console().rows(); ++r) {
    out += '|';
    for (char16_t c : firmware.console().Row(r)) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    out += "|\n";
  }
  return out;
}

class FakeFontWidths final : public GlyphWidths {
 public:
  bool IsWide(char16_t c) override { return fake::IsWideCharacter(c); }
};

class BuildServices final : public FormBuildServices {
 public:
  base::Result<base::Text> FormString(uefi::HiiHandle, uint16_t) override { return base::kNotFound; }
  base::Status RegisterRefreshEvent(const uefi::Guid&, uint32_t) override { return base::kSuccess; }
  void ShowUnrecoverableError(const char16_t*) override {}
};

// The board's English strings, the engine's own, and every variable as 4 KiB of zeros; no option is suppressed.
class Services final : public TablesServices {
 public:
  base::Result<base::Text> String(uint64_t handle, uint16_t id) override {
    const auto& table = handle == 0 ? engine : forms;
    const auto found = table.find(id);
    if (found == table.end()) return base::kNotFound;
    if (handle == 0 && id == frontend_string::kVersionLine) return FormatVersionText(found->second, kEngineVersion);
    return base::Text::Copy(found->second);
  }
  bool IsSuppressed(base::Bytes) override { return false; }
  base::Status ReadVariable(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out) override {
    std::vector<uint8_t>& bytes = Variable(index);
    if (offset + width > bytes.size()) return base::kInvalidParameter;
    std::copy_n(bytes.begin() + offset, width, out);
    return base::kSuccess;
  }
  base::Status WriteVariable(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) override {
    std::vector<uint8_t>& bytes = Variable(index);
    if (offset + width > bytes.size()) return base::kInvalidParameter;
    std::copy_n(value, width, bytes.begin() + offset);
    ++writes;
    return base::kSuccess;
  }
  base::Result<uefi::Time> ReadDateTime(const FormControl&) override { return clock; }
  base::Status WriteDateTime(const FormControl&, const uefi::Time& time) override {
    clock = time;
    ++writes;
    return base::kSuccess;
  }
  base::Status QuestionChanged(const FormControl& control, uint32_t) override {
    changed.push_back(control.record().question_id);
    return base::kSuccess;
  }
  base::Status RunAction(const FormControl& control, uint32_t) override {
    actions.push_back(control.record().question_id);
    return base::kSuccess;
  }
  // The stored values are a copy of the variables.
  base::Status SaveValues() override {
    stored = variables;
    ++saves;
    return base::kSuccess;
  }
  base::Status DiscardValues() override {
    variables = stored;
    ++discards;
    return base::kSuccess;
  }
  std::vector<uint8_t>& Variable(uint32_t index) {
    std::vector<uint8_t>& bytes = variables[index];
    if (bytes.empty()) bytes.resize(4096);
    return bytes;
  }

  std::map<uint16_t, std::u16string> forms = EnglishStrings(ReadFile(QUOR_BOARD_FORMS_DIR "/main.hiipkg"));
  std::map<uint16_t, std::u16string> engine = EnglishStrings(ReadFile(QUOR_ENGINE_PACKAGE_LIST));
  std::map<uint32_t, std::vector<uint8_t>> variables;
  std::map<uint32_t, std::vector<uint8_t>> stored;
  uefi::Time clock{2026, 12, 31, 23, 59, 58, 0, 0, 0, 0, 0};
  std::vector<uint16_t> changed;
  std::vector<uint16_t> actions;
  int writes = 0;
  int saves = 0;
  int discards = 0;
};

struct Size {
  uint32_t text_mode;
  uint32_t columns;
  uint32_t rows;
};

class TextFrontEnd : public test::FirmwareTest, public ::testing::WithParamInterface<Size> {
 protected:
  TextFrontEnd() : FirmwareTest(fake::Options{.text_mode = GetParam().text_mode}) {}

  void SetUp() override {
    ASSERT_FALSE(services.forms.empty());
    ASSERT_FALSE(services.engine.empty());
    const std::vector<uint8_t> package = ReadFile(QUOR_BOARD_FORMS_DIR "/main.forms");
    ASSERT_FALSE(package.empty());
    ASSERT_TRUE(tables.pages.Append(*FormPage::Create(SetupPage{})).ok());
    record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{kFormsHandle});
    record.package = *base::Buffer::CopyOf(package);
    FormBuild build{tables, state, build_services, false, std::nullopt};
    ASSERT_EQ(ParseFormset(record, build), base::kSuccess);
    ASSERT_TRUE(screen.AllocScreenBuffers());
    ASSERT_TRUE(screen.SetScreenSize(GetParam().columns, GetParam().rows));
    ASSERT_EQ(app.Initialize(), base::kSuccess);
    ASSERT_EQ(app.Draw(), base::kSuccess);
  }

  std::u16string Row(uint32_t row) { return firmware.console().Row(row); }
  std::u16string Cells(uint32_t row, uint32_t column, uint32_t count) { return Row(row).substr(column, count); }
  std::u16string FormString(uint16_t id) const { return services.forms.at(id); }
  void Press(uint16_t scan, char16_t c = 0) {
    KeyRecord key{};
    key.scan_code = scan;
    key.unicode_char = c;
    (void)app.HandleKey(key);
    ASSERT_EQ(app.Draw(), base::kSuccess);
  }
  const FrameLayoutRow& Layout(FrameKind kind) const {
    const ScreenLayout layout = LayoutForScreen({GetParam().columns, GetParam().rows});
    for (size_t f = 0; f < kFrameCount; ++f) {
      if (layout.rows[f].kind == kind) return layout.rows[f];
    }
    return layout.rows[0];
  }
  // The row of the console on which the controls frame shows a prompt (its first 12 characters, as a prompt that
  // meets its value column is cut); -1 when it does not.
  int RowOf(std::u16string_view prompt) {
    prompt = prompt.substr(0, 12);
    const FrameLayoutRow& frame = Layout(FrameKind::kControls);
    for (uint32_t r = frame.top; r < frame.top + frame.height; ++r) {
      if (Cells(r, frame.left, frame.width).find(prompt) != std::u16string::npos) return static_cast<int>(r);
    }
    return -1;
  }
  // Whether the controls frame shows focused colours on a row.
  bool Highlighted(uint32_t row) {
    const FrameLayoutRow& frame = Layout(FrameKind::kControls);
    for (uint32_t c = frame.left; c < frame.left + frame.width; ++c) {
      if (firmware.console().At(c, row).attribute == 0x1F) return true;
    }
    return false;
  }
  TextPage& Current() { return *app.page(app.current_page()); }
  size_t Focusable() {
    size_t count = 0;
    for (size_t c = 0; c < Current().controls().control_count(); ++c)
      count += Current().controls().control(c).Focusable();
    return count;
  }
  // Right until a tab shows at least `wanted` controls that take the focus.
  void ToTabWithFocus(size_t wanted = 1) {
    for (size_t tab = 0; tab < app.tabs().size() && Focusable() < wanted; ++tab) Press(0x03);
    ASSERT_GE(Focusable(), wanted);
  }
  const SetupControl& Focused() {
    TextFrame& list = Current().controls();
    return list.control(static_cast<size_t>(list.current())).record();
  }
  void Type(std::u16string_view keys) {
    for (char16_t c : keys) Press(0, c);
  }
  // Opens the tab that holds the control with this prompt and focuses it.
  void FocusPrompt(std::u16string_view prompt) {
    for (uint32_t tab : app.tabs()) {
      TextFrame& list = app.page(tab)->controls();
      for (size_t c = 0; c < list.control_count(); ++c) {
        const SetupControl& record = list.control(c).record();
        if (record.hii_handle == 0 || services.forms.count(record.prompt) == 0) continue;
        if (services.forms.at(record.prompt) != prompt) continue;
        ASSERT_EQ(app.OpenPage(tab), base::kSuccess);
        ASSERT_TRUE(list.Focus(c));
        ASSERT_EQ(app.Draw(), base::kSuccess);
        return;
      }
    }
    FAIL() << "no control " << std::string(prompt.begin(), prompt.end());
  }
  FrameControl& FocusedControl() { return *Current().controls().focused(); }
  uint32_t ValueColumn() {
    return Layout(FrameKind::kControls).left + 2 + LayoutForScreen(screen.size()).prompt_columns;
  }
  // The focused control's value as the screen shows it, up to the frame's end, blanks trimmed.
  std::u16string Value(uint32_t row_offset = 0) {
    const FrameLayoutRow& frame = Layout(FrameKind::kControls);
    std::u16string cells =
        Cells(FocusedControl().row() + row_offset, ValueColumn(), frame.left + frame.width - 2 - ValueColumn());
    return cells.substr(0, cells.find_last_not_of(u' ') + 1);
  }
  // The bytes of the focused question's variable at its offset.
  std::vector<uint8_t> Stored(size_t count) {
    const SetupControl& record = Focused();
    const base::Bytes op = OpcodeBytes(forms.QuestionCode(app.current_page(), FocusedControl().position()).data());
    const size_t offset = op[10] | op[11] << 8;
    std::vector<uint8_t>& bytes = services.Variable(record.variable_index);
    return {bytes.begin() + offset, bytes.begin() + offset + count};
  }
  bool ScreenShows(std::u16string_view text) {
    for (uint32_t r = 0; r < firmware.console().rows(); ++r) {
      if (Row(r).find(text) != std::u16string::npos) return true;
    }
    return false;
  }

  Services services;
  FormsetRecord record;  // holds the forms package the controls point into
  LiveTables tables;
  FormsState state;
  BuildServices build_services;
  FakeFontWidths widths;
  TextScreen screen{&widths};
  TablesForms forms{tables, services};
  TextApplication app{forms, screen};
};

TEST_P(TextFrontEnd, TheFirstTabShowsItsFramesWhereTheLayoutPutsThem) {
  const uint32_t columns = GetParam().columns;
  EXPECT_EQ(firmware.console().columns(), columns);
  ToTabWithFocus();
  const SetupPage& page = Current().record();
  // Title row, centred; the tab row names every top-level page, this one first.
  const std::u16string title = FormString(page.title);
  EXPECT_NE(Row(0).find(title), std::u16string::npos) << std::string(Row(0).begin(), Row(0).end());
  const size_t title_at = Row(0).find(title);
  EXPECT_NEAR(static_cast<double>(title_at), (columns - title.size()) / 2.0, 1.0);
  ASSERT_GE(app.tabs().size(), 2u);
  size_t last = 0;
  for (uint32_t tab : app.tabs()) {
    if (tab == 0) continue;  // the exit page's title is the setup's own string
    const size_t at = Row(1).find(FormString(app.page(tab)->record().title));
    if (at == std::u16string::npos) break;  // a tab past the row's end is marked instead
    EXPECT_GE(at, last);
    last = at;
  }
  EXPECT_EQ(firmware.console().At(Row(1).find(title), 1).attribute, 0x70);
  // The controls frame holds the page's prompts from its margin on, the first focusable one focused.
  const SetupControl& focused = Focused();
  const int focused_row = RowOf(FormString(focused.prompt));
  ASSERT_GE(focused_row, 0);
  EXPECT_TRUE(Highlighted(static_cast<uint32_t>(focused_row)));
  // The navigation help, the item help of the focused control and the version line.
  const FrameLayoutRow& navigation = Layout(FrameKind::kNavigationHelp);
  EXPECT_EQ(Cells(navigation.top, navigation.left, 20), u"Up/Down: Select Item");
  EXPECT_EQ(firmware.console().At(navigation.left, navigation.top).attribute, 0x71);
  if (focused.help != 0 && !FormString(focused.help).empty()) {
    const FrameLayoutRow& help = Layout(FrameKind::kItemHelp);
    const std::u16string first_word = FormString(focused.help).substr(0, FormString(focused.help).find(u' '));
    EXPECT_NE(Cells(help.top, help.left, help.width).find(first_word), std::u16string::npos);
  }
  EXPECT_NE(Row(Layout(FrameKind::kVersion).top).find(u"Version 1.00.0001"), std::u16string::npos);
}

TEST_P(TextFrontEnd, UpAndDownMoveTheFocusAndWrap) {
  ToTabWithFocus(2);
  const SetupControl first = Focused();
  Press(0x02);
  const SetupControl second = Focused();
  EXPECT_NE(second.prompt, first.prompt);
  const int second_row = RowOf(FormString(second.prompt));
  ASSERT_GE(second_row, 0);
  EXPECT_TRUE(Highlighted(static_cast<uint32_t>(second_row)));
  EXPECT_FALSE(Highlighted(static_cast<uint32_t>(RowOf(FormString(first.prompt)))));
  Press(0x01);
  EXPECT_EQ(Focused().prompt, first.prompt);
  Press(0x01);  // from the first focusable control to the last
  TextFrame& list = Current().controls();
  for (size_t c = static_cast<size_t>(list.current()) + 1; c < list.control_count(); ++c) {
    EXPECT_FALSE(list.control(c).Focusable());
  }
}

TEST_P(TextFrontEnd, LeftAndRightWalkTheTabsAndWrap) {
  const size_t count = app.tabs().size();
  const uint32_t first = app.current_page();
  Press(0x04);
  EXPECT_EQ(app.current_page(), app.tabs()[count - 1]);
  Press(0x03);
  EXPECT_EQ(app.current_page(), first);
  Press(0x03);
  EXPECT_EQ(app.current_page(), app.tabs()[1]);
  EXPECT_NE(Row(0).find(FormString(app.page(app.tabs()[1])->record().title)), std::u16string::npos);
}

// The first tab with a checkbox and a one-of: '+' and '-' step through the options, wrapping, and store each.
TEST_P(TextFrontEnd, PlusAndMinusStepThroughTheOptionsAndStoreThem) {
  TextPage* page = nullptr;
  for (uint32_t tab : app.tabs()) {
    TextFrame& list = app.page(tab)->controls();
    bool checkbox = false, one_of = false;
    for (size_t c = 0; c < list.control_count(); ++c) {
      checkbox |= list.control(c).record().kind == EngineKind::kCheckbox;
      one_of |= list.control(c).record().kind == EngineKind::kOneOf;
    }
    if (checkbox && one_of) {
      page = app.page(tab);
      break;
    }
  }
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(app.OpenPage(page->index()), base::kSuccess);
  ASSERT_EQ(app.Draw(), base::kSuccess);
  const uint32_t value_column = Layout(FrameKind::kControls).left + 2 + LayoutForScreen(screen.size()).prompt_columns;
  TextFrame& list = page->controls();
  for (const EngineKind kind : {EngineKind::kCheckbox, EngineKind::kOneOf}) {
    while (Focused().kind != kind) Press(0x02);
    const uint32_t row = list.control(static_cast<size_t>(list.current())).row();
    const std::u16string before = Row(row).substr(value_column);
    ASSERT_EQ(before[0], u'[') << static_cast<int>(kind);
    const int writes = services.writes;
    Press(0, u'+');
    EXPECT_EQ(services.writes, writes + 1);
    const std::u16string after = Row(row).substr(value_column);
    EXPECT_NE(after, before);
    EXPECT_EQ(firmware.console().At(value_column, row).attribute, 0x1F);
    if (kind == EngineKind::kCheckbox) {
      EXPECT_EQ(before.substr(0, 10), u"[Disabled]");
      EXPECT_EQ(after.substr(0, 9), u"[Enabled]");
      Press(0, u'+');  // wraps
      EXPECT_EQ(Row(row).substr(value_column, 10), u"[Disabled]");
    } else {
      Press(0, u'-');
      EXPECT_EQ(Row(row).substr(value_column), before);
    }
  }
}

// Each kind of question edited as a user would: the keys, what the value column shows after them, and for the
// values that stay the bytes stored.
TEST_P(TextFrontEnd, EachKindOfQuestionEditsItsValue) {
  struct Step {
    std::u16string keys;
    std::u16string shown;
  };
  struct Case {
    std::u16string prompt;
    std::vector<Step> steps;
    std::vector<uint8_t> stored;
  };
  const std::vector<Case> cases = {
      // Numeric, step 1: '+' steps, digits type a value that Enter stores, out of range is refused, Escape drops an
      // edit, '+' stops at the maximum.
      {u"Fan spin-up delay",
       {{u"+", u"1"}, {u"25", u"25_"}, {u"\r", u"25"}, {u"99\r", u"_"}, {u"\x1b", u"25"}, {u"30\r+", u"30"}},
       {30}},
      // Numeric with step 5 and a two-byte value: '-' stops at the minimum.
      {u"LED brightness",
       {{u"+", u"5"}, {u"++", u"15"}, {u"-", u"10"}, {u"---", u"0"}, {u"200\r\r95\r+", u"100"}},
       {100, 0}},
      // String: Enter opens the box, the typed text is stored as UCS-2.
      {u"Asset tag", {{u"\rQX-7\r", u"QX-7"}}, {'Q', 0, 'X', 0, '-', 0, '7', 0, 0, 0}},
      // Date: '+' wraps December to January (the weekday follows), Tab moves to the day, two digits type it and
      // Tab commits them; '-' on the year.
      {u"System Date",
       {{u"+", u"[Sat 01/31/2026]"}, {u"\t05\t", u"[Mon 01/05/2026]"}, {u"-", u"[Sun 01/05/2025]"}},
       {}},
      // Time: '+' wraps hour 23 to 0; the seconds wrap at 59.
      {u"System Time", {{u"+", u"[00:59:58]"}, {u"\t\t++", u"[00:59:00]"}, {u"\t07\r", u"[07:59:00]"}}, {}},
      // Ordered list: Enter starts moving, '+' moves the second entry up, Enter stores the order.
      {u"Boot device order", {{u"\r", u"[USB drive]"}}, {2, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prompt.begin(), c.prompt.end()));
    FocusPrompt(c.prompt);
    if (HasFatalFailure()) return;
    for (const Step& step : c.steps) {
      for (char16_t key : step.keys) key == u'\x1b' ? Press(0x17) : Press(0, key);
      if (app.dialog().open()) Press(0, u'\r');  // the range error is read and closed
      EXPECT_EQ(Value(), step.shown) << std::string(step.keys.begin(), step.keys.end()) << ScreenText(firmware);
    }
    if (c.prompt == u"Boot device order") {
      Press(0x02);
      Press(0, u'+');
      Press(0, u'\r');
      EXPECT_EQ(Value(0), u"[Hard disk]") << ScreenText(firmware);
      EXPECT_EQ(Value(1), u"[USB drive]");
      EXPECT_EQ(Value(3), u"[Built-in shell]");
    }
    if (!c.stored.empty()) EXPECT_EQ(Stored(c.stored.size()), c.stored);
  }
  EXPECT_EQ(services.clock.Year, 2025);
  EXPECT_EQ(services.clock.Hour, 7);
}

// A text statement shows its second text greyed and takes no focus.
TEST_P(TextFrontEnd, ATextShowsItsSecondTextGreyed) {
  FocusPrompt(u"System Date");
  const int row = RowOf(u"Firmware version");
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cells(static_cast<uint32_t>(row), ValueColumn(), 19), u"Reference board 0.1");
  EXPECT_EQ(firmware.console().At(ValueColumn(), static_cast<uint32_t>(row)).attribute, 0x78);
  Press(0x01);
  Press(0x01);
  EXPECT_NE(services.forms.at(Focused().prompt), u"Firmware version");
}

// A password is asked for twice and stored upper-cased; the current one must be given to change it; an empty new
// one clears it after the warning.
TEST_P(TextFrontEnd, APasswordIsSetCheckedAndCleared) {
  FocusPrompt(u"Administrator password");
  Press(0, u'\r');
  ASSERT_TRUE(ScreenShows(u"Create New Password")) << ScreenText(firmware);
  Type(u"abc");
  EXPECT_TRUE(ScreenShows(u"***"));
  EXPECT_FALSE(ScreenShows(u"abc"));
  Type(u"\r");
  ASSERT_TRUE(ScreenShows(u"Confirm New Password")) << ScreenText(firmware);
  Type(u"abc\r");
  EXPECT_FALSE(app.dialog().open());
  EXPECT_EQ(Stored(8), (std::vector<uint8_t>{'A', 0, 'B', 0, 'C', 0, 0, 0}));
  // A wrong current password changes nothing.
  Type(u"\r");
  ASSERT_TRUE(ScreenShows(u"Enter Current Password")) << ScreenText(firmware);
  Type(u"xyz\r");
  EXPECT_TRUE(ScreenShows(u"Invalid Password")) << ScreenText(firmware);
  Type(u"\r");
  // A confirmation that differs changes nothing either.
  Type(u"\rABC\rnew\rold\r");
  EXPECT_TRUE(ScreenShows(u"Invalid Password")) << ScreenText(firmware);
  Type(u"\r");
  EXPECT_EQ(Stored(6), (std::vector<uint8_t>{'A', 0, 'B', 0, 'C', 0}));
  // Empty: the warning, and yes clears it.
  Type(u"\rabc\r\r");
  ASSERT_TRUE(ScreenShows(u"Clear Old Password. Continue?")) << ScreenText(firmware);
  Type(u"y");
  EXPECT_FALSE(app.dialog().open());
  EXPECT_EQ(Stored(6), (std::vector<uint8_t>(6, 0)));
}

// An action runs; F5 and the exit page's fail-safe row load each default id into the values shown.
TEST_P(TextFrontEnd, ActionsAndDefaultsReachTheForms) {
  FocusPrompt(u"Apply board device settings");
  Press(0, u'\r');
  ASSERT_EQ(services.actions.size(), 1u);
  EXPECT_EQ(services.actions[0], Focused().question_id);
  FocusPrompt(u"Boot menu timeout");
  EXPECT_EQ(Value(), u"0");
  Press(0x0F);  // F5
  ASSERT_TRUE(ScreenShows(u"Load Optimized Defaults?")) << ScreenText(firmware);
  Press(0, u'\r');
  EXPECT_EQ(Value(), u"5");
  ASSERT_EQ(app.OpenPage(0), base::kSuccess);  // the exit page
  Press(0, u'\r');                             // its first row: fail-safe defaults
  ASSERT_TRUE(ScreenShows(u"Load Fail-Safe Defaults?")) << ScreenText(firmware);
  Press(0, u'y');
  FocusPrompt(u"Boot menu timeout");
  EXPECT_EQ(Value(), u"3");
}

// The ways out: F10 asks and saves, Escape on a tab asks and discards, a click on the navigation help's save line
// asks to save; each answer ends the screen.
TEST_P(TextFrontEnd, SavingAndLeavingAskFirst) {
  struct Case {
    uint16_t scan;  // 0: the click
    std::u16string question;
    char16_t answer;
    ExitAnswer exit;
    int saves, discards;
  };
  const uint32_t help_top = Layout(FrameKind::kNavigationHelp).top;
  const uint32_t help_left = Layout(FrameKind::kNavigationHelp).left;
  const std::vector<Case> cases = {
      {0x14, u"Save configuration and exit?", u'n', ExitAnswer::kNone, 0, 0},
      {0x14, u"Save configuration and exit?", u'\r', ExitAnswer::kSaved, 1, 0},
      {0x17, u"Exit Without Saving", u'y', ExitAnswer::kDiscarded, 0, 1},
      {0, u"Save configuration and exit?", u'y', ExitAnswer::kSaved, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.question.begin(), c.question.end()));
    services.saves = services.discards = 0;
    if (c.scan != 0) {
      Press(c.scan);
    } else {
      // Line 7 of the navigation help.
      ASSERT_TRUE(app.HandleClick(help_left + 3, help_top + 7).ok());
      ASSERT_EQ(app.Draw(), base::kSuccess);
    }
    EXPECT_TRUE(ScreenShows(c.question)) << ScreenText(firmware);
    Press(0, c.answer);
    EXPECT_EQ(app.exit_answer(), c.exit);
    EXPECT_EQ(services.saves, c.saves);
    EXPECT_EQ(services.discards, c.discards);
  }
}

// A question whose flags carry a refresh period reads its value again on every period-th timer tick, unless a
// control of the page is being edited; one without a period never does.
TEST_P(TextFrontEnd, TimerTicksRefreshQuestionsThatAskForIt) {
  for (FormControl& control : tables.controls) {
    // The clock's questions refresh every fifth tick as parsed; here the time every third and the date never.
    if (!control.exists()) continue;
    uint32_t& flags = control.record().flags;
    if (control.record().kind == EngineKind::kTime) flags = (flags & ~control_flag::kRefreshPeriodMask) | 3u << 8;
    if (control.record().kind == EngineKind::kDate) flags &= ~control_flag::kRefreshPeriodMask;
  }
  TextApplication refreshing{forms, screen};
  ASSERT_EQ(refreshing.Initialize(), base::kSuccess);
  uint32_t main_tab = 0;
  for (uint32_t tab : refreshing.tabs()) {
    if (tab != 0 && FormString(refreshing.page(tab)->record().title) == u"Main") main_tab = tab;
  }
  ASSERT_NE(main_tab, 0u);
  ASSERT_EQ(refreshing.OpenPage(main_tab), base::kSuccess);
  ASSERT_EQ(refreshing.Draw(), base::kSuccess);
  const int time_row = RowOf(u"System Time");
  const int date_row = RowOf(u"System Date");
  ASSERT_GE(time_row, 0);
  auto shown = [&](int row) { return Cells(static_cast<uint32_t>(row), ValueColumn(), 16); };
  services.clock.Hour = 10;
  services.clock.Day = 1;
  for (int tick = 1; tick <= 10; ++tick) {
    (void)refreshing.Tick();
    ASSERT_EQ(refreshing.Draw(), base::kSuccess);
    EXPECT_EQ(shown(time_row).substr(0, 10), tick < 3 ? u"[23:59:58]" : u"[10:59:58]") << tick;
    EXPECT_EQ(shown(date_row).substr(0, 16), u"[Thu 12/31/2026]") << tick;
  }
  // Typing into the time's hour: the ticks leave the value alone.
  TextFrame& list = refreshing.page(main_tab)->controls();
  for (size_t c = 0; c < list.control_count(); ++c) {
    if (list.control(c).record().kind == EngineKind::kTime) ASSERT_TRUE(list.Focus(c));
  }
  KeyRecord digit{};
  digit.unicode_char = u'1';
  ASSERT_TRUE(refreshing.HandleKey(digit).ok());
  services.clock.Hour = 11;
  for (int tick = 0; tick < 4; ++tick) EXPECT_FALSE(refreshing.Tick().ok());
  ASSERT_EQ(refreshing.Draw(), base::kSuccess);
  EXPECT_EQ(shown(time_row).substr(0, 10), u"[01:59:58]");
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFrontEnd, ::testing::Values(Size{0, 80, 24}, Size{2, 100, 31}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.columns) + "Columns";
                         });

// A root page whose one tab holds 40 rows: subtitles and links to a sub-page.
class LongPage final : public FrontEndForms {
 public:
  LongPage() {
    for (uint16_t p = 1; p < 4; ++p) {
      pages_[p].hii_handle = kFormsHandle;
      pages_[p].title = p;
      pages_[p].own_index = p;
      pages_[p].parent_index = static_cast<uint16_t>(p - 1);
    }
    pages_[2].control_count = 40;
    for (uint16_t c = 0; c < 40; ++c) {
      SetupControl& control = controls_[c];
      control.hii_handle = kFormsHandle;
      control.kind = c % 2 == 0 ? EngineKind::kSubtitle : EngineKind::kRef;
      control.destination_page = c % 2 == 0 ? 0xFFFF : 3;
      control.prompt = static_cast<uint16_t>(100 + c);
    }
  }
  uint32_t page_count() const override { return 4; }
  const SetupPage* page(uint32_t index) const override { return index < 4 ? &pages_[index] : nullptr; }
  uint32_t control_count(uint32_t page) const override { return page < 4 ? pages_[page].control_count : 0; }
  const SetupControl* control(uint32_t page, uint32_t position) const override {
    return page == 2 && position < 40 ? &controls_[position] : nullptr;
  }
  base::Result<base::Text> String(uint64_t, uint16_t id) override {
    return base::Text::FromAscii("Row " + std::to_string(id));
  }
  base::Bytes QuestionCode(uint32_t, uint32_t) const override { return {}; }
  bool IsSuppressed(base::Bytes) override { return false; }

 private:
  SetupPage pages_[4] = {};
  SetupControl controls_[40] = {};
};

class LongPageScroll : public test::FirmwareTest {
 protected:
  LongPageScroll() : FirmwareTest(fake::Options{.text_mode = 0}) {}
  void SetUp() override {
    ASSERT_TRUE(screen.AllocScreenBuffers());
    ASSERT_TRUE(screen.SetScreenSize(80, 24));
    ASSERT_EQ(app.Initialize(), base::kSuccess);
    ASSERT_EQ(app.Draw(), base::kSuccess);
  }
  void Press(uint16_t scan) {
    KeyRecord key{};
    key.scan_code = scan;
    (void)app.HandleKey(key);
    ASSERT_EQ(app.Draw(), base::kSuccess);
  }
  char16_t Bar(uint32_t row) { return firmware.console().At(52, row).character; }
  std::u16string Cells(uint32_t row) { return firmware.console().Row(row).substr(1, 51); }

  FakeFontWidths widths;
  TextScreen screen{&widths};
  LongPage forms;
  TextApplication app{forms, screen};
};

TEST_F(LongPageScroll, TheWindowFollowsTheFocusAndTheBarShowsWhere) {
  // 20 of 40 rows: the thumb is half the track, at its top.
  EXPECT_EQ(Bar(3), u'\u25B2');
  EXPECT_EQ(Bar(22), u'\u25BC');
  for (uint32_t r = 4; r < 22; ++r) EXPECT_EQ(Bar(r), r < 13 ? u'\u2588' : u'\u2591') << r;
  EXPECT_NE(Cells(3).find(u"Row 100"), std::u16string::npos);
  EXPECT_EQ(app.page(2)->controls().current(), 1);  // the first link; subtitles take no focus
  // Down past the window's last row scrolls it by one.
  for (int i = 0; i < 10; ++i) Press(0x02);
  TextFrame& list = app.page(2)->controls();
  EXPECT_EQ(list.current(), 21);
  EXPECT_EQ(list.first_visible(), 2u);
  EXPECT_NE(Cells(3).find(u"Row 102"), std::u16string::npos);
  EXPECT_NE(Cells(22).find(u"Row 121"), std::u16string::npos);
  // End shows the last rows, the thumb at the track's bottom; Down wraps to the first link.
  Press(0x06);
  EXPECT_EQ(list.first_visible(), 20u);
  EXPECT_EQ(Bar(21), u'\u2588');
  EXPECT_EQ(Bar(4), u'\u2591');
  Press(0x02);
  EXPECT_EQ(list.current(), 1);
  EXPECT_EQ(list.first_visible(), 0u);
  // Page Down moves the window by a screen, Home back to the top.
  Press(0x0A);
  EXPECT_EQ(list.first_visible(), 20u);
  EXPECT_EQ(list.current(), 21);
  Press(0x05);
  EXPECT_EQ(list.first_visible(), 0u);
  EXPECT_EQ(list.current(), 1);
}

TEST_F(LongPageScroll, EnterOnALinkOpensItsPageAndEscapeComesBack) {
  for (int i = 0; i < 12; ++i) Press(0x02);
  TextFrame& list = app.page(2)->controls();
  ASSERT_EQ(list.current(), 25);
  KeyRecord enter{};
  enter.unicode_char = u'\r';
  ASSERT_TRUE(app.HandleKey(enter).ok());
  ASSERT_EQ(app.Draw(), base::kSuccess);
  EXPECT_EQ(app.current_page(), 3u);
  EXPECT_NE(firmware.console().Row(0).find(u"Row 3"), std::u16string::npos);
  EXPECT_EQ(firmware.console().Row(3).substr(1, 51), std::u16string(51, u' '));  // a page without controls
  Press(0x03);                                                                   // Right does not leave a sub-page
  EXPECT_EQ(app.current_page(), 3u);
  Press(0x17);
  EXPECT_EQ(app.current_page(), 2u);
  EXPECT_EQ(list.current(), 25);  // the place on the page is kept
  EXPECT_NE(firmware.console().Row(0).find(u"Row 2"), std::u16string::npos);
  Press(0x17);  // Escape on a tab has nowhere to go
  EXPECT_EQ(app.current_page(), 2u);
}

TEST(ScreenLayoutTable, TheColumnsChooseTheTableAndThePromptColumn) {
  struct Case {
    ScreenSize size;
    uint32_t prompt_columns;
    uint8_t list_width, help_left, version_top;
  };
  for (const Case& c :
       {Case{{80, 24}, 24, 51, 54, 23}, Case{{80, 25}, 24, 51, 54, 23}, Case{{100, 31}, 37, 64, 67, 30}}) {
    const ScreenLayout layout = LayoutForScreen(c.size);
    EXPECT_EQ(layout.frame_margin, 2u);
    EXPECT_EQ(layout.prompt_columns, c.prompt_columns);
    EXPECT_EQ(layout.rows[0].kind, FrameKind::kControls);
    EXPECT_EQ(layout.rows[0].width, c.list_width);
    EXPECT_EQ(layout.rows[2].left, c.help_left);
    EXPECT_EQ(layout.rows[5].top, c.version_top);
  }
}

TEST(TextHotKeys, TheThirteenKeysOfTheSetupAndNoOthers) {
  const std::vector<uint16_t> keys = {0x0D, 0x0E, 0x11, 0x12, 0x13, 0x16, 0x10, 0x14, 0x0C, 0x0F, 0x0B, 0x17, 0x15};
  for (uint16_t scan = 0; scan < 0x40; ++scan) {
    KeyRecord key{};
    key.scan_code = scan;
    EXPECT_EQ(IsHotKey(key), std::find(keys.begin(), keys.end(), scan) != keys.end()) << scan;
    key.unicode_char = u'a';
    EXPECT_FALSE(IsHotKey(key));
  }
}

}  // namespace
}  // namespace engine
