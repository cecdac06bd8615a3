// The text-mode setup screen: an application of one page per setup page, each page split into six frames (title
// row, tab row, the control list, item help, navigation help, version line) on the 80 x 24 or 100 x 31 text screen.
// The setup normally runs in the graphical front end; this one is driven by whoever owns the loop (tests do) with
// HandleKey, HandleClick, Tick and Draw, and ends it when exit_answer() is no longer kNone.
#pragma once

#include <cstdint>
#include <memory>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/forms/condition_code.h"
#include "engine/forms/records.h"
#include "engine/hooks/key_action.h"
#include "engine/text/text_screen.h"
#include "uefi/types.h"

namespace engine {

struct LiveTables;
class FormControl;

// Where a frame stands and in which colours.
enum class FrameKind : uint32_t {
  kControls = 0,
  kTitle = 1,
  kItemHelp = 2,
  kNavigationHelp = 3,
  kTabs = 4,
  kVersion = 5
};

struct FrameLayoutRow {
  FrameKind kind;
  uint32_t shown;
  uint8_t width;
  uint8_t height;
  uint8_t top;
  uint8_t left;
  uint8_t foreground;
  uint8_t background;
  uint8_t reserved[6];
};
static_assert(sizeof(FrameLayoutRow) == 20);

inline constexpr size_t kFrameCount = 6;

// The layout values every frame and control reads.
struct ScreenLayout {
  const FrameLayoutRow* rows;  // kFrameCount rows
  uint32_t frame_margin;       // controls stand this far inside their frame
  uint32_t prompt_columns;     // the width of a control's prompt column
};

// The layout for the screen's size: the 100-column table on a screen of 100 columns, else the 80-column one.
ScreenLayout LayoutForScreen(ScreenSize size);
// Sets the text mode for the screen's size and returns the matching layout.
ScreenLayout ApplyScreenLayout(TextScreen& screen);

// What the front end reads of the setup: the pages, their controls and the strings they name; and what it asks of
// it: the values of questions, their callbacks and actions, the defaults, saving and discarding.
class FrontEndForms {
 public:
  virtual ~FrontEndForms() = default;
  virtual uint32_t page_count() const = 0;
  // Null for a page that does not exist.
  virtual const SetupPage* page(uint32_t index) const = 0;
  virtual uint32_t control_count(uint32_t page) const = 0;
  virtual const SetupControl* control(uint32_t page, uint32_t position) const = 0;
  // A string of a formset; hii_handle 0 names the setup's own strings (title, version, navigation help).
  virtual base::Result<base::Text> String(uint64_t hii_handle, uint16_t id) = 0;
  // The control's question opcode to the end of its forms package; empty when it has none.
  virtual base::Bytes QuestionCode(uint32_t page, uint32_t position) const = 0;
  // Whether the SUPPRESS_IF that starts `condition` hides what it encloses.
  virtual bool IsSuppressed(base::Bytes condition) = 0;
  // What the control's enclosing conditions make of it now.
  virtual ConditionCode Condition(uint32_t, uint32_t) { return ConditionCode::kNone; }

  // The bytes the control's question stores (QuestionWidth of them), and new ones for it.
  virtual base::Status ReadQuestionBytes(uint32_t, uint32_t, base::MutableBytes) { return base::kUnsupported; }
  virtual base::Status WriteQuestionBytes(uint32_t, uint32_t, base::Bytes) { return base::kUnsupported; }
  // A date or time question's value, in the clock or in its variable.
  virtual base::Result<uefi::Time> ReadDateTime(uint32_t, uint32_t) { return base::kUnsupported; }
  virtual base::Status WriteDateTime(uint32_t, uint32_t, const uefi::Time&) { return base::kUnsupported; }
  // A question that asks for a callback has changed; kUnsupported when nobody took it.
  virtual base::Status QuestionChanged(uint32_t, uint32_t) { return base::kUnsupported; }
  // An action question was chosen.
  virtual base::Status RunAction(uint32_t, uint32_t) { return base::kUnsupported; }
  // The bytes a password is stored as: its text, upper-cased for the stores that keep it so, encoded for the
  // stores that keep it encoded; `width` bytes.
  virtual base::Result<base::Buffer> PasswordBytes(uint32_t page, uint32_t position, base::Ucs2View text);
  // The defaults of one default id (0 optimized, 1 fail-safe) for every question of a page, or of every page.
  virtual base::Status LoadPageDefaults(uint32_t, uint16_t) { return base::kUnsupported; }
  virtual base::Status LoadDefaults(uint16_t) { return base::kUnsupported; }
  // The current values stored, or the stored ones back.
  virtual base::Status SaveValues() { return base::kUnsupported; }
  virtual base::Status DiscardValues() { return base::kUnsupported; }
  // The value a default id (0 optimized, 1 fail-safe) gives the question; kNotFound when it has none.
  virtual base::Result<base::Buffer> Default(uint32_t, uint32_t, uint16_t) { return base::kNotFound; }
  // A hot key whose action belongs to the graphical setup's tools; kUnsupported when there is none here.
  virtual base::Status RunHotKey(uint16_t) { return base::kUnsupported; }

  // The bytes a question stores: its opcode's width, or for an ordered list its entries at their width.
  uint32_t QuestionWidth(uint32_t page, uint32_t position) const;
  // The question's value as a number of up to 8 bytes.
  base::Result<uint64_t> ReadQuestion(uint32_t page, uint32_t position);
  base::Status WriteQuestion(uint32_t page, uint32_t position, uint64_t value);
};

// The setup's own strings the screen shows.
namespace frontend_string {
inline constexpr uint16_t kSetupTitle = 3;
inline constexpr uint16_t kVersionLine = 4;
inline constexpr uint16_t kEmpty = 75;
inline constexpr uint16_t kNavigationHelp = 151;
inline constexpr uint16_t kGeneralHelpTitle = 152;
inline constexpr uint16_t kInvalidPassword = 20;
inline constexpr uint16_t kButtonOk = 56;
inline constexpr uint16_t kButtonYes = 58;
inline constexpr uint16_t kButtonNo = 59;
inline constexpr uint16_t kSunday = 60;  // to 66, Saturday
inline constexpr uint16_t kEnterCurrentPassword = 67;
inline constexpr uint16_t kCreateNewPassword = 68;
inline constexpr uint16_t kConfirmNewPassword = 69;
inline constexpr uint16_t kClearPassword = 70;
inline constexpr uint16_t kError = 71;
inline constexpr uint16_t kWarning = 72;
inline constexpr uint16_t kInvalidInputRange = 74;
inline constexpr uint16_t kLoadPreviousTitle = 32;
inline constexpr uint16_t kLoadPreviousQuestion = 33;
inline constexpr uint16_t kLoadFailSafeTitle = 34;
inline constexpr uint16_t kLoadFailSafeHelp = 35;
inline constexpr uint16_t kLoadFailSafeQuestion = 36;
inline constexpr uint16_t kLoadOptimizedTitle = 37;
inline constexpr uint16_t kLoadOptimizedHelp = 38;
inline constexpr uint16_t kLoadOptimizedQuestion = 39;
inline constexpr uint16_t kSaveAndExitTitle = 40;
inline constexpr uint16_t kSaveAndExitHelp = 41;
inline constexpr uint16_t kSaveAndExitQuestion = 42;
inline constexpr uint16_t kSaveAndResetTitle = 43;
inline constexpr uint16_t kSaveAndResetHelp = 44;
inline constexpr uint16_t kSaveAndResetQuestion = 45;
inline constexpr uint16_t kSaveValuesTitle = 46;
inline constexpr uint16_t kSaveValuesQuestion = 47;
inline constexpr uint16_t kExitTitle = 48;
inline constexpr uint16_t kExitQuestion = 49;
inline constexpr uint16_t kResetTitle = 50;
inline constexpr uint16_t kResetQuestion = 51;
inline constexpr uint16_t kExitHelp = 153;
inline constexpr uint16_t kResetHelp = 154;
}  // namespace frontend_string

// How the screen was left.
enum class ExitAnswer : uint8_t { kNone, kSaved, kDiscarded, kSavedReset, kDiscardedReset };

// What a dialog reports to the one that opened it.
enum class DialogAnswer : uint8_t { kOk, kYes, kNo, kCancelled };
class DialogClient {
 public:
  virtual ~DialogClient() = default;
  // `text` is what was typed into an edit dialog; it is wiped after the call.
  virtual void DialogDone(uint32_t tag, DialogAnswer answer, base::Ucs2View text) = 0;
};

// The screen's one modal box: a message (Enter or Escape closes it), a yes/no question, a line of text to type
// (shown as '*' when masked), or a list to choose from (its entries are the lines of the text). While it is open
// it takes every key.
class TextDialog {
 public:
  enum class Kind : uint8_t { kMessage, kQuestion, kEdit, kList };
  struct Request {
    Kind kind = Kind::kMessage;
    base::Ucs2View title;
    base::Ucs2View text;
    DialogClient* client = nullptr;
    uint32_t tag = 0;
    uint16_t maximum = 0;  // kEdit: characters
    bool masked = false;
    base::Ucs2View preset;
    size_t selected = 0;  // kList
  };
  ~TextDialog() { Close(); }
  base::Status Open(const Request& request, base::Ucs2View yes, base::Ucs2View no, base::Ucs2View ok);
  bool open() const { return open_; }
  Kind kind() const { return kind_; }
  base::Ucs2View typed() const { return base::Ucs2View(typed_.c_str(), length_); }
  bool yes_selected() const { return yes_; }
  // The list entry chosen last.
  size_t chosen() const { return chosen_; }
  base::Result<void> HandleKey(const KeyRecord& key);
  void Draw(TextScreen& screen);

 private:
  void Close();
  void Finish(DialogAnswer answer);

  bool open_ = false;
  Kind kind_ = Kind::kMessage;
  base::Text title_;
  base::Text text_;
  base::Text yes_label_;
  base::Text no_label_;
  base::Text ok_label_;
  base::Text typed_;
  size_t length_ = 0;
  uint16_t maximum_ = 0;
  bool masked_ = false;
  bool yes_ = true;
  size_t selected_ = 0;
  size_t chosen_ = 0;
  size_t entries_ = 0;
  DialogClient* client_ = nullptr;
  uint32_t tag_ = 0;
};

class TextFrame;
class TextPage;
class TextApplication;

// One control of a frame. A control is one row high; it draws its prompt from its column and, for questions, its
// value at the prompt column.
class FrameControl {
 public:
  FrameControl(TextFrame& frame, const SetupControl& record, uint32_t position)
      : frame_(frame), record_(record), position_(position) {}
  virtual ~FrameControl() = default;
  FrameControl(const FrameControl&) = delete;
  FrameControl& operator=(const FrameControl&) = delete;

  virtual bool Focusable() const { return false; }
  // Success when the control took the key; kUnsupported when the frame should have it.
  virtual base::Result<void> HandleKey(const KeyRecord& key);
  virtual void Draw(TextScreen& screen, bool focused);
  // One row, or for a question with a value column the rows its prompt wraps into in its column.
  virtual uint32_t Height() const;
  // Reads the shown value again from its store (after defaults, a discard or a callback).
  virtual void Reload() {}
  // A timer tick; success when the control read its value again.
  virtual base::Result<void> Tick();
  // While editing, the frame draws only this control and the keys that move the focus go to it.
  virtual bool editing() const { return false; }
  // Losing the focus ends an edit.
  virtual void Blur() {}
  // The rectangle a click must land in.
  bool Contains(uint32_t column, uint32_t row) const {
    return column >= column_ && column < column_ + width_ && row >= row_ && row < row_ + Height();
  }
  ConditionCode condition() const { return condition_; }
  void set_condition(ConditionCode code) { condition_ = code; }
  bool Shown() const { return condition_ == ConditionCode::kNone || condition_ == ConditionCode::kGreyedOut; }
  uint32_t position() const { return position_; }
  // Questions show a value right of their prompt column.
  virtual bool HasValueColumn() const { return false; }

  const SetupControl& record() const { return record_; }
  void Place(uint32_t column, uint32_t row, uint32_t width) {
    column_ = column;
    row_ = row;
    width_ = width;
  }
  uint32_t row() const { return row_; }

 protected:
  FrontEndForms& forms();
  TextApplication& app();
  uint32_t page_index() const;
  // Opens the screen's dialog with one of the setup's own strings as title and text.
  void ShowError(uint16_t text);
  uint8_t PlainAttribute() const;
  uint32_t ValueColumn() const;
  // The prompt drawn from the control's column, cut at the value column.
  void DrawPrompt(TextScreen& screen, uint8_t attribute);
  // The text at the value column, cut with "..." to the room left.
  void DrawValue(TextScreen& screen, base::Ucs2View text, uint8_t attribute, uint32_t row_offset = 0);
  // The standard default as a number; false when the question has none.
  bool StandardDefault(uint64_t& value);
  // The refresh countdown of the control flags' bits 8 to 15; true when it ran out now.
  bool CountDown();
  // After a value was written: the reset-required flag and the question's callback.
  void AfterWrite();
  TextFrame& frame_;
  SetupControl record_;
  uint32_t position_;  // on its page
  uint32_t column_ = 0;
  uint32_t row_ = 0;
  uint32_t width_ = 0;
  base::Text prompt_;
  ConditionCode condition_ = ConditionCode::kNone;
  uint32_t countdown_ = 0;

 public:
  // Reads the prompt; a prompt that cannot be read shows as a blank.
  virtual base::Status Initialize();
};

// A frame of a page: the control list, or one of the text frames.
class TextFrame {
 public:
  TextFrame(TextPage& page, const FrameLayoutRow& row) : page_(page), row_(row) {}
  TextFrame(const TextFrame&) = delete;
  TextFrame& operator=(const TextFrame&) = delete;

  // Makes the control of the record's kind; kUnsupported (and nothing added) for a kind the front end has no
  // control for.
  base::Status AddControl(const SetupControl& record, uint32_t position);
  // Adds a control made elsewhere (the exit page's rows).
  base::Status AddMade(std::unique_ptr<FrameControl> control);
  void Draw(TextScreen& screen);
  base::Result<void> HandleKey(const KeyRecord& key);
  // A click at a cell: the control there takes the focus, and a second click on it chooses it as Enter does.
  base::Result<void> HandleClick(uint32_t column, uint32_t row);
  // Offers a timer tick to every control; success when one took it.
  base::Result<void> Tick();
  // Every control reads its value again, and the conditions are evaluated again.
  void Reload();

  // For the text frames.
  void SetText(base::Text text) { text_ = std::move(text); }

  const FrameLayoutRow& layout() const { return row_; }
  TextPage& page() { return page_; }
  size_t control_count() const { return controls_.size(); }
  FrameControl& control(size_t index) { return *controls_[index]; }
  // -1 when nothing has the focus.
  int32_t current() const { return current_; }
  FrameControl* focused() { return current_ < 0 ? nullptr : controls_[static_cast<size_t>(current_)].get(); }
  uint32_t first_visible() const { return first_; }
  bool has_scroll_bar() const { return scroll_bar_; }
  bool editing() {
    FrameControl* control = focused();
    return control != nullptr && control->editing();
  }
  // Moves the focus to the next (+1) or previous (-1) focusable control, scrolling and wrapping.
  void MoveFocus(int direction);
  void FocusFirst();
  // Focuses a control by its index; false when it cannot take the focus.
  bool Focus(size_t index);

 private:
  void DrawControls(TextScreen& screen);
  void DrawScrollBar(TextScreen& screen, uint32_t total_rows, uint32_t rows_above);
  void ScrollToCurrent();
  bool CanFocus(size_t index) { return controls_[index]->Shown() && controls_[index]->Focusable(); }
  uint32_t RowsOf(size_t index) { return controls_[index]->Shown() ? controls_[index]->Height() : 0; }
  // The rows from control `first` to control `last`, both included.
  uint32_t RowsBetween(size_t first, size_t last);
  uint32_t TotalRows();
  // The last control that fits in the window that starts at `first`.
  size_t LastFitting(size_t first);
  void SetFocusTo(int32_t index);

  TextPage& page_;
  FrameLayoutRow row_;
  base::List<std::unique_ptr<FrameControl>> controls_;
  int32_t current_ = -1;
  uint32_t first_ = 0;
  bool scroll_bar_ = false;
  base::Text text_;
};

// One setup page with its six frames. The exit page (index 0) holds the rows that load the defaults, save and
// leave.
class TextPage {
 public:
  TextPage(TextApplication& app, uint32_t index) : app_(app), index_(index) {}
  TextPage(const TextPage&) = delete;
  TextPage& operator=(const TextPage&) = delete;

  base::Status Initialize();
  base::Status Draw(TextScreen& screen);
  base::Result<void> HandleKey(const KeyRecord& key);
  base::Result<void> HandleClick(uint32_t column, uint32_t row);
  base::Result<void> Tick() { return controls().Tick(); }

  TextApplication& app() { return app_; }
  uint32_t index() const { return index_; }
  bool is_exit_page() const { return index_ == 0; }
  const SetupPage& record() const { return record_; }
  TextFrame& frame(FrameKind kind) { return *frames_[static_cast<size_t>(kind)]; }
  TextFrame& controls() { return frame(FrameKind::kControls); }
  // Whether a control of the page is editing.
  bool IsControlEditing() { return controls().editing(); }

 private:
  base::Status RefreshTexts();
  base::Status MakeFrames();
  base::Status AddExitRows();
  void DrawTabs(TextScreen& screen);

  TextApplication& app_;
  uint32_t index_;
  SetupPage record_{};
  std::unique_ptr<TextFrame> frames_[kFrameCount];
};

// The hot keys of the setup, in the order they are tried: F3, F4, F7, F8, F9, F12, F6, F10, F2, F5, F1, Escape, F11.
inline constexpr uint16_t kHotKeyScanCodes[] = {0x0D, 0x0E, 0x11, 0x12, 0x13, 0x16, 0x10,
                                                0x14, 0x0C, 0x0F, 0x0B, 0x17, 0x15};
bool IsHotKey(const KeyRecord& key);

// The regions of the screen a click acts on: the control list and the navigation help, on either screen.
struct ClickRegion {
  uint32_t left, top, right, bottom;
  enum class Action : uint8_t { kNone, kMainFrame, kNavigationHelp } action;
};
inline constexpr ClickRegion kClickRegions[] = {
    {1, 3, 65, 29, ClickRegion::Action::kMainFrame},
    {67, 3, 99, 14, ClickRegion::Action::kNone},
    {67, 16, 99, 29, ClickRegion::Action::kNavigationHelp},
    {1, 3, 52, 21, ClickRegion::Action::kMainFrame},
    {54, 3, 78, 11, ClickRegion::Action::kNone},
    {54, 13, 78, 21, ClickRegion::Action::kNavigationHelp},
};

// The whole screen: the pages, the current page, the history of pages visited and the dialog.
class TextApplication final : private DialogClient {
 public:
  TextApplication(FrontEndForms& forms, TextScreen& screen);
  TextApplication(const TextApplication&) = delete;
  TextApplication& operator=(const TextApplication&) = delete;

  // Makes a page for every setup page (a page that cannot be made stays empty) and the exit page, and opens the
  // first tab. kOutOfResources without pages.
  base::Status Initialize();
  // Draws the current page and the dialog and writes them to the console.
  base::Status Draw();
  // Success when the key was taken; kUnsupported when nobody took it.
  base::Result<void> HandleKey(const KeyRecord& key);
  // A click of the pointer at a cell of the screen.
  base::Result<void> HandleClick(uint32_t column, uint32_t row);
  // A timer tick: the controls whose values refresh count down.
  base::Result<void> Tick();

  // Opens a page; focus_question, when not 0, names the question to focus there.
  base::Status OpenPage(uint32_t index, uint16_t focus_question = 0);
  // Leaves the current page for the page that led to it; kNotFound on a top-level page.
  base::Status LeavePage();
  // The question boxes of the exit paths; each acts when answered yes.
  void AskSaveAndExit();
  void AskSaveAndReset();
  void AskExitWithoutSaving();
  void AskResetWithoutSaving();
  void AskDefaults(uint16_t default_id);
  void AskPreviousValues();
  void AskSaveValues();
  void ShowGeneralHelp();
  // Every control of every page reads its value again.
  void ReloadValues();

  // The dialog with the setup's own strings: a message, or a question answered to `client`.
  void ShowMessage(uint16_t title, uint16_t text);
  base::Status OpenDialog(const TextDialog::Request& request);
  TextDialog& dialog() { return dialog_; }
  base::Result<base::Text> EngineString(uint16_t id) { return forms_.String(0, id); }

  FrontEndForms& forms() { return forms_; }
  TextScreen& screen() { return screen_; }
  const ScreenLayout& layout() const { return layout_; }
  uint32_t current_page() const { return current_; }
  TextPage* page(uint32_t index) { return index < pages_.size() ? pages_[index].get() : nullptr; }
  // The pages the tab row names, in order: those a formset's root page links to, and the exit page last.
  const base::List<uint32_t>& tabs() const { return tabs_; }
  bool IsTab(uint32_t index) const;
  ExitAnswer exit_answer() const { return exit_answer_; }
  bool reset_required() const { return reset_required_; }
  void set_reset_required() { reset_required_ = true; }
  const base::List<uint32_t>& history() const { return history_; }

 private:
  enum Question : uint32_t {
    kAskSaveAndExit = 1,
    kAskSaveAndReset,
    kAskExit,
    kAskReset,
    kAskOptimized,
    kAskFailSafe,
    kAskPrevious,
    kAskSave
  };
  void DialogDone(uint32_t tag, DialogAnswer answer, base::Ucs2View text) override;
  void Ask(uint32_t tag, uint16_t title, uint16_t text);
  base::Result<void> RunHotKey(uint16_t scan_code);
  base::Result<void> NavigationHelpClick(uint32_t line);

  FrontEndForms& forms_;
  TextScreen& screen_;
  ScreenLayout layout_;
  base::List<std::unique_ptr<TextPage>> pages_;
  base::List<uint32_t> tabs_;
  base::List<uint32_t> history_;
  uint32_t current_ = 0;
  TextDialog dialog_;
  ExitAnswer exit_answer_ = ExitAnswer::kNone;
  bool reset_required_ = false;
};

// What TablesForms asks its owner: the strings, the conditions, the variables' bytes, the clock, the callbacks
// and the stored values.
class TablesServices {
 public:
  virtual ~TablesServices() = default;
  virtual base::Result<base::Text> String(uint64_t hii_handle, uint16_t id) = 0;
  virtual bool IsSuppressed(base::Bytes condition) = 0;
  virtual ConditionCode Condition(const FormControl&) { return ConditionCode::kNone; }
  virtual base::Status ReadVariable(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out) = 0;
  virtual base::Status WriteVariable(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) = 0;
  virtual base::Result<uefi::Time> ReadDateTime(const FormControl&) { return base::kUnsupported; }
  virtual base::Status WriteDateTime(const FormControl&, const uefi::Time&) { return base::kUnsupported; }
  // `index` is the control's place in the tables' control list.
  virtual base::Status QuestionChanged(const FormControl&, uint32_t) { return base::kUnsupported; }
  virtual base::Status RunAction(const FormControl&, uint32_t) { return base::kUnsupported; }
  virtual base::Result<base::Buffer> EncodePassword(const FormControl&, base::Buffer plain) { return plain; }
  virtual base::Status SaveValues() = 0;
  virtual base::Status DiscardValues() = 0;
  virtual base::Status RunHotKey(uint16_t) { return base::kUnsupported; }
};

// The pages and controls of live form tables. A question's value is the width its opcode gives at the offset its
// opcode gives in the variable its record names; defaults come from the controls' records.
class TablesForms : public FrontEndForms {
 public:
  TablesForms(LiveTables& tables, TablesServices& services) : tables_(tables), services_(services) {}
  uint32_t page_count() const override;
  const SetupPage* page(uint32_t index) const override;
  uint32_t control_count(uint32_t page) const override;
  const SetupControl* control(uint32_t page, uint32_t position) const override;
  base::Result<base::Text> String(uint64_t hii_handle, uint16_t id) override {
    return services_.String(hii_handle, id);
  }
  base::Bytes QuestionCode(uint32_t page, uint32_t position) const override;
  bool IsSuppressed(base::Bytes condition) override { return services_.IsSuppressed(condition); }
  ConditionCode Condition(uint32_t page, uint32_t position) override;
  base::Status ReadQuestionBytes(uint32_t page, uint32_t position, base::MutableBytes out) override;
  base::Status WriteQuestionBytes(uint32_t page, uint32_t position, base::Bytes value) override;
  base::Result<uefi::Time> ReadDateTime(uint32_t page, uint32_t position) override;
  base::Status WriteDateTime(uint32_t page, uint32_t position, const uefi::Time& time) override;
  base::Status QuestionChanged(uint32_t page, uint32_t position) override;
  base::Status RunAction(uint32_t page, uint32_t position) override;
  base::Result<base::Buffer> PasswordBytes(uint32_t page, uint32_t position, base::Ucs2View text) override;
  base::Result<base::Buffer> Default(uint32_t page, uint32_t position, uint16_t default_id) override;
  base::Status LoadPageDefaults(uint32_t page, uint16_t default_id) override;
  base::Status LoadDefaults(uint16_t default_id) override;
  base::Status SaveValues() override { return services_.SaveValues(); }
  base::Status DiscardValues() override { return services_.DiscardValues(); }
  base::Status RunHotKey(uint16_t scan_code) override { return services_.RunHotKey(scan_code); }

 private:
  const FormControl* Control(uint32_t page, uint32_t position) const;

  LiveTables& tables_;
  TablesServices& services_;
};

}  // namespace engine
