/*
 * Builds the Advanced screen of setup and moves between its forms. Build copies the fixed row
 * table, puts in the button handlers, turns the rows into an item tree and keeps pointers to the
 * nodes it needs later; tabs then come from the engine's page table, and form pages are hung in
 * the form host. Control then runs through StartOnFirstForm, OpenTab and OpenFormPage; the last
 * two share Present. They work on two shared records: nav_ holds the previous and current form
 * page, state_ the current form id, the return item and the favourites trail. VisitPageHost does
 * the refresh, widget and engine steps that such a page asks of its host.
 */
#include "setup/frontend/advanced_page.h"

#include <array>

#include "engine/boot/boot_variables.h"
#include "engine/core/engine.h"
#include "engine/forms/form_tables.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/focus.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/theme.h"

namespace setup {
namespace {

namespace row = advanced_row;
namespace color = theme::color;
namespace space = theme::space;
using gui::ValueType;
using W = WidgetType;

// The byte of the Setup variable that, when set, keeps newly opened forms from sliding in.
constexpr uint32_t kFormAnimationsOffByte = 450;

// Style ids are local ids moved up by a fixed offset, so a row and its style run find each other
// without a second table. Rows that look alike pass another row's id: the five top bar buttons
// share the run of kLanguageButton, and the four bottom bar buttons that of kLastModifiedButton. A
// change to such a run changes the whole group.
constexpr uint32_t StyleOf(uint32_t local_id) { return local_id + advanced_style::kOffset; }

// Navigation modes of the page containers (the toolkit's page container): how the arrows and Tab move the focus.
namespace nav {
inline constexpr uint8_t kList = 1;      // the arrows walk the children, the ends pass the key up
inline constexpr uint8_t kSections = 2;  // Left and Right walk the children, Tab goes round them
}  // namespace nav

// The frame. Handlers are filled in when the page is built; a row without one is shown but not active. Rows come
// in drawing order: the later sibling lies on top.
constexpr PageRow kFrameRows[] = {
    {0, 0, ValueType::kNone, W::kPageContainer, 0, row::kRoot, StyleOf(row::kRoot)},
    {0, 0, ValueType::kNone, W::kPageContainer, row::kRoot, row::kOverlay, StyleOf(row::kOverlay)},
    {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kBackground, StyleOf(row::kBackground)},
    {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kFooterBand, StyleOf(row::kFooterBand)},
    {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kLogo, StyleOf(row::kLogo)},
    {0, advanced_text::kSetupTitle, ValueType::kText, W::kTextLabel, row::kRoot, row::kTitle, StyleOf(row::kTitle)},
    {0, advanced_text::kVersionLine, ValueType::kText, W::kTextLabel, row::kRoot, row::kVersion,
     StyleOf(row::kVersion)},
    {0, 0, ValueType::kNone, W::kSetupPageContainer, row::kRoot, row::kMainArea, StyleOf(row::kMainArea)},
    {0, 0, ValueType::kNone, W::kHorizontalList, row::kMainArea, row::kMenuStrip, advanced_style::kMenuTabs},
    {0, 0, ValueType::kNone, W::kPageContainer, row::kMainArea, row::kFormHost, advanced_style::kFormHost},
    {0, 0, ValueType::kNone, W::kImage, row::kMainArea, row::kHelpIcon, advanced_style::kHelpIcon},
    {0, 0, ValueType::kText, W::kTextLabel, row::kMainArea, row::kHelpLine, advanced_style::kHelpLine},
    {0, 0, ValueType::kNone, W::kPageContainer, row::kRoot, row::kHeader, StyleOf(row::kHeader)},
    {0, 0, ValueType::kNone, W::kPageContainer, row::kHeader, row::kClockHolder, StyleOf(row::kClockHolder)},
    {0, 0, ValueType::kNone, W::kClock, row::kClockHolder, row::kClock, StyleOf(row::kClock)},
    {0, 0, ValueType::kNone, W::kImage, row::kHeader, row::kHeaderSeparator, StyleOf(row::kHeaderSeparator)},
    {0, 0, ValueType::kNone, W::kImage, row::kHeader, row::kTopBand, StyleOf(row::kTopBand)},
    {0, 0, ValueType::kNone, W::kHorizontalList, row::kHeader, row::kTopBar, StyleOf(row::kTopBar)},
    {0, advanced_text::kLanguage, ValueType::kText, W::kTextButton, row::kTopBar, row::kLanguageButton,
     StyleOf(row::kLanguageButton)},
    {0, advanced_text::kMyFavorite, ValueType::kText, W::kTextButton, row::kTopBar, row::kFavoritesButton,
     StyleOf(row::kLanguageButton)},
    {0, advanced_text::kSearch, ValueType::kText, W::kTextButton, row::kTopBar, row::kSearchButton,
     StyleOf(row::kLanguageButton)},
    {0, advanced_text::kFanControl, ValueType::kText, W::kTextButton, row::kTopBar, row::kFanButton,
     StyleOf(row::kLanguageButton)},
    {0, advanced_text::kLed, ValueType::kText, W::kTextButton, row::kTopBar, row::kLedButton,
     StyleOf(row::kLanguageButton)},
    // Laid out right to left: the first button sits at the right edge.
    {0, 0, ValueType::kNone, W::kRowContainer, row::kRoot, row::kBottomBar, advanced_style::kBottomBar},
    {0, advanced_text::kLastModified, ValueType::kText, W::kTextButton, row::kBottomBar, row::kLastModifiedButton,
     StyleOf(row::kLastModifiedButton)},
    {0, 0, ValueType::kNone, W::kImage, row::kBottomBar, row::kBarSeparator, StyleOf(row::kBarSeparator)},
    {0, advanced_text::kQvMode, ValueType::kText, W::kTextButton, row::kBottomBar, row::kQvModeButton,
     StyleOf(row::kLastModifiedButton)},
    {0, 0, ValueType::kNone, W::kImage, row::kBottomBar, row::kBarSeparator, StyleOf(row::kBarSeparator)},
    {0, advanced_text::kHotKeys, ValueType::kText, W::kTextButton, row::kBottomBar, row::kHotKeysButton,
     StyleOf(row::kLastModifiedButton)},
    {0, 0, ValueType::kNone, W::kImage, row::kBottomBar, row::kBarSeparator, StyleOf(row::kBarSeparator)},
    {0, advanced_text::kFaq, ValueType::kText, W::kTextButton, row::kBottomBar, row::kFaqButton,
     StyleOf(row::kLastModifiedButton)},
};

// Style entries: {style id, attribute, value}; a run ends with attribute 0.
constexpr StyleEntry E(uint32_t style, uint32_t attribute, uint64_t value) { return {style, attribute, value}; }
constexpr StyleEntry End(uint32_t style) { return {style, 0, 0}; }
// A picture of the setup's package: its package and id entries.
constexpr StyleEntry Package(uint32_t style) { return {style, gui::attr::kPackage1, 0, theme::kPicturePackage.data()}; }

namespace a = gui::attr;

// Geometry of the frame in the design space (1024 x 768).
namespace geo {
// The header covers y 0 to 75. The separator takes its last line at 75, and the top band, 29 high
// from y 46, ends right above it.
inline constexpr int32_t kHeaderHeight = 76;
// The main area starts 8 below the header. Its height is worked out in the style table as
// kBottomTop - 8 - 84 = 612, with this value written there as a number, so a new top needs the
// same change there. It then ends at 696, just above the footer band at 698.
inline constexpr int32_t kMainTop = 84;
inline constexpr int32_t kStripHeight = 32;
// Measured from the top of the main area, like kHelpTop, because both rows are children of it. The
// strip ends at 32, which leaves 4 between tabs and form; on the screen the host starts at 84 + 36
// = 120.
inline constexpr int32_t kHostTop = 36;
// Narrower than the screen: 1024 - 837 = 187 units to the right of the host stay free. The tab
// strip and the help line derive their widths from this value and follow it.
inline constexpr int32_t kHostWidth = 837;
// The host ends at 36 + 470 = 506 within the main area, 10 above the help line at 516. A taller
// host has to move kHelpTop too.
inline constexpr int32_t kHostHeight = 470;
inline constexpr int32_t kHelpTop = 516;
// Measured from the top of the screen, since the bottom bar hangs under the root. The footer band
// starts 6 higher, at 698, and is 768 - 704 + 6 = 70 high, so it reaches the lower edge of the
// screen.
inline constexpr int32_t kBottomTop = 704;
inline constexpr int32_t kBottomHeight = 32;
// The bottom bar ends at 704 + 32 = 736, so the version line keeps 4 below it and ends at 740 + 22
// = 762, inside the footer band.
inline constexpr int32_t kVersionTop = 740;
}  // namespace geo

// One run for each style id, closed by End, and an all-zero entry that closes the table. Positions
// are relative to the parent row, so children of the main area and the header don't use screen
// coordinates. Both button runs switch on pointer reports besides the colours; a new button style
// needs that entry as well if its tooltip is to show.
constexpr StyleEntry kFrameStyles[] = {
    // The whole screen: the ground colour; Tab goes round header, main area and bottom bar.
    E(StyleOf(row::kRoot), a::kX, 0),
    E(StyleOf(row::kRoot), a::kY, 0),
    E(StyleOf(row::kRoot), a::kWidth, 1024),
    E(StyleOf(row::kRoot), a::kHeight, 768),
    E(StyleOf(row::kRoot), a::kBackgroundColor, color::kGround),
    E(StyleOf(row::kRoot), gui::attr::kNavigationMode, nav::kSections),
    End(StyleOf(row::kRoot)),
    // A layer for dialogs, empty and clear while none is shown.
    E(StyleOf(row::kOverlay), a::kWidth, 1),
    E(StyleOf(row::kOverlay), a::kHeight, 1),
    End(StyleOf(row::kOverlay)),
    // The header band, and the bottom band behind the bottom bar and the version line.
    E(StyleOf(row::kBackground), a::kWidth, 1024),
    E(StyleOf(row::kBackground), a::kHeight, geo::kHeaderHeight),
    E(StyleOf(row::kBackground), a::kBackgroundColor, color::kHeader),
    End(StyleOf(row::kBackground)),
    E(StyleOf(row::kFooterBand), a::kY, geo::kBottomTop - 6),
    E(StyleOf(row::kFooterBand), a::kWidth, 1024),
    E(StyleOf(row::kFooterBand), a::kHeight, 768 - geo::kBottomTop + 6),
    E(StyleOf(row::kFooterBand), a::kBackgroundColor, color::kHeader),
    End(StyleOf(row::kFooterBand)),
    // The accent mark left of the title.
    E(StyleOf(row::kLogo), a::kX, 22),
    E(StyleOf(row::kLogo), a::kY, 10),
    E(StyleOf(row::kLogo), a::kWidth, 28),
    E(StyleOf(row::kLogo), a::kHeight, 28),
    Package(StyleOf(row::kLogo)),
    E(StyleOf(row::kLogo), a::kImageId1, protocols::kSetupMark),
    End(StyleOf(row::kLogo)),
    E(StyleOf(row::kTitle), a::kX, 60),
    E(StyleOf(row::kTitle), a::kY, 10),
    E(StyleOf(row::kTitle), a::kWidth, 600),
    E(StyleOf(row::kTitle), a::kHeight, 28),
    E(StyleOf(row::kTitle), a::kFontSize, theme::type::kTitle),
    E(StyleOf(row::kTitle), a::kTextColor, color::kTextStrong),
    E(StyleOf(row::kTitle), a::kVAlign, 1),
    End(StyleOf(row::kTitle)),
    E(StyleOf(row::kVersion), a::kX, 0),
    E(StyleOf(row::kVersion), a::kY, geo::kVersionTop),
    E(StyleOf(row::kVersion), a::kWidth, 1024),
    E(StyleOf(row::kVersion), a::kHeight, 22),
    E(StyleOf(row::kVersion), a::kFontSize, theme::type::kSmall),
    E(StyleOf(row::kVersion), a::kTextColor, color::kTextQuiet),
    E(StyleOf(row::kVersion), a::kClassValue, 1),
    E(StyleOf(row::kVersion), a::kVAlign, 1),
    End(StyleOf(row::kVersion)),
    // The main area: the tabs, the form host and the help line.
    E(StyleOf(row::kMainArea), a::kX, 0),
    E(StyleOf(row::kMainArea), a::kY, geo::kMainTop),
    E(StyleOf(row::kMainArea), a::kWidth, 1024),
    E(StyleOf(row::kMainArea), a::kHeight, geo::kBottomTop - 8 - 84),
    End(StyleOf(row::kMainArea)),
    E(advanced_style::kMenuTabs, a::kX, 24),
    E(advanced_style::kMenuTabs, a::kY, 0),
    E(advanced_style::kMenuTabs, a::kWidth, geo::kHostWidth - 24),
    E(advanced_style::kMenuTabs, a::kHeight, geo::kStripHeight),
    E(advanced_style::kMenuTabs, a::kLayoutFirst + 6, 0),
    E(advanced_style::kMenuTabs, a::kLayoutFirst + 7, space::kTabGap),
    E(advanced_style::kMenuTabs, gui::attr::kActivateOnMove, 1),
    E(advanced_style::kMenuTabs, a::kTracksFocus, 1),
    End(advanced_style::kMenuTabs),
    E(advanced_style::kFormHost, a::kX, 0),
    E(advanced_style::kFormHost, a::kY, geo::kHostTop),
    E(advanced_style::kFormHost, a::kWidth, geo::kHostWidth),
    E(advanced_style::kFormHost, a::kHeight, geo::kHostHeight),
    E(advanced_style::kFormHost, a::kBackgroundColor, color::kPanel),
    E(advanced_style::kFormHost, gui::attr::kNavigationMode, nav::kList),
    E(advanced_style::kFormHost, gui::attr::kClipChildren, 1),
    End(advanced_style::kFormHost),
    // The help line under the form host, behind a thin accent mark.
    E(advanced_style::kHelpIcon, a::kX, 20),
    E(advanced_style::kHelpIcon, a::kY, geo::kHelpTop + 14),
    E(advanced_style::kHelpIcon, a::kWidth, 20),
    E(advanced_style::kHelpIcon, a::kHeight, 20),
    Package(advanced_style::kHelpIcon),
    E(advanced_style::kHelpIcon, a::kImageId1, protocols::kSetupHelpIcon),
    End(advanced_style::kHelpIcon),
    E(advanced_style::kHelpLine, a::kX, 50),
    E(advanced_style::kHelpLine, a::kY, geo::kHelpTop),
    E(advanced_style::kHelpLine, a::kWidth, geo::kHostWidth - 62),
    E(advanced_style::kHelpLine, a::kHeight, 48),
    E(advanced_style::kHelpLine, a::kFontSize, theme::type::kHelp),
    E(advanced_style::kHelpLine, a::kTextColor, color::kTextQuiet),
    E(advanced_style::kHelpLine, a::kVAlign, 1),
    End(advanced_style::kHelpLine),
    // The header: the clock on the left, the top bar on the right.
    E(StyleOf(row::kHeader), a::kX, 0),
    E(StyleOf(row::kHeader), a::kY, 0),
    E(StyleOf(row::kHeader), a::kWidth, 1024),
    E(StyleOf(row::kHeader), a::kHeight, geo::kHeaderHeight),
    E(StyleOf(row::kHeader), gui::attr::kNavigationMode, nav::kSections),
    End(StyleOf(row::kHeader)),
    E(StyleOf(row::kClockHolder), a::kX, 660),
    E(StyleOf(row::kClockHolder), a::kY, 8),
    E(StyleOf(row::kClockHolder), a::kWidth, 200),
    E(StyleOf(row::kClockHolder), a::kHeight, 36),
    End(StyleOf(row::kClockHolder)),
    E(StyleOf(row::kClock), a::kWidth, 200),
    E(StyleOf(row::kClock), a::kHeight, 36),
    E(StyleOf(row::kClock), a::kFontSize, 16),
    E(StyleOf(row::kClock), a::kTextColor, color::kTextStrong),
    End(StyleOf(row::kClock)),
    E(StyleOf(row::kHeaderSeparator), a::kX, 0),
    E(StyleOf(row::kHeaderSeparator), a::kY, geo::kHeaderHeight - 1),
    E(StyleOf(row::kHeaderSeparator), a::kWidth, 1024),
    E(StyleOf(row::kHeaderSeparator), a::kHeight, 1),
    E(StyleOf(row::kHeaderSeparator), a::kBackgroundColor, color::kPanelEdge),
    End(StyleOf(row::kHeaderSeparator)),
    E(StyleOf(row::kTopBand), a::kX, 0),
    E(StyleOf(row::kTopBand), a::kY, 46),
    E(StyleOf(row::kTopBand), a::kWidth, 1024),
    E(StyleOf(row::kTopBand), a::kHeight, 29),
    E(StyleOf(row::kTopBand), a::kBackgroundColor, color::kBand),
    End(StyleOf(row::kTopBand)),
    E(StyleOf(row::kTopBar), a::kX, 24),
    E(StyleOf(row::kTopBar), a::kY, 48),
    E(StyleOf(row::kTopBar), a::kWidth, 976),
    E(StyleOf(row::kTopBar), a::kHeight, 25),
    E(StyleOf(row::kTopBar), a::kLayoutFirst + 7, space::kButtonGap),
    End(StyleOf(row::kTopBar)),
    // Bar buttons: a quiet text that lights up under the pointer and fills with the accent when focused.
    E(StyleOf(row::kLanguageButton), a::kWidth, 180),
    E(StyleOf(row::kLanguageButton), a::kHeight, 25),
    E(StyleOf(row::kLanguageButton), a::kFontSize, theme::type::kButton),
    E(StyleOf(row::kLanguageButton), a::kClassValue, 1),
    E(StyleOf(row::kLanguageButton), a::kVAlign, 1),
    E(StyleOf(row::kLanguageButton), a::kTextColor, color::kText),
    E(StyleOf(row::kLanguageButton), a::kHoverTextColor, color::kTextStrong),
    E(StyleOf(row::kLanguageButton), a::kFocusedTextColor, color::kOnAccent),
    E(StyleOf(row::kLanguageButton), a::kHoverFocusedTextColor, color::kOnAccent),
    E(StyleOf(row::kLanguageButton), a::kDisabledTextColor, color::kTextDisabled),
    E(StyleOf(row::kLanguageButton), a::kHoverBackground, color::kHover),
    E(StyleOf(row::kLanguageButton), a::kFocusedBackground, color::kAccent),
    E(StyleOf(row::kLanguageButton), a::kHoverFocusedBackground, color::kAccent),
    E(StyleOf(row::kLanguageButton), a::kPlainTextColor, color::kTextStrong),
    // The pointer passing shows a button's tooltip.
    E(StyleOf(row::kLanguageButton), gui::attr::kReportPointer, 1),
    End(StyleOf(row::kLanguageButton)),
    // The bottom bar, right to left from the right edge.
    E(advanced_style::kBottomBar, a::kX, 0),
    E(advanced_style::kBottomBar, a::kY, geo::kBottomTop),
    E(advanced_style::kBottomBar, a::kWidth, 1000),
    E(advanced_style::kBottomBar, a::kHeight, geo::kBottomHeight),
    E(advanced_style::kBottomBar, gui::attr::kRowMode, 3),
    E(advanced_style::kBottomBar, a::kLayoutFirst + 3, 3),
    E(advanced_style::kBottomBar, a::kLayoutFirst + 4, space::kGap),
    End(advanced_style::kBottomBar),
    E(StyleOf(row::kLastModifiedButton), a::kWidth, 160),
    E(StyleOf(row::kLastModifiedButton), a::kHeight, 26),
    E(StyleOf(row::kLastModifiedButton), a::kFontSize, theme::type::kButton),
    E(StyleOf(row::kLastModifiedButton), a::kClassValue, 1),
    E(StyleOf(row::kLastModifiedButton), a::kVAlign, 1),
    E(StyleOf(row::kLastModifiedButton), a::kTextColor, color::kText),
    E(StyleOf(row::kLastModifiedButton), a::kHoverTextColor, color::kTextStrong),
    E(StyleOf(row::kLastModifiedButton), a::kFocusedTextColor, color::kOnAccent),
    E(StyleOf(row::kLastModifiedButton), a::kHoverFocusedTextColor, color::kOnAccent),
    E(StyleOf(row::kLastModifiedButton), a::kDisabledTextColor, color::kTextDisabled),
    E(StyleOf(row::kLastModifiedButton), a::kHoverBackground, color::kHover),
    E(StyleOf(row::kLastModifiedButton), a::kFocusedBackground, color::kAccent),
    E(StyleOf(row::kLastModifiedButton), a::kHoverFocusedBackground, color::kAccent),
    E(StyleOf(row::kLastModifiedButton), gui::attr::kReportPointer, 1),
    End(StyleOf(row::kLastModifiedButton)),
    E(StyleOf(row::kBarSeparator), a::kWidth, 1),
    E(StyleOf(row::kBarSeparator), a::kHeight, 18),
    E(StyleOf(row::kBarSeparator), a::kY, 4),
    E(StyleOf(row::kBarSeparator), a::kBackgroundColor, color::kPanelEdge),
    End(StyleOf(row::kBarSeparator)),
    {0, 0, 0},
};

// A menu tab: the form's title, quiet until the pointer or the focus reaches it; the open tab stays bright while
// the focus is in its form.
constexpr StyleEntry kTabStyles[] = {
    E(advanced_style::kMenuTab, a::kHeight, geo::kStripHeight),
    E(advanced_style::kMenuTab, a::kFontSize, theme::type::kTab),
    E(advanced_style::kMenuTab, gui::attr::kHolderAutoSize, 1),
    E(advanced_style::kMenuTab, a::kVAlign, 1),
    E(advanced_style::kMenuTab, a::kTextColor, color::kTextQuiet),
    E(advanced_style::kMenuTab, a::kHoverTextColor, color::kTextStrong),
    E(advanced_style::kMenuTab, a::kFocusedTextColor, color::kAccent),
    E(advanced_style::kMenuTab, a::kHoverFocusedTextColor, color::kAccent),
    E(advanced_style::kMenuTab, a::kPlainTextColor, color::kTextStrong),
    E(advanced_style::kMenuTab, a::kDisabledTextColor, color::kTextDisabled),
    End(advanced_style::kMenuTab),
    {0, 0, 0},
};

// Gives each frame row the kind that selects its behaviour. BuildPageFromRows gets it as a
// callback through PageRule, and IsButton uses it too, so a new bar button has to be listed here
// as well as in HandlerOf.
uint32_t FrameKind(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kAdvancedRoot;
    case row::kMainArea:
    case row::kFormHost:
      return kind::kFormPage;
    case row::kMenuStrip:
      return kind::kMenuStrip;
    case row::kClock:
      return kind::kFrameButton;
    case row::kLanguageButton:
    case row::kFavoritesButton:
    case row::kSearchButton:
    case row::kFanButton:
    case row::kLedButton:
    case row::kLastModifiedButton:
    case row::kQvModeButton:
    case row::kHotKeysButton:
    case row::kFaqButton:
      return kind::kBarButton;
    default:
      // Rows with a string of their own, such as the title and the version line, become frame
      // text. The help line has string id 0 and therefore gets kind 0: its text comes from
      // ShowHelp, not from a string of the row.
      return r.string_id != 0 ? kind::kFrameText : 0;
  }
}

// Pairs a row with its entry in the handlers. The result is null both for rows that are no buttons
// and for buttons whose entry was left null; in either case Build keeps the row's handler at 0.
ItemHandler HandlerOf(uint32_t local_id, const FrameHandlers& h) {
  switch (local_id) {
    case row::kLanguageButton:
      return h.language;
    case row::kFavoritesButton:
      return h.favorites;
    case row::kSearchButton:
      return h.search;
    case row::kFanButton:
      return h.fan_control;
    case row::kLedButton:
      return h.led;
    case row::kLastModifiedButton:
      return h.last_modified;
    case row::kQvModeButton:
      return h.qv_mode;
    case row::kHotKeysButton:
      return h.hot_keys;
    case row::kFaqButton:
      return h.faq;
    case row::kClock:
      return h.date_time;
    default:
      return nullptr;
  }
}

// Asks FrameKind with a row that has only its local id filled in, which is enough because the
// button cases don't look at anything else. The clock is named separately since its kind is
// kFrameButton, not kBarButton.
bool IsButton(uint32_t local_id) {
  return FrameKind(PageRow{.local_id = local_id}) == kind::kBarButton || local_id == row::kClock;
}

}  // namespace

// These rows are the bare table, with no handlers in them. Build writes handlers into its own
// copies, so what is returned here is the same before and after a page is built.
std::span<const PageRow> AdvancedModePage::FrameRows() { return kFrameRows; }
StyleTable AdvancedModePage::FrameStyles() { return kFrameStyles; }
StyleTable AdvancedModePage::TabStyles() { return kTabStyles; }

// A plain pointer that owns nothing. Build sets it to the newest page, and the destructor clears
// it only if it still points to the page being destroyed, so the end of an older page leaves a
// newer one current.
AdvancedModePage* current_page = nullptr;

AdvancedModePage* AdvancedModePage::Current() { return current_page; }

AdvancedModePage::~AdvancedModePage() {
  if (current_page == this) current_page = nullptr;
  // The tabs and form pages hang under the frame: unlink them before either goes.
  if (frame_.menu_strip != nullptr) {
    // The nodes live inside the MenuTab objects while the strip's child list links to them. Taking
    // them out here means neither side is left pointing at freed memory, whichever goes first.
    for (auto& tab : tabs_) RemoveChildItem(*frame_.menu_strip, tab->node);
  }
  // Freed by hand while the frame's tree still stands, because the form pages hang under the form
  // host, which is a node of that tree.
  form_pages_.reset();
}

// The order matters: the frame tree first, since the tabs need the menu strip and the form pages
// need the form host. Returns null when the frame gets no root; a form that can't be found is no
// failure and is just left out.
std::unique_ptr<AdvancedModePage> AdvancedModePage::Build(engine::FormTables& tables, AdvancedPageHost& host,
                                                          FormRowSource& rows, const AdvancedPageOptions& options) {
  std::unique_ptr<AdvancedModePage> page(new AdvancedModePage(tables, host, options));
  std::vector<PageRow> frame_rows;
  frame_rows.reserve(std::size(kFrameRows));
  // Each row is taken by value, so the handler goes into the copy and the constant table stays as
  // it is.
  for (PageRow r : kFrameRows) {
    // The logo row can be dropped on its own because no other row names it as parent.
    if (options.without_logo && r.local_id == row::kLogo) continue;
    // The row has one integer field for handler or data, so the function pointer is stored as a
    // number. Without a handler the field keeps its 0, and the button is shown unavailable further
    // down.
    if (ItemHandler h = HandlerOf(r.local_id, options.handlers)) r.handler_or_data = reinterpret_cast<uint64_t>(h);
    frame_rows.push_back(r);
  }
  page->tree_ =
      BuildPageFromRows(frame_rows, kind::kAdvancedRoot, PageRule{FrameKind, true}, kFrameStyles, options.scale);
  if (page->tree_.root == nullptr) return nullptr;
  AdvancedFrame& f = page->frame_;
  f.root = page->tree_.root;
  // The root hears the keys that no widget took (Escape leaves setup from there), and the main area which item
  // took the focus.
  f.root->active = true;
  // The frame keeps the addresses of nodes inside tree_, so they hold only as long as this tree
  // does. Other rows are reached through the tree and need no pointer.
  for (size_t i = 0; i < page->tree_.count; ++i) {
    PageItemNode& node = page->tree_.nodes[i];
    switch (node.local_id) {
      case row::kMainArea:
        f.main_area = &node;
        node.active = true;
        break;
      case row::kMenuStrip:
        f.menu_strip = &node;
        break;
      case row::kFormHost:
        f.form_host = &node;
        break;
      case row::kHelpLine:
        f.help_line = &node;
        break;
      case row::kClock:
        f.clock = &node;
        break;
      default:
        break;
    }
    // A button that nothing answers yet is shown unavailable: greyed, dark under the pointer, passed over by the
    // keyboard, whatever state the display gives it.
    if (IsButton(node.local_id) && !node.active) {
      node.record->condition = ConditionState::kDisabled;
      // Adds the value to this node's own attributes instead of the style table. The style run is
      // shared, so a change there would grey the neighbouring buttons too.
      auto set = [&node](uint32_t id, uint32_t value) {
        node.attributes.Append(id, base::Bytes(reinterpret_cast<const uint8_t*>(&value), sizeof value));
      };
      // The clock only loses its place in the keyboard order. It keeps its text colour, so the
      // time stays readable, and its style has no hover colours to put out.
      if (node.local_id != row::kClock) {
        set(a::kTextColor, color::kTextDisabled);
        set(a::kHoverTextColor, color::kTextDisabled);
        set(a::kHoverBackground, 0);
      }
      set(a::kFocusable, 0);
    }
  }
  page->BuildMenuTabs(options.scale);
  page->form_pages_ = std::make_unique<FormPages>(
      *page, *f.form_host, rows, FormPageOptions{.scale = options.scale, .boot_flow_page = options.boot_flow_page});
  // From here on Current() gives this page, also while the forms below are being built.
  current_page = page.get();
  // The tabs' own forms are built at once; any other page when it is first opened.
  for (const uint16_t form : {form_id::kRoot, form_id::kMain, uint16_t{10009}, uint16_t{10010}, form_id::kFavorites,
                              uint16_t{10013}, uint16_t{10015}, uint16_t{10017}, uint16_t{10018}}) {
    // A form that these tables don't hold is skipped, so the list may name more forms than a given
    // set has. The range is half open: index to index + 1 builds exactly one page.
    base::Result<uint32_t> index = engine::FindPageByFormsetAndForm(tables, kMainFormset, form);
    if (index.ok()) page->form_pages_->BuildFormPages(tables, *index, *index + 1);
  }
  return page;
}

// Walks the page table once and makes a tab for each live page right under the menu root. For
// example, with the root at index 3, page 4 with parent 3 gets a tab, while page 5 with parent 4
// is a submenu and gets none. Tabs stand in table order, and that is also the order in which
// StartOnFirstForm tries them.
void AdvancedModePage::BuildMenuTabs(ScaleFactors scale) {
  const engine::FormTables& tables = tables_;
  uint32_t marker = 0;
  for (uint32_t i = 0; i < tables.page_count(); ++i) {
    base::Result<engine::SetupPage*> found = tables.GetPageRecord(i);
    if (!found.ok()) continue;
    const engine::SetupPage& p = **found;
    // A handle of 0 or the removed marker means that the page has no live form behind it.
    // StartOnFirstForm makes the same test on the first form.
    if (p.hii_handle == 0 || p.hii_handle == engine::kRemovedPageHandle) continue;
    // The root gets no tab itself but becomes the parent that the following pages are compared
    // with. Until one is met the marker is 0, so only pages with parent 0 pass. If there are
    // several roots, menu_root_ ends up as the last one.
    if (p.form_id == form_id::kRoot) {
      marker = i;
      menu_root_ = i;
      continue;
    }
    // Parent 0 counts as top level beside the root's own children. TabAbove stops its climb at the
    // same two values, so both places have to agree.
    if (p.parent_index != marker && p.parent_index != 0) continue;
    if ((p.flags & engine::page_flag::kDynamicTopPage) != 0) continue;
    // Each tab is allocated on its own because its address is stored in the record and its node is
    // linked into the strip. Growing tabs_ moves just the owning pointers, not the tabs.
    auto tab = std::make_unique<MenuTab>();
    tab->owner = this;
    tab->form_id = p.form_id;
    if (const engine::PageIdInfo* id = tables.PageIdentity(i)) tab->formset = id->formset;
    // At first a tab opens its own page. OpenFormPage later replaces this through RememberTabPage,
    // while own_index and form_id stay as set here.
    tab->remembered_page = i;
    tab->own_index = p.own_index;
    tab->parent_index = p.parent_index;
    tab->hii_handle = p.hii_handle;
    tab->title = p.title;
    PageItemNode& node = tab->node;
    auto record = ItemRecord::Gui(kind::kMenuTab);
    record->gui->string_id = p.title;
    // The way back from the record to its tab: TabOf reads this field and casts it to MenuTab.
    record->gui->page_data = reinterpret_cast<uint64_t>(tab.get());
    // The favourites tab fills its form with the favourite questions before it opens it.
    record->gui->handler_or_data = reinterpret_cast<uint64_t>(
        p.form_id == kFavoritesTabForm ? &OnFavoritesTabFormOpen : &AdvancedModePage::OnMenuTab);
    record->page_index = static_cast<uint16_t>(i);
    record->form_id = p.form_id;
    node.Own(std::move(record));
    node.widget_type = WidgetType::kTextButton;
    node.value_type = ValueType::kText;
    node.style_id = advanced_style::kMenuTab;
    node.local_id = row::kMenuTab;
    node.active = true;
    node.dirty = DirtyLevel::kFull;
    AppendChildItem(*frame_.menu_strip, node);
    ApplyStyleTable(node, kTabStyles, scale);
    tabs_.push_back(std::move(tab));
  }
}

// Gives the first tab with this form id in table order, or null. If two top pages share a form id,
// the later one isn't found this way.
MenuTab* AdvancedModePage::FindTab(uint16_t form_id) {
  for (auto& tab : tabs_) {
    if (tab->form_id == form_id) return tab.get();
  }
  return nullptr;
}

// The kind is checked before the cast because page_data is a plain integer, and only for kMenuTab
// records is it known to hold a MenuTab address. Null for any other record.
MenuTab* AdvancedModePage::TabOf(const ItemRecord& record) {
  if (record.kind != kind::kMenuTab || record.gui == nullptr) return nullptr;
  return reinterpret_cast<MenuTab*>(record.gui->page_data);
}

// ---- Moving between forms ----

namespace {

// Gives the view the keyboard focus, joining it to the focus list first when the display has not.
void TakeFocus(gui::View* v) {
  gui::FocusList* focus = gui::Env().focus;
  if (v == nullptr || focus == nullptr) return;
  // An item has to be in the focus list before SetFocus can pick it, so joining comes first. The
  // view's enabled state goes along with it.
  focus->AddItem(v, v->enabled());
  focus->SetFocus(v);
}

}  // namespace

// Handler of the ordinary tabs. The record arrives as an integer, and 0 and all ones don't stand
// for a record, so neither may reach the cast. The tab's owner is used rather than Current(),
// which keeps the press with the page that made the tab.
uint64_t AdvancedModePage::OnMenuTab(uint64_t record, uint64_t) {
  if (record == 0 || record == ~uint64_t{0}) return 0;
  MenuTab* tab = TabOf(*reinterpret_cast<ItemRecord*>(record));
  if (tab != nullptr && tab->owner != nullptr) tab->owner->OpenTab(*tab);
  return 0;
}

// Opens the first form of a visit, with the focus on its first item and its tab marked. Returns
// false only when neither the main form nor any tab leads to a form page; a page without a view
// still counts as opened. Unlike Present it leaves nav_.previous alone, as there is no earlier
// form to come from.
bool AdvancedModePage::StartOnFirstForm() {
  FormPageTree* first = FindFormPageByFormId(form_id::kMain);
  uint16_t first_form = form_id::kMain;
  if (first != nullptr) {
    base::Result<engine::SetupPage*> page = tables_.GetPageRecord(first->page_index);
    // The form page can exist although the engine's record of it is gone or marked removed. Such a
    // page is dropped here so that the tabs get their turn.
    const bool live = page.ok() && (*page)->hii_handle != 0 && (*page)->hii_handle != engine::kRemovedPageHandle;
    if (!live) first = nullptr;
  }
  // Without the board's first tab (SendForm given other forms) the first tab there is opens.
  for (size_t i = 0; first == nullptr && i < tabs_.size(); ++i) {
    // The loop ends at the first tab whose page exists or can be built. The form id is taken from
    // the tab, because FocusMenuTab looks the tab up by it.
    first = FindOrBuild(tabs_[i]->remembered_page);
    first_form = tabs_[i]->form_id;
  }
  HideFormPages();
  if (first == nullptr) return false;
  host_.SetCurrentPageIndex(first->page_index);
  // A page built here came after the page was shown: its widgets are made now.
  if (first->page.widget == nullptr) {
    host_.RefreshFormPage(first->page);
    host_.MakeWidgets(first->page);
    host_.ApplyItemDirtyLevels(first->page);
  }
  // The current page and form id are set before FocusMenuTab, which runs pending handlers. Should
  // one of them call OpenTab for this tab, it finds the form already current and treats it as
  // unchanged.
  nav_.current = first;
  state_.current_form_page = &first->page;
  MarkOpenTab(first->page_index);
  state_.current_form_id = first_form;
  FocusMenuTab(first_form);
  gui::View* v = first->page.view();
  if (v == nullptr) return true;
  v->SetVisible(true);
  v->BringToFront();
  // The page's items sit in its container's inner view: the background first, then the list.
  gui::View* items = first->page.widget != nullptr ? first->page.widget->inner() : nullptr;
  if (items != nullptr && items->first_child() != nullptr) {
    // This runs after FocusMenuTab, so the focus passes through the tab and ends on the form's
    // first item. If the form has nothing focusable, it stays on the tab.
    if (gui::View* target = gui::View::FindNextFocusable(items->first_child())) TakeFocus(target);
  }
  return true;
}

// Looks the page up and builds it on first use. The second lookup is what shows whether building
// worked: it gives null when no form page came of that index, and callers have to test for that.
FormPageTree* AdvancedModePage::FindOrBuild(uint32_t page_index) {
  if (FormPageTree* found = FindFormPageByIndex(page_index)) return found;
  form_pages_->BuildFormPages(tables_, page_index, page_index + 1);
  return FindFormPageByIndex(page_index);
}

// The steps shared by tabs and submenus: tell the engine the page, refresh its values, make
// widgets if there are none, apply pending changes, then move nav_ and state_ on and set the
// focus. Callers hide the form pages first, since nothing here hides the old one. dirty_root says
// how much gets its changes applied: the form page alone for a tab, the whole frame for
// OpenFormPage.
void AdvancedModePage::Present(FormPageTree& page, PageItemNode& dirty_root) {
  host_.SetCurrentPageIndex(page.page_index);
  const bool rebuilt = host_.RefreshFormPage(page.page);
  if (page.page.widget == nullptr) host_.MakeWidgets(page.page);
  host_.ApplyItemDirtyLevels(dirty_root);
  // The old page has to be saved before current is replaced, because StartFormPageAnimations fades
  // it out. Showing the same page again makes both pointers equal, a case that function checks
  // for.
  nav_.previous = nav_.current;
  nav_.current = &page;
  state_.current_form_page = &page.page;
  state_.current_form_id = page.form_id;
  MarkOpenTab(page.page_index);
  gui::View* v = page.page.view();
  if (v == nullptr) return;
  v->SetVisible(true);
  v->BringToFront();
  // The focus: back on the control last focused here when the rows were rebuilt, else the page's first item.
  gui::View* target = rebuilt ? form_pages_->FocusedControlView(page) : nullptr;
  if (target == nullptr && v->first_child() != nullptr) target = gui::View::FindNextFocusable(v->first_child());
  if (target == nullptr) return;
  // For a rebuilt list, pending handlers run after the focus is set and before the reveal message
  // goes up, so the message is sent once that work is done.
  TakeFocus(target);
  if (rebuilt) {
    if (gui::DeferredHandlerList* deferred = gui::Env().deferred) deferred->RunPending();
    target->NotifyAncestors(gui::msg::kReveal);
  }
}

// Opens the page the tab remembers, which may be a submenu visited earlier and not the tab's own
// form. The page is looked up before anything is hidden, so a failure leaves the screen as it was.
// Favourites navigation ends here first; otherwise TabAbove would mark the favourites tab for
// whatever page opens.
void AdvancedModePage::OpenTab(MenuTab& tab) {
  state_.favorites_navigation = false;
  FormPageTree* page = FindOrBuild(tab.remembered_page);
  // A tab whose page has no form page opens nothing and leaves the open form shown.
  if (page == nullptr) return;
  HideFormPages();
  // Has to come before Present, which shifts nav_.previous and nav_.current. Afterwards the page
  // that was previous would no longer be reached, and its running animation would not be finished.
  EndFormPageAnimations();
  state_.return_item = tab.node.record;
  // Compared before Present overwrites the current form id; after it the two would always be equal
  // and no tab would slide in.
  const bool changed = page->form_id != state_.current_form_id || nav_.current == nullptr;
  Present(*page, page->page);
  // A slide needs all four: the option, the Setup setting, a focus that wasn't moved by
  // FocusMenuTab, and a form other than the one already open.
  if (options_.form_animations && host_.FormAnimationsEnabled() && !nav_.focusing_menu_tab && changed) {
    StartFormPageAnimations();
  }
  nav_.advanced_return_item = tab.node.record;
}

// Opens any page by index, such as a submenu, without a slide. Returns false when the page has no
// form page; the open form then stays shown, though its animation has been finished.
bool AdvancedModePage::OpenFormPage(uint32_t page_index) {
  EndFormPageAnimations();
  FormPageTree* page = FindOrBuild(page_index);
  if (page == nullptr) return false;
  // Depth counts the steps taken inside the favourites. Opening two pages in a row takes it from 0
  // to 2, and going back once leaves 1. At 0 a further step back changes nothing, so the count
  // can't drop below zero.
  if (state_.favorites_navigation) {
    if (!state_.going_back) {
      ++state_.favorites_depth;
    } else if (state_.favorites_depth > 0) {
      --state_.favorites_depth;
    }
  }
  // The mark holds for one move only. Left set, the next forward step would be counted as a step
  // back.
  state_.going_back = false;
  HideFormPages();
  // Makes the tab return here: open a submenu under a tab, switch to another tab and back, and
  // OpenTab shows the submenu again.
  RememberTabPage(page_index);
  state_.return_item = page->page.record;
  Present(*page, root());
  return true;
}

// Finds the tab a page belongs to. With menu_root_ 3, page 12 under page 7 and page 7 under 3, the
// climb goes from 12 to 7, sees parent 3, stops, and looks for the tab with page 7's form id.
// During favourites navigation the answer is the favourites tab wherever the page sits in the
// tree. Null if a record is missing or the top page has no tab.
MenuTab* AdvancedModePage::TabAbove(uint32_t page_index) {
  if (state_.favorites_navigation) return FindTab(form_id::kFavorites);
  uint32_t top = page_index;
  // Up the parents to the page right under the root; a loop in the parents ends at the page count.
  for (uint32_t steps = 0; steps < tables_.page_count(); ++steps) {
    base::Result<engine::SetupPage*> p = tables_.GetPageRecord(top);
    if (!p.ok()) return nullptr;
    const uint32_t parent = (*p)->parent_index;
    if (parent == menu_root_ || parent == 0) break;
    top = parent;
  }
  base::Result<engine::SetupPage*> p = tables_.GetPageRecord(top);
  return p.ok() ? FindTab((*p)->form_id) : nullptr;
}

// During favourites navigation TabAbove answers with the favourites tab, so the page is remembered
// there and the tab it belongs to in the menu keeps its own memory.
void AdvancedModePage::RememberTabPage(uint32_t page_index) {
  if (MenuTab* tab = TabAbove(page_index)) tab->remembered_page = page_index;
}

void AdvancedModePage::MarkOpenTab(uint32_t page_index) {
  MenuTab* tab = TabAbove(page_index);
  gui::View* strip = frame_.menu_strip != nullptr ? frame_.menu_strip->view() : nullptr;
  // Tabs and strip have no views until their widgets are made, and a page may lie under no tab. In
  // these cases the old highlight stays.
  if (tab == nullptr || strip == nullptr || tab->node.view() == nullptr) return;
  // The strip keeps its highlight on the tab the focus came through: the open form's tab, wherever the focus is.
  strip->SetFocusDelegate(tab->node.view());
  strip->UpdateFocusHighlight();
}

// Moves the focus to a tab without a slide. The flag has to stay set until the pending handlers
// have run: one that opens the tab calls OpenTab, which looks at the flag. Run after the flag is
// cleared, it could start an animation.
void AdvancedModePage::FocusMenuTab(uint16_t form_id) {
  nav_.focusing_menu_tab = true;
  MenuTab* tab = FindTab(form_id);
  if (tab != nullptr && tab->node.view() != nullptr) {
    TakeFocus(tab->node.view());
    if (gui::DeferredHandlerList* deferred = gui::Env().deferred) deferred->RunPending();
  }
  nav_.focusing_menu_tab = false;
}

namespace {

// The cast isn't checked at run time, so it relies on the widget of a form page being a page
// container. Null stands for no page as well as for a page whose widgets aren't made yet.
gui::PageContainer* ContainerOf(FormPageTree* page) {
  if (page == nullptr || page->page.widget == nullptr) return nullptr;
  return static_cast<gui::PageContainer*>(page->page.widget);
}

}  // namespace

// Brings running animations to their end at once, before another form is shown. Either pointer may
// be null, and both may name the same page; containers that aren't entering are passed over.
void AdvancedModePage::EndFormPageAnimations() {
  for (FormPageTree* page : {nav_.previous, nav_.current}) {
    if (gui::PageContainer* c = ContainerOf(page); c != nullptr && c->entering()) c->FinishEnterAnimation();
  }
}

// Call this after Present, when nav_.previous is the page being left and nav_.current the new one.
// Both movements use the enter animation, and fade_out tells them apart.
void AdvancedModePage::StartFormPageAnimations() {
  gui::PageContainer* leaving = ContainerOf(nav_.previous);
  gui::PageContainer* entering = ContainerOf(nav_.current);
  // When the same page is shown again it must not fade itself out, so only the entering half runs.
  if (leaving != nullptr && leaving != entering) {
    leaving->FinishEnterAnimation();
    leaving->fade_out = true;
    // HideFormPages has already hidden this page, so it is made visible again or there would be
    // nothing to see fading.
    leaving->view()->SetVisible(true);
    leaving->StartEnterAnimation();
  }
  if (entering != nullptr) {
    // The container may have been the leaving one on an earlier switch and still carry the mark,
    // so it is reset each time.
    entering->fade_out = false;
    entering->StartEnterAnimation();
  }
}

// Puts the text into the help line's widget directly, since the row has no string of its own.
// Before the widget exists the call does nothing and the text isn't kept for later.
void AdvancedModePage::ShowHelp(std::u16string_view text) {
  PageItemNode* line = frame_.help_line;
  if (line == nullptr || line->widget == nullptr) return;
  // A new string is made before help_text_ changes, so the given view may even point into
  // help_text_ itself.
  help_text_ = std::u16string(text);
  // The value is handed over as bytes with the closing zero included: a text of 2 characters
  // becomes 3 units, or 6 bytes. If the copy fails, the widget keeps the value it had.
  base::Result<base::Buffer> value = base::Buffer::CopyOf(
      base::Bytes(reinterpret_cast<const uint8_t*>(help_text_.c_str()), (help_text_.size() + 1) * sizeof(char16_t)));
  if (!value.ok()) return;
  line->widget->SetValueType(ValueType::kText);
  line->widget->SetValue(std::move(*value));
}

// ---- The frame's buttons ----

namespace {

// "Hot Keys": the general help, as F1 asks it.
uint64_t OnHotKeysButton(uint64_t record, uint64_t) {
  // Without a dialog session there is nobody to ask, and the press does nothing. A record of 0 is
  // let through here, as in OnLastModifiedButton, because neither handler reads the record.
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || record == ~uint64_t{0}) return 0;
  s->confirm.OnHelpKey();
  return 0;
}

// "Last Modified": the settings that the last save changed.
uint64_t OnLastModifiedButton(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || record == ~uint64_t{0}) return 0;
  s->summary.ShowEventLog();
  return 0;
}

// The fan control and Qv Mode pages and the FAQ panel are not built yet. Their buttons answer by showing the Advanced
// page again with the focus kept on the button, so that pressing one changes nothing.
uint64_t OnToolNotBuilt(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  // The record is passed on as the item to focus, so 0 is turned away here too, unlike in the two
  // handlers above.
  if (s == nullptr || record == 0 || record == ~uint64_t{0}) return 0;
  DialogHost& host = s->host;
  host.ShowPage(host.ReturnPage(), reinterpret_cast<ItemRecord*>(record));  // NOLINT(performance-no-int-to-ptr)
  return 0;
}

}  // namespace

// Fills every entry that HandlerOf can return, so each frame button and the clock gets a handler.
// An entry left null would make Build show its button greyed and out of the keyboard's reach.
FrameHandlers SetupFrameHandlers() {
  FrameHandlers h;
  h.hot_keys = &OnHotKeysButton;
  h.last_modified = &OnLastModifiedButton;
  h.date_time = &OnClockClicked;
  h.language = &OnLanguageButton;
  h.led = &OnLedButton;
  h.favorites = &OnMyFavoritesShortcut;
  h.search = &OnSearchButton;
  for (ItemHandler* later : {&h.fan_control, &h.qv_mode, &h.faq}) {
    *later = &OnToolNotBuilt;
  }
  return h;
}

// ---- The visit ----

bool VisitPageHost::RefreshFormPage(PageItemNode& form_page) {
  // Refreshes the values and the special rows, and tells whether the list now consists of other
  // row nodes. Present uses the answer to decide between the control last focused and the page's
  // first item.
  if (context_.pages == nullptr || form_page.record == nullptr) return false;
  context_.pages->RefreshItemTreeValues(form_page);
  // The special rows are made again from the engine's lists: rebuilt when the list's rows are not the ones before.
  PageItemNode* list = form_page.first_child != nullptr ? form_page.first_child->next : nullptr;
  // Keeps only the addresses of the old rows. They are compared later but never followed, because
  // the refresh may have done away with the nodes behind them.
  std::vector<const PageItemNode*> before;
  if (list != nullptr) {
    for (const PageItemNode* r = list->first_child; r != nullptr; r = r->next) before.push_back(r);
  }
  RefreshSpecialRows(context_, form_page, form_page.record->page_index);
  // A form page with fewer than two children has no list. Its special rows were still refreshed,
  // but there is nothing to compare, so it counts as not rebuilt.
  if (list == nullptr) return false;
  size_t i = 0;
  // Compares old and new row by row. With A, B, C before and A, B after, both match and the loop
  // ends at 2, which isn't 3, so the list was rebuilt. An added row is caught inside the loop,
  // when i reaches the old count.
  for (const PageItemNode* r = list->first_child; r != nullptr; r = r->next, ++i) {
    if (i >= before.size() || before[i] != r) return true;
  }
  return i != before.size();
}

// The order is fixed: widgets have to exist before they can be bound, and be bound before the
// refresh can fill them.
void VisitPageHost::MakeWidgets(PageItemNode& node) {
  CreateItemTreeWidgets(node, widgets_);
  UpdateItemTreeWidgets(node, TreeUpdate::kBind, widgets_);
  UpdateItemTreeWidgets(node, TreeUpdate::kRefresh, widgets_);
}

void VisitPageHost::ApplyItemDirtyLevels(PageItemNode& node) {
  if (context_.pages != nullptr) context_.pages->ApplyItemDirtyLevels(node);
}

// The engine keeps the index in two places, its tables and its callbacks. They are written
// together so that both speak of the same page; without an engine neither is touched.
void VisitPageHost::SetCurrentPageIndex(uint32_t page_index) {
  if (context_.engine == nullptr) return;
  context_.engine->tables().current_page_index = page_index;
  context_.engine->callbacks().current_page_index = page_index;
}

namespace {

// The engine's index of the Setup variable: under its usual GUID, else the first one of that name that the board's
// setup data lists under a GUID of its own.
std::optional<uint32_t> SetupVariableIndex(const engine::FormTables& tables) {
  if (std::optional<uint32_t> usual = engine::FindSetupVariable(tables, engine::kSetupGuid)) return usual;
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    if (std::u16string_view(tables.variable(i).name) == u"Setup") return i;
  }
  return std::nullopt;
}

}  // namespace

// Animations are on unless the setting can be read and is not 0. No engine, no tables, no Setup
// variable or a failed read all give true. OpenTab asks this each time a tab opens, so a change of
// the cached value counts from the next tab on.
bool VisitPageHost::FormAnimationsEnabled() {
  if (context_.engine == nullptr || !context_.engine->has_tables()) return true;
  const std::optional<uint32_t> setup = SetupVariableIndex(context_.engine->tables());
  uint8_t off = 0;
  if (!setup || !context_.engine->variables()
                     .ReadCachedValue(*setup, kFormAnimationsOffByte, 1, &off, engine::Defaults::kCurrent)
                     .ok()) {
    return true;
  }
  return off == 0;
}

namespace {

// Supplies the text of a tab. The tab holds just a handle and a string id, and the text is looked
// up at each read; a record that leads to no tab has no value. Events go on to the common
// behaviour of GUI rows, so tabs react as other such rows do.
class MenuTabBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    const MenuTab* tab = AdvancedModePage::TabOf(record);
    if (tab == nullptr) return std::nullopt;
    return HiiTextValue(context, tab->hii_handle, tab->title);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
// It holds no state, as each call gets the record it works on, so one object serves all tabs.
const MenuTabBehaviour kMenuTabBehaviour;

}  // namespace

// Ties the kind that BuildMenuTabs gives its records to the behaviour that reads their titles.
// Both have to use the same kind, as does the check in TabOf.
void RegisterAdvancedPageBehaviours(ItemBehaviours& behaviours) {
  behaviours.Register(kind::kMenuTab, kMenuTabBehaviour);
}

}  // namespace setup
