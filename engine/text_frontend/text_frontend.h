// The text-mode setup screen: an application of one page per setup page, each page split into six frames (title
// row, tab row, the control list, item help, navigation help, version line) on the 80 x 24 or 100 x 31 text screen.
// The setup normally runs in the graphical front end; this one is driven by whoever owns the loop (tests do) with
// HandleKey and Draw.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/forms/records.h"
#include "engine/hooks/key_action.h"
#include "engine/text/text_screen.h"

namespace engine {

struct LiveTables;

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

// What the front end reads of the setup: the pages, their controls and the strings they name.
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
  // The value the control's question stores, and a new one for it.
  virtual base::Result<uint64_t> ReadQuestion(uint32_t page, uint32_t position) = 0;
  virtual base::Status WriteQuestion(uint32_t page, uint32_t position, uint64_t value) = 0;
};

// The setup's own strings the screen shows.
namespace frontend_string {
inline constexpr uint16_t kSetupTitle = 3;
inline constexpr uint16_t kVersionLine = 4;
inline constexpr uint16_t kEmpty = 75;
inline constexpr uint16_t kNavigationHelp = 151;
}  // namespace frontend_string

class TextFrame;
class TextPage;

// One control of a frame. A control is one row high; it draws its prompt from its column and, for questions, its
// value at the prompt column.
class FrameControl {
 public:
  virtual ~FrameControl() = default;
  FrameControl(const FrameControl&) = delete;
  FrameControl& operator=(const FrameControl&) = delete;

  virtual bool Focusable() const { return false; }
  // Success when the control took the key; kUnsupported when the frame should have it.
  virtual base::Result<void> HandleKey(const KeyRecord& key);
  virtual void Draw(TextScreen& screen, bool focused);
  virtual uint32_t Height() const { return 1; }

  const SetupControl& record() const { return record_; }
  void Place(uint32_t column, uint32_t row, uint32_t width) {
    column_ = column;
    row_ = row;
    width_ = width;
  }
  uint32_t row() const { return row_; }

 protected:
  FrameControl(TextFrame& frame, const SetupControl& record, uint32_t position)
      : frame_(frame), record_(record), position_(position) {}
  FrontEndForms& forms();
  TextFrame& frame_;
  SetupControl record_;
  uint32_t position_;  // on its page
  uint32_t column_ = 0;
  uint32_t row_ = 0;
  uint32_t width_ = 0;
  base::Text prompt_;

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
  void Draw(TextScreen& screen);
  base::Result<void> HandleKey(const KeyRecord& key);

  // For the text frames.
  void SetText(base::Text text) { text_ = std::move(text); }

  const FrameLayoutRow& layout() const { return row_; }
  TextPage& page() { return page_; }
  size_t control_count() const { return controls_.size(); }
  FrameControl& control(size_t index) { return *controls_[index]; }
  // -1 when nothing has the focus.
  int32_t current() const { return current_; }
  uint32_t first_visible() const { return first_; }
  bool has_scroll_bar() const { return scroll_bar_; }
  // Moves the focus to the next (+1) or previous (-1) focusable control, scrolling and wrapping.
  void MoveFocus(int direction);
  void FocusFirst();

 private:
  void DrawControls(TextScreen& screen);
  void DrawScrollBar(TextScreen& screen);
  void ScrollToCurrent();

  TextPage& page_;
  FrameLayoutRow row_;
  base::List<std::unique_ptr<FrameControl>> controls_;
  int32_t current_ = -1;
  uint32_t first_ = 0;
  bool scroll_bar_ = false;
  base::Text text_;
};

class TextApplication;

// One setup page with its six frames.
class TextPage {
 public:
  TextPage(TextApplication& app, uint32_t index) : app_(app), index_(index) {}
  TextPage(const TextPage&) = delete;
  TextPage& operator=(const TextPage&) = delete;

  base::Status Initialize();
  base::Status Draw(TextScreen& screen);
  base::Result<void> HandleKey(const KeyRecord& key);

  TextApplication& app() { return app_; }
  uint32_t index() const { return index_; }
  const SetupPage& record() const { return record_; }
  TextFrame& frame(FrameKind kind) { return *frames_[static_cast<size_t>(kind)]; }
  TextFrame& controls() { return frame(FrameKind::kControls); }

 private:
  base::Status RefreshTexts();

  TextApplication& app_;
  uint32_t index_;
  SetupPage record_{};
  std::unique_ptr<TextFrame> frames_[kFrameCount];
};

// The whole screen: the pages, the current page and the history of pages visited.
class TextApplication {
 public:
  TextApplication(FrontEndForms& forms, TextScreen& screen);
  TextApplication(const TextApplication&) = delete;
  TextApplication& operator=(const TextApplication&) = delete;

  // Makes a page for every setup page (a page that cannot be made stays empty) and opens the first tab. kOutOfResources
  // without pages.
  base::Status Initialize();
  // Draws the current page and writes it to the console.
  base::Status Draw();
  // Success when the key was taken; kUnsupported when nobody took it.
  base::Result<void> HandleKey(const KeyRecord& key);

  // Opens a page; focus_question, when not 0, names the question to focus there.
  base::Status OpenPage(uint32_t index, uint16_t focus_question = 0);
  // Leaves the current page for the page that led to it; kNotFound on a top-level page.
  base::Status LeavePage();

  FrontEndForms& forms() { return forms_; }
  TextScreen& screen() { return screen_; }
  const ScreenLayout& layout() const { return layout_; }
  uint32_t current_page() const { return current_; }
  TextPage* page(uint32_t index) { return index < pages_.size() ? pages_[index].get() : nullptr; }
  // The pages the tab row names, in order: those a formset's root page links to.
  const base::List<uint32_t>& tabs() const { return tabs_; }
  bool IsTab(uint32_t index) const;

 private:
  FrontEndForms& forms_;
  TextScreen& screen_;
  ScreenLayout layout_;
  base::List<std::unique_ptr<TextPage>> pages_;
  base::List<uint32_t> tabs_;
  base::List<uint32_t> history_;
  uint32_t current_ = 0;
};

// What TablesForms asks its owner: the strings, the conditions and the variables' bytes.
class TablesServices {
 public:
  virtual ~TablesServices() = default;
  virtual base::Result<base::Text> String(uint64_t hii_handle, uint16_t id) = 0;
  virtual bool IsSuppressed(base::Bytes condition) = 0;
  virtual base::Status ReadVariable(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out) = 0;
  virtual base::Status WriteVariable(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) = 0;
};

// The pages and controls of live form tables. A question's value is the width its opcode gives at the offset its
// opcode gives in the variable its record names.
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
  base::Result<uint64_t> ReadQuestion(uint32_t page, uint32_t position) override;
  base::Status WriteQuestion(uint32_t page, uint32_t position, uint64_t value) override;

 private:
  LiveTables& tables_;
  TablesServices& services_;
};

}  // namespace engine
