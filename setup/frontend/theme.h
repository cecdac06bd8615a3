// The look of the graphical setup: one palette, one set of type sizes and one spacing grid. Every style table of
// the pages takes its colours, sizes and gaps from here, so that the screens read as one product. Geometry is given
// for a 1024 x 768 screen; the style tables scale it to the real one.
#pragma once

#include <array>
#include <cstdint>

#include "protocols/setup_pictures.h"
#include "uefi/guid.h"

namespace setup::theme {

// Colours, 0xAARRGGBB. A dark slate ground with one cool accent; text in three strengths.
namespace color {
inline constexpr uint32_t kGround = 0xFF161A20;        // the screen behind everything
inline constexpr uint32_t kHeader = 0xFF0E1115;        // the header band and the bottom bar
inline constexpr uint32_t kPanel = 0xFF1C2129;         // the form host
inline constexpr uint32_t kPanelEdge = 0xFF2A313C;     // hairlines between bands and around panels
inline constexpr uint32_t kBand = 0xFF151920;          // the top-bar band
inline constexpr uint32_t kAccent = 0xFF3DA9D8;        // focus, the open tab, links
inline constexpr uint32_t kAccentSoft = 0x403DA9D8;    // the focused row's band
inline constexpr uint32_t kAccentFaint = 0x203DA9D8;   // the focused row under the pointer
inline constexpr uint32_t kHover = 0x14FFFFFF;         // anything under the pointer
inline constexpr uint32_t kTextStrong = 0xFFF1F4F8;    // values, titles, focused text
inline constexpr uint32_t kText = 0xFFC9CFD8;          // prompts and buttons
inline constexpr uint32_t kTextQuiet = 0xFF8A94A2;     // help, version, subtitles
inline constexpr uint32_t kTextDisabled = 0xFF525A66;  // greyed-out items and unavailable buttons
inline constexpr uint32_t kOnAccent = 0xFF0B1620;      // text on an accent fill
inline constexpr uint32_t kField = 0xFF262C36;         // the box of a value that can be edited
inline constexpr uint32_t kFieldHover = 0xFF2C333F;
inline constexpr uint32_t kFieldFocused = 0xFF2F3F50;
}  // namespace color

// Type sizes in points of the design space.
namespace type {
inline constexpr uint32_t kTitle = 19;
inline constexpr uint32_t kTab = 15;
inline constexpr uint32_t kRow = 15;
inline constexpr uint32_t kButton = 13;
inline constexpr uint32_t kHelp = 13;
inline constexpr uint32_t kSmall = 12;
}  // namespace type

// The spacing grid: every gap is a multiple of the unit.
namespace space {
inline constexpr int32_t kUnit = 4;
inline constexpr int32_t kGap = 2 * kUnit;        // between neighbouring items
inline constexpr int32_t kIndent = 4 * kUnit;     // text from the edge of its band
inline constexpr int32_t kRowHeight = 8 * kUnit;  // one setup row
inline constexpr int32_t kButtonGap = 4 * kUnit;  // between bar buttons
inline constexpr int32_t kTabGap = 6 * kUnit;     // between menu tabs
}  // namespace space

// Dialogs: a framed panel centred on the screen over the page, which is dimmed behind it; a title bar on top, the
// body below it and the buttons at the bottom right.
namespace dialog {
inline constexpr uint32_t kScrim = 0xFF05070A;  // the page below, darkened ...
inline constexpr uint8_t kScrimAlpha = 184;     // ... to about a quarter of its brightness
inline constexpr uint32_t kEdge = 0xFF394250;   // the hairline around the panel
inline constexpr uint32_t kFace = 0xFF1F252E;   // the panel
inline constexpr uint32_t kTitleBar = 0xFF141920;
inline constexpr uint32_t kAccentBar = color::kAccent;  // the thin line under the title bar
inline constexpr uint32_t kRule = color::kPanelEdge;    // between a dialog's message and its list
inline constexpr uint32_t kTrack = color::kField;       // the empty part of a progress bar
inline constexpr uint32_t kTitleType = 17;
inline constexpr uint32_t kMessageType = 14;
inline constexpr uint32_t kButtonType = 14;
inline constexpr int32_t kWidth = 560;       // a question
inline constexpr int32_t kWideWidth = 640;   // a dialog with a list or fields
inline constexpr int32_t kTitleHeight = 44;  // the title bar
inline constexpr int32_t kPadding = 24;      // from the panel's edges to its content
inline constexpr int32_t kButtonWidth = 120;
inline constexpr int32_t kButtonHeight = 34;
inline constexpr int32_t kButtonGap = 12;
inline constexpr int32_t kFieldHeight = 32;  // an edit field
// A panel is as high as its content needs, between these; the buttons follow the content after the gap.
inline constexpr int32_t kMinHeight = 180;
inline constexpr int32_t kMaxHeight = 600;
inline constexpr int32_t kContentGap = 20;
}  // namespace dialog

// The frame of every value that can be edited (edit boxes, combo boxes, lists), by widget state: normal, focused,
// disabled, hovered, hovered and focused. The fill behind the text follows the same states.
namespace field {
inline constexpr uint32_t kFrames[5] = {color::kPanelEdge, color::kAccent, color::kPanel, color::kTextQuiet,
                                        color::kAccent};
inline constexpr uint32_t kFills[5] = {color::kField, color::kFieldFocused, color::kPanel, color::kFieldHover,
                                       color::kFieldFocused};
inline constexpr uint32_t kArrow = color::kTextQuiet;  // a combo box's arrow
inline constexpr uint32_t kThumb = color::kTextQuiet;  // the scroll thumb of a list
inline constexpr uint32_t kListFace = 0xFF232A34;      // an open list
}  // namespace field

// The switch of a two-state value: an accent track with the knob at the right when on, a quiet track with the knob
// at the left when off, and the state's word beside it.
namespace toggle {
inline constexpr uint32_t kTrackOn = color::kAccent;
inline constexpr uint32_t kTrackOff = 0xFF3A4350;
inline constexpr uint32_t kKnob = color::kTextStrong;
inline constexpr uint32_t kWord = color::kText;
}  // namespace toggle

// Rows of the form pages: one pitch for every row; a row that leads somewhere (a submenu or an action) carries a
// chevron at its right end, quiet until the row has the focus; the page's scroll bar is a thin track with a thumb
// as long as the share of the page in view.
namespace row {
inline constexpr int32_t kPitch = 36;
// A form row's columns: the row inset by its margin on both sides, the prompt, a gap, the value column.
inline constexpr int32_t kWidth = 804;
inline constexpr int32_t kMargin = 14;
inline constexpr int32_t kGap = 16;
inline constexpr int32_t kValueWidth = 340;
inline constexpr uint32_t kChevron = color::kTextQuiet;
inline constexpr uint32_t kChevronFocused = color::kTextStrong;
inline constexpr uint32_t kScrollTrack = color::kPanelEdge;
inline constexpr uint32_t kScrollThumb = color::kTextQuiet;
}  // namespace row

// The package of the setup's pictures as the 16 bytes that a style entry names it by.
constexpr std::array<uint8_t, 16> GuidBytes(const uefi::Guid& g) {
  return {static_cast<uint8_t>(g.data1),
          static_cast<uint8_t>(g.data1 >> 8),
          static_cast<uint8_t>(g.data1 >> 16),
          static_cast<uint8_t>(g.data1 >> 24),
          static_cast<uint8_t>(g.data2),
          static_cast<uint8_t>(g.data2 >> 8),
          static_cast<uint8_t>(g.data3),
          static_cast<uint8_t>(g.data3 >> 8),
          g.data4[0],
          g.data4[1],
          g.data4[2],
          g.data4[3],
          g.data4[4],
          g.data4[5],
          g.data4[6],
          g.data4[7]};
}
inline constexpr std::array<uint8_t, 16> kPicturePackage = GuidBytes(protocols::kSetupPicturePackage);

}  // namespace setup::theme
