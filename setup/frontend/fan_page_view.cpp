/*
 * Builds, shows and runs the fan control page: a list of fans, one curve graph per fan, mode
 * buttons, a drive switch, a fan-stop switch and the actions. Static rows and a style table give
 * the node tree, to which Build adds the fan buttons and graphs; Open then shows the tree and
 * fills the widgets from the live fan tables. Widget events reach a behaviour, then a row handler,
 * then a method of the page now shown, which works on the current graph. Edits stay in the graph
 * in pixels until ApplyCurveFromGraph converts them and hands them on.
 */
#include "setup/frontend/fan_page_view.h"

#include <cstring>
#include <vector>

#include "engine/core/engine.h"
#include "gui/runtime/gui_session.h"
#include "gui/widgets/fan_curve.h"
#include "gui/widgets/image_widgets.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/state_look.h"
#include "gui/widgets/text_element.h"
#include "setup/frontend/fan_page.h"
#include "setup/frontend/fan_tables.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

namespace color = theme::color;
namespace a = gui::attr;
using gui::ValueType;
using protocols::FanControlTable;
using protocols::FanMode;
using W = WidgetType;

// The row handlers are plain functions with no object of their own, so they reach the page through
// this pointer. Open sets it and the destructor clears it; leaving the page does not, which is why
// Page() also checks shown().
FanControlPage* current_page = nullptr;

// ---- Rows ----

namespace id {
inline constexpr uint32_t kRoot = 0xA000;
inline constexpr uint32_t kBackdrop = 0xA001;  // two rows: the screen and the panel
inline constexpr uint32_t kGraphGround = 0xA003;
inline constexpr uint32_t kGraphGroundDim = 0xA004;
inline constexpr uint32_t kLeftColumn = 0xA005;
inline constexpr uint32_t kFanList = 0xA006;
inline constexpr uint32_t kOptimizeAll = 0xA007;
inline constexpr uint32_t kListRule = 0xA008;
inline constexpr uint32_t kDivider = 0xA00A;
inline constexpr uint32_t kDriveBox = 0xA00B;
inline constexpr uint32_t kDrive = 0xA00C;
inline constexpr uint32_t kGraphs = 0xA00D;
inline constexpr uint32_t kBottom = 0xA00E;
inline constexpr uint32_t kModes = 0xA00F;
inline constexpr uint32_t kModeTrack = 0xA010;
inline constexpr uint32_t kStandard = 0xA011;
inline constexpr uint32_t kSilent = 0xA012;
inline constexpr uint32_t kTurbo = 0xA013;
inline constexpr uint32_t kFullSpeed = 0xA014;
inline constexpr uint32_t kManual = 0xA015;
inline constexpr uint32_t kFanStop = 0xA016;
inline constexpr uint32_t kFanStopLabel = 0xA017;
inline constexpr uint32_t kActions = 0xA018;
inline constexpr uint32_t kUndo = 0xA019;
inline constexpr uint32_t kApply = 0xA01A;
inline constexpr uint32_t kExit = 0xA01C;
inline constexpr uint32_t kTitle = 0xA01D;
inline constexpr uint32_t kHelp = 0xA01E;
}  // namespace id

namespace style {
inline constexpr uint32_t kScreen = 0xA801;
inline constexpr uint32_t kPanel = 0xA802;
inline constexpr uint32_t kFanButton = 0xA809;
// These ids do not follow StyleOf, so their rows have to name them outright: Apply is row 0xA01A,
// for which StyleOf would give 0xA81A instead of 0xA848.
inline constexpr uint32_t kApply = 0xA848;
inline constexpr uint32_t kExit = 0xA84A;
inline constexpr uint32_t kTitle = 0xA84B;
inline constexpr uint32_t kHelp = 0xA84C;
inline constexpr uint32_t kGraph = 0xE000;
inline constexpr uint32_t kFirstPoint = 0xE001;  // 0xE001-0xE005
}  // namespace style

// The default style of a row: 0xA005 gives 0xA805. A row added without a style id gets this one.
constexpr uint32_t StyleOf(uint32_t local_id) { return local_id + 0x800; }

// The mode buttons by FanMode.
constexpr uint32_t kModeButtons[5] = {id::kStandard, id::kSilent, id::kTurbo, id::kManual, id::kFullSpeed};
constexpr uint32_t kManualMode = static_cast<uint32_t>(FanMode::kManual);
constexpr size_t kPoints = protocols::fan_curve::kPoints;
constexpr uint32_t kFullDuty = 255;

// Declared ahead because MakeRows takes the addresses of the handlers, while their bodies stand
// after the page's methods that they call.
uint64_t OnModeButtonRow(uint64_t record, uint64_t);
uint64_t OnDriveToggleRow(uint64_t record, uint64_t);
uint64_t OnFanStopRow(uint64_t, uint64_t);
uint64_t OnUndoRow(uint64_t, uint64_t);
uint64_t OnApplyRow(uint64_t, uint64_t);
uint64_t OnExitRow(uint64_t, uint64_t);
uint64_t OnOptimizeAllRow(uint64_t, uint64_t);
uint64_t OnFanListRow(uint64_t record, uint64_t data);
uint64_t OnCurveChangedRow(uint64_t, uint64_t);

// Lists the fixed part of the page, with a parent's row ahead of its children's rows. The fan
// buttons and graphs are absent here, since their number depends on kFanInfoTable; Build hangs
// them under kFanList and kGraphs.
std::vector<PageRow> MakeRows() {
  std::vector<PageRow> r;
  auto add = [&r](uint32_t parent, uint32_t local, W widget, uint16_t text = 0, ItemHandler handler = nullptr,
                  uint32_t style_id = 0) {
    // The handler's address is stored as an integer in the same field that KindOf later tests, so
    // giving a row a handler also makes it a button. A text of 0 means no text and sets the value
    // type to kNone.
    r.push_back({reinterpret_cast<uint64_t>(handler), text, text != 0 ? ValueType::kText : ValueType::kNone, widget,
                 parent, local, style_id != 0 ? style_id : StyleOf(local)});
  };
  add(0, id::kRoot, W::kPageContainer);
  add(id::kRoot, id::kBackdrop, W::kImage, 0, nullptr, style::kScreen);
  add(id::kRoot, id::kBackdrop, W::kImage, 0, nullptr, style::kPanel);
  add(id::kRoot, id::kGraphGround, W::kImage);
  add(id::kRoot, id::kGraphGroundDim, W::kImage);
  add(id::kRoot, id::kTitle, W::kTextLabel, fan_text::kTitle, nullptr, style::kTitle);
  add(id::kRoot, id::kHelp, W::kTextLabel, fan_text::kHelp, nullptr, style::kHelp);
  add(id::kRoot, id::kLeftColumn, W::kPageContainer);
  add(id::kLeftColumn, id::kOptimizeAll, W::kTextButton, fan_text::kOptimizeAll, OnOptimizeAllRow);
  add(id::kLeftColumn, id::kListRule, W::kSeparator);
  add(id::kLeftColumn, id::kFanList, W::kVerticalList);
  add(id::kRoot, id::kDivider, W::kImage);
  add(id::kRoot, id::kDriveBox, W::kPageContainer);
  add(id::kDriveBox, id::kDrive, W::kToggleSwitch, 0, OnDriveToggleRow);
  add(id::kRoot, id::kGraphs, W::kPageContainer);
  add(id::kRoot, id::kBottom, W::kPageContainer);
  add(id::kBottom, id::kModes, W::kPageContainer);
  add(id::kModes, id::kModeTrack, W::kImage);
  add(id::kModes, id::kStandard, W::kTextButton, fan_text::kStandard, OnModeButtonRow);
  add(id::kModes, id::kSilent, W::kTextButton, fan_text::kSilent, OnModeButtonRow);
  add(id::kModes, id::kTurbo, W::kTextButton, fan_text::kTurbo, OnModeButtonRow);
  add(id::kModes, id::kFullSpeed, W::kTextButton, fan_text::kFullSpeed, OnModeButtonRow);
  add(id::kModes, id::kManual, W::kTextButton, fan_text::kManual, OnModeButtonRow);
  add(id::kModes, id::kFanStop, W::kImageButton, 0, OnFanStopRow);
  add(id::kModes, id::kFanStopLabel, W::kTextLabel, fan_text::kFanOff);
  add(id::kBottom, id::kActions, W::kPageContainer);
  add(id::kActions, id::kUndo, W::kTextButton, fan_text::kUndo, OnUndoRow);
  add(id::kActions, id::kApply, W::kTextButton, fan_text::kApply, OnApplyRow, style::kApply);
  add(id::kActions, id::kExit, W::kTextButton, fan_text::kExit, OnExitRow, style::kExit);
  return r;
}

// Picks the behaviour kind of a row, and the order of the tests matters. The drive switch has a
// handler too, so it must be recognised before the handler test, or it would become a plain button
// and lose ToggleBehaviour. Rows with neither handler nor text, such as images and containers, get
// 0.
uint32_t KindOf(const PageRow& r) {
  if (r.local_id == id::kRoot) return fan_kind::kRoot;
  if (r.local_id == id::kDrive) return fan_kind::kToggle;
  if (r.handler_or_data != 0) return fan_kind::kButton;
  return r.string_id != 0 ? fan_kind::kLabel : 0;
}

// ---- Styles ----

class Styles {
 public:
  // Starts the entries of another style. The run before it is closed first with an entry whose
  // attribute is 0, so Set calls belong to the latest Run.
  Styles& Run(uint32_t style) {
    if (open_) entries_.push_back({current_, 0, 0});
    current_ = style;
    open_ = true;
    return *this;
  }
  Styles& Set(uint32_t attribute, uint64_t value) {
    entries_.push_back({current_, attribute, value});
    return *this;
  }
  // The casts keep the bit pattern, so a negative position would survive as its two's complement
  // value.
  Styles& Box(int32_t x, int32_t y, int32_t w, int32_t h) {
    return Set(a::kX, static_cast<uint32_t>(x))
        .Set(a::kY, static_cast<uint32_t>(y))
        .Set(a::kWidth, static_cast<uint32_t>(w))
        .Set(a::kHeight, static_cast<uint32_t>(h));
  }
  Styles& Text(uint32_t size, uint32_t colour) { return Set(a::kFontSize, size).Set(a::kTextColor, colour); }
  Styles& Fill(uint32_t colour) { return Set(a::kBackgroundColor, colour); }
  // Stores a pointer to the package id rather than a number, so the pointed-to bytes must live as
  // long as the table does.
  Styles& Package(uint32_t attribute) {
    entries_.push_back({current_, attribute, 0, theme::kPicturePackage.data()});
    return *this;
  }
  Styles& Picture(uint16_t id) { return Package(a::kPackage1).Set(a::kImageId1, id); }
  // The page's buttons: quiet text, bright under the pointer, filled with the accent when focused, greyed when off.
  Styles& Button(uint32_t size) {
    return Set(a::kFontSize, size)
        .Set(a::kClassValue, 1)
        .Set(a::kVAlign, 1)
        .Set(a::kTextColor, color::kTextStrong)
        .Set(a::kHoverTextColor, color::kTextStrong)
        .Set(a::kFocusedTextColor, color::kOnAccent)
        .Set(a::kHoverFocusedTextColor, color::kOnAccent)
        .Set(a::kDisabledTextColor, color::kTextDisabled)
        .Set(a::kHoverBackground, color::kFieldHover)
        .Set(a::kFocusedBackground, color::kAccent)
        .Set(a::kHoverFocusedBackground, color::kAccent)
        .Set(a::kPlainTextColor, color::kTextStrong)
        .Fill(color::kField);
  }
  // Closes the last run and ends the table with an entry of style 0. The entries are moved out, so
  // the builder is spent afterwards.
  std::vector<StyleEntry> Finish() {
    if (open_) entries_.push_back({current_, 0, 0});
    open_ = false;
    entries_.push_back({0, 0, 0});
    return std::move(entries_);
  }

 private:
  std::vector<StyleEntry> entries_;
  uint32_t current_ = 0;
  bool open_ = false;
};

// The drive switch's pictures: slots normal on, normal off, focused on, focused off (ids 549, 550, 557, 558 and
// the packages 539, 540, 545, 546).
constexpr uint32_t kToggleOnId = 549, kToggleOffId = 550, kToggleFocusedOnId = 557, kToggleFocusedOffId = 558;
constexpr uint32_t kToggleOnPackage = 539, kToggleOffPackage = 540, kToggleFocusedOnPackage = 545,
                   kToggleFocusedOffPackage = 546;

// The table is built on the first call and kept for the life of the program, so the reference can
// be handed out again at every Build.
const std::vector<StyleEntry>& PageStyles() {
  static const std::vector<StyleEntry> table = [] {
    Styles s;
    s.Run(StyleOf(id::kRoot)).Box(0, 0, 1024, 768).Fill(color::kGround).Set(a::kNavigationMode, 2);
    s.Run(style::kScreen).Box(0, 0, 1024, 768).Fill(color::kHeader);
    s.Run(style::kPanel).Box(0, 94, 1024, 610).Fill(color::kGround);
    // The bright and the dim ground share one box, and SetView shows one of them at a time. Moving
    // one means moving the other too.
    s.Run(StyleOf(id::kGraphGround)).Box(304, 233, 546, 289).Picture(protocols::kSetupFanGraph);
    s.Run(StyleOf(id::kGraphGroundDim)).Box(304, 233, 546, 289).Picture(protocols::kSetupFanGraphDim);
    s.Run(style::kTitle).Box(130, 100, 400, 24).Text(18, color::kTextStrong).Set(a::kVAlign, 1);
    s.Run(style::kHelp).Box(130, 125, 761, 22).Text(theme::type::kHelp, color::kTextQuiet).Set(a::kVAlign, 1);

    // The fans on the left, under "Optimize All".
    s.Run(StyleOf(id::kLeftColumn)).Box(133, 239, 128, 332);
    s.Run(StyleOf(id::kOptimizeAll)).Box(0, 0, 128, 30).Button(theme::type::kButton);
    // The rule is as thick as its box is high.
    s.Run(StyleOf(id::kListRule)).Box(0, 39, 128, 1).Set(a::kTextColor, color::kPanelEdge);
    s.Run(StyleOf(id::kFanList)).Box(0, 45, 128, 287).Set(a::kLayoutFirst + 7, 6);
    s.Run(style::kFanButton).Box(0, 0, 128, 29).Button(theme::type::kButton).Fill(color::kGround);
    s.Run(StyleOf(id::kDivider)).Box(270, 230, 1, 390).Fill(color::kPanelEdge);

    // The drive switch over the graph's right edge.
    s.Run(StyleOf(id::kDriveBox)).Box(331, 197, 496, 37);
    s.Run(StyleOf(id::kDrive))
        .Box(303, 8, 188, 25)
        .Set(gui::attr::kToggleTextMode, 2)
        .Text(theme::type::kSmall, color::kTextStrong)
        .Set(a::kFocusedTextColor, color::kTextStrong)
        .Set(a::kHoverTextColor, color::kTextStrong)
        .Set(a::kHoverFocusedTextColor, color::kTextStrong)
        .Set(a::kDisabledTextColor, color::kTextDisabled);
    // A picture takes two entries, its package and its id, and the switch has its own pair of
    // attributes for each of its four looks.
    s.Package(kToggleOnPackage).Set(kToggleOnId, protocols::kSetupFanDrivePwm);
    s.Package(kToggleOffPackage).Set(kToggleOffId, protocols::kSetupFanDriveDc);
    s.Package(kToggleFocusedOnPackage).Set(kToggleFocusedOnId, protocols::kSetupFanDrivePwmFocused);
    s.Package(kToggleFocusedOffPackage).Set(kToggleFocusedOffId, protocols::kSetupFanDriveDcFocused);

    // The graphs: each 515 x 266 with its 495 x 246 graph 10 pixels in.
    s.Run(StyleOf(id::kGraphs)).Box(325, 244, 515, 266);
    // The box leaves a margin of 10 pixels on every side: 495 + 20 = 515 and 246 + 20 = 266. The
    // origin must stay in step with this margin and with the graph size in fan_page.h.
    s.Run(style::kGraph).Box(0, 0, 515, 266).Set(gui::attr::kGraphOriginX, 10).Set(gui::attr::kGraphOriginY, 10);
    for (uint32_t k = 0; k < kPoints; ++k) {
      // A point starts at 0, 0 here; Build appends its real position from the fan's curve.
      s.Run(style::kFirstPoint + k).Box(0, 0, 21, 21).Picture(protocols::kSetupFanPoint);
      s.Package(a::kPackage2).Set(a::kImageId2, protocols::kSetupFanPointFocused);
      s.Package(a::kPackage4).Set(a::kImageId4, protocols::kSetupFanPointFocused);
      s.Package(a::kPackage5).Set(a::kImageId5, protocols::kSetupFanPointFocused);
    }

    // The modes along a track, the fan-stop switch, and the actions under them.
    s.Run(StyleOf(id::kBottom)).Box(285, 555, 739, 149);
    s.Run(StyleOf(id::kModes)).Box(4, 4, 700, 85);
    s.Run(StyleOf(id::kModeTrack)).Box(39, 34, 341, 2).Fill(color::kPanelEdge);
    // Screen order differs from FanMode order: Full Speed stands left of Manual here, while
    // kModeButtons has Manual first. Keep the two arrays apart, because the index in kModeButtons
    // is the mode number that the button sends.
    const int32_t mode_x[5] = {0, 83, 168, 253, 338};
    const uint32_t mode_rows[5] = {id::kStandard, id::kSilent, id::kTurbo, id::kFullSpeed, id::kManual};
    for (size_t i = 0; i < 5; ++i) s.Run(StyleOf(mode_rows[i])).Box(mode_x[i], 11, 80, 47).Button(14);
    s.Run(StyleOf(id::kFanStop)).Box(476, 26, 18, 18).Picture(protocols::kSetupFanStopOff);
    s.Package(a::kPackage2).Set(a::kImageId2, protocols::kSetupFanStopOffFocused);
    s.Run(StyleOf(id::kFanStopLabel))
        .Box(504, 24, 120, 22)
        .Text(14, color::kTextStrong)
        .Set(a::kDisabledTextColor, color::kTextDisabled)
        .Set(a::kVAlign, 1);
    s.Run(StyleOf(id::kActions)).Box(4, 85, 711, 64);
    s.Run(StyleOf(id::kUndo)).Box(14, 19, 130, 35).Button(theme::type::kButton);
    s.Run(style::kApply).Box(338, 19, 130, 35).Button(theme::type::kButton);
    s.Run(style::kExit).Box(476, 19, 130, 35).Button(theme::type::kButton);
    return s.Finish();
  }();
  return table;
}

template <typename T>
void AppendValue(PageItemNode& node, uint32_t attribute, const T& value) {
  // Passes the raw bytes of the value, so T has to be plain data with the exact width the
  // attribute is read at, which is why callers cast positions to int32_t first.
  node.attributes.Append(attribute, base::Bytes(reinterpret_cast<const uint8_t*>(&value), sizeof value));
}

FanControlTable* LiveTableOf(uint32_t fan_id) { return LiveFanTable(fan_id); }

// Gives null for an id that is not in kFanInfoTable, and the callers test for it before using the
// index or the name.
const FanInfo* InfoOf(uint32_t fan_id) {
  for (const FanInfo& f : kFanInfoTable) {
    if (f.fan_id == fan_id) return &f;
  }
  return nullptr;
}

// The point positions of a graph as a curve in pixels: x in the temperatures, y in the duties.
protocols::FanCurve PointsAsCurve(const std::array<int32_t, 10>& points) {
  protocols::FanCurve c{};
  for (size_t i = 0; i < kPoints; ++i) {
    c.temperature[i] = static_cast<uint32_t>(points[i]);
    // The ten numbers are five x values followed by five y values, so the third point is points[2]
    // and points[7].
    c.duty[i] = static_cast<uint32_t>(points[i + kPoints]);
  }
  return c;
}

// Reads the Manual curve held in the graph's own table, the one edits are compared with, and not
// the points as they stand on screen. The result is still in pixels, like that of PointsAsCurve.
protocols::FanCurve StoredAsCurve(const gui::FanCurve& graph) {
  const gui::FanCurveTable::Curve& m = graph.table().curves[gui::FanCurveTable::kManual];
  protocols::FanCurve c{};
  for (size_t i = 0; i < kPoints; ++i) {
    c.temperature[i] = static_cast<uint32_t>(m.x[i]);
    c.duty[i] = static_cast<uint32_t>(m.y[i]);
  }
  return c;
}

// The records of the row handlers point at their nodes' records; the page finds the node again.
ItemRecord* RecordOf(uint64_t record) {
  return reinterpret_cast<ItemRecord*>(record);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

// Works on a copy, so the live table keeps its degrees and duties. The floors are applied before
// the mapping because y grows downward in pixels and a "less than" test would then mean the
// opposite. With a minimum duty of 51, a Manual duty of 30 is raised to 51, which is 20 percent
// and lands at y = 197.
FanControlTable GraphTableOf(const FanControlTable& live) {
  FanControlTable t = live;
  protocols::FanCurve& manual = t.curves[protocols::fan_curve::kManual];
  for (size_t i = 0; i < kPoints; ++i) {
    if (manual.temperature[i] < t.manual_floor) manual.temperature[i] = t.manual_floor;
    if (manual.duty[i] < t.minimum_duty) manual.duty[i] = t.minimum_duty;
  }
  // The last point is pinned to full duty whatever the table holds, which puts it at y = 0, the
  // top edge.
  manual.duty[kPoints - 1] = kFullDuty;
  MapFanTableToGraph(t);
  return t;
}

// ---- The page ----

FanControlPage* FanControlPage::Current() { return current_page; }

// The global pointer is cleared if it still names this page, so that a page opened later by
// another object keeps its registration and the row handlers are not left with a dangling pointer.
FanControlPage::~FanControlPage() {
  Free();
  if (current_page == this) current_page = nullptr;
}

// Compares the root on display with this page's own, because the tree outlives Exit and its mere
// existence does not mean that it is visible.
bool FanControlPage::shown() const { return tree_.root != nullptr && session_.display().current_page() == tree_.root; }

// Returns the first node with this id that has a record, so callers may use the record without a
// test, though the widget and the view still need one. Fan buttons and graphs are given no local
// id in Build and are reached through their holder's children instead.
PageItemNode* FanControlPage::Find(uint32_t local_id) {
  for (size_t i = 0; i < tree_.count; ++i) {
    if (tree_.nodes[i].local_id == local_id && tree_.nodes[i].record != nullptr) return &tree_.nodes[i];
  }
  return nullptr;
}

// A graph is told apart by its fan's name, the string id that Build put in the record. It returns
// null when the fan has no graph, which happens when Build found no live table for it.
PageItemNode* FanControlPage::FindGraph(uint16_t name) {
  PageItemNode* holder = Find(id::kGraphs);
  if (holder == nullptr) return nullptr;
  for (PageItemNode* c = holder->first_child; c != nullptr; c = c->next) {
    if (c->style_id == style::kGraph && c->record != nullptr && c->record->gui && c->record->gui->string_id == name) {
      return c;
    }
  }
  return nullptr;
}

void FanControlPage::Free() {
  // Both pointers lead into nodes and widgets that are about to go, so they are dropped first,
  // even when there is no tree.
  current_ = nullptr;
  current_node_ = nullptr;
  if (tree_.root == nullptr) return;
  for (uint32_t list : {id::kFanList, id::kGraphs}) {
    PageItemNode* holder = Find(list);
    if (holder == nullptr) continue;
    // The children added by Build are removed one at a time from the front, and the loop relies on
    // DropOwnedChild to unlink the child. Its widgets go before the node, since the node is what
    // leads to them.
    while (PageItemNode* c = holder->first_child) {
      DestroyItemWidgets(*c);
      DropOwnedChild(*holder, *c);
    }
  }
  DestroyItemWidgets(*tree_.root);
  FreeItemTree(*tree_.root);
  // An empty tree makes a second call return early, so Open and the destructor can both call Free.
  tree_ = {};
}

// Creates nodes, records and attributes but touches no widget; the work on widgets is left to
// Open, after ShowPage. It returns with an empty root when the rows could not be built.
void FanControlPage::Build() {
  std::vector<PageRow> rows = MakeRows();
  const ScaleFactors scale = session_.scale();
  tree_ = BuildPageFromRows(rows, fan_kind::kRoot, PageRule{KindOf, true}, PageStyles(), scale);
  if (tree_.root == nullptr) return;
  tree_.root->active = true;
  for (size_t i = 0; i < std::size(kModeButtons); ++i) {
    if (PageItemNode* b = Find(kModeButtons[i]); b != nullptr && b->record->gui) {
      // The button carries its mode number, which OnModeButtonRow reads back and passes to
      // OnModeButton.
      b->record->gui->value = static_cast<uint32_t>(i);
    }
  }
  // The fan list.
  if (PageItemNode* list = Find(id::kFanList)) {
    // Starting with the holder itself marks that there is no child yet. The first child is then
    // added with a null predecessor and later ones behind the last, which keeps the order of
    // kFanInfoTable.
    PageItemNode* last = list;
    for (const FanInfo& fan : kFanInfoTable) {
      PageItemNode& node = AddOwnedChild(*list, last == list ? nullptr : last);
      auto record = ItemRecord::Gui(fan_kind::kFanButton);
      record->gui->string_id = fan.name;
      record->gui->value = fan.fan_id;
      record->gui->handler_or_data = reinterpret_cast<uint64_t>(&OnFanListRow);
      node.Own(std::move(record));
      node.widget_type = W::kTextButton;
      node.value_type = ValueType::kText;
      node.style_id = style::kFanButton;
      node.active = true;
      last = &node;
    }
    list->active = true;
    // These children did not exist when the rows got their styles, so the table is applied again
    // from the list down.
    ApplyStyleTable(*list, PageStyles(), scale);
  }
  // A graph per fan, with its five points at the live Manual curve.
  PageItemNode* holder = Find(id::kGraphs);
  if (holder == nullptr) return;
  PageItemNode* last = holder;
  for (const FanInfo& fan : kFanInfoTable) {
    const FanControlTable* live = LiveTableOf(fan.fan_id);
    // The first fan without a live table ends the loop, so the fans after it get no graph either,
    // though their names are already in the list.
    if (live == nullptr) break;
    PageItemNode& graph = AddOwnedChild(*holder, last == holder ? nullptr : last);
    auto record = ItemRecord::Gui(fan_kind::kGraph);
    record->gui->string_id = fan.name;
    record->gui->value = fan.fan_id;
    // The graph's handler is told of a finished drag through GraphBehaviour.
    record->gui->handler_or_data = reinterpret_cast<uint64_t>(&OnCurveChangedRow);
    graph.Own(std::move(record));
    graph.widget_type = W::kFanCurve;
    graph.style_id = style::kGraph;
    graph.active = true;
    PageItemNode* point_after = &graph;
    for (uint32_t k = 0; k < kPoints; ++k) {
      PageItemNode& point = AddOwnedChild(graph, point_after == &graph ? nullptr : point_after);
      point.Own(ItemRecord::Gui(fan_kind::kPoint));
      point.widget_type = W::kTextButton;
      point.style_id = style::kFirstPoint + k;
      point.active = true;
      point_after = &point;
    }
    ApplyStyleTable(graph, PageStyles(), scale);
    const FanControlTable table = GraphTableOf(*live);
    const protocols::FanCurve& manual = table.curves[protocols::fan_curve::kManual];
    uint32_t k = 0;
    // The positions are appended after the styles, whose box puts each point at 0, 0. A point's
    // box is 21 pixels wide, so with its left edge at graph x its middle pixel is at x + 10,
    // matching the graph's origin.
    for (PageItemNode* p = graph.first_child; p != nullptr && k < kPoints; p = p->next, ++k) {
      AppendValue(*p, a::kX, static_cast<int32_t>(manual.temperature[k]));
      AppendValue(*p, a::kY, static_cast<int32_t>(manual.duty[k]));
    }
    // One slot per fan, found by the fan's index and owned by the page. GiveTable writes to the
    // same slot later. The table must not be larger than the slot's 224 bytes.
    std::array<uint8_t, 224>& bytes = graph_tables_[fan.index];
    std::memcpy(bytes.data(), &table, sizeof table);
    graph.attributes.Append(gui::attr::kFanTable, bytes);
    last = &graph;
  }
  holder->active = true;
}

// Rebuilds the page from the live tables each time it is opened, so edits that were not applied
// before the last Exit are gone. The CPU fan's graph is the first one shown, and the focus ends on
// the button of its mode.
void FanControlPage::Open() {
  current_page = this;
  if (tree_.root != nullptr) {
    // The old tree is still there after an Exit. Pointer listeners and the focus may refer to its
    // widgets, so they are released before Free destroys them.
    session_.gui().app().ReleasePointerListeners();
    session_.gui().focus().Clear();
    Free();
  }
  (void)BuildFanControlTables();
  Build();
  if (tree_.root == nullptr) return;
  PageDisplay& display = session_.display();
  RaiseDirty(tree_.root->dirty, DirtyLevel::kFull);
  PageItemNode* list = Find(id::kFanList);
  PageItemNode* first = list != nullptr ? list->first_child : nullptr;
  // The code below works on widgets and views, so it has to come after this call.
  display.ShowPage(tree_.root, first != nullptr ? first->record : nullptr);
  SyncPageState();
  // The graphs lie on top of one another in the same box, so they are hidden together before the
  // CPU fan's graph is turned on in the loop.
  HideGraphs();
  for (const FanInfo& fan : kFanInfoTable) {
    PageItemNode* node = FindGraph(fan.name);
    const FanControlTable* live = LiveTableOf(fan.fan_id);
    if (node == nullptr || node->widget == nullptr || live == nullptr) continue;
    auto& graph = *static_cast<gui::FanCurve*>(node->widget);
    graph.SetMode(live->mode);
    // Mode and fan-stop flag come from the live table, for hidden graphs too, so that picking
    // another fan later needs no reload.
    graph.fan_stop = live->fan_stop != 0;
    // The points' disabled picture, which no style attribute names: the points while the fan list has the focus.
    for (PageItemNode* p = node->first_child; p != nullptr; p = p->next) {
      if (p->widget == nullptr) continue;
      p->widget->image_refs[gui::kDisabledSet] = {protocols::kSetupFanPointDisabled, protocols::kSetupPicturePackage};
      gui::StateLook::SetPictureFlags(*p->widget);
    }
    // Sets the starting point for Undo, before the user can drag anything.
    graph.SavePoints();
    if (fan.fan_id == kCpuFanId) ShowGraph(*node);
  }
  // Without a graph for the CPU fan there is no current graph, and the controls stay as the styles
  // made them.
  if (current_ != nullptr) {
    FocusModeButton(current_->mode());
    SyncDriveToggle();
    const FanControlTable* live = LiveTableOf(current_->fan_id);
    UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, current_->mode());
  }
  // Nothing has been edited yet, so there is nothing to apply or to undo.
  SetApplyGreyed(true);
  SetView(true);
}

void FanControlPage::SyncPageState() {
  ItemContext& items = session_.items().context();
  // Follows a call that shows a page, so that the item state matches the page on display; without
  // pages or state it does nothing.
  if (items.pages != nullptr && items.state != nullptr) items.pages->LoadPageState(*items.state);
}

// Leaves current_ as it is, so a call to ShowGraph has to follow if another graph is to become the
// current one.
void FanControlPage::HideGraphs() {
  PageItemNode* holder = Find(id::kGraphs);
  if (holder == nullptr) return;
  for (PageItemNode* c = holder->first_child; c != nullptr; c = c->next) {
    if (c->style_id == style::kGraph && c->view() != nullptr) c->view()->SetVisible(false);
  }
}

// Makes the node's graph visible and current but does not hide the one shown before; callers run
// HideGraphs first. The two current pointers are set together and must name the same graph. A node
// without widget or view changes nothing.
void FanControlPage::ShowGraph(PageItemNode& node) {
  if (node.widget == nullptr || node.view() == nullptr) return;
  node.view()->SetVisible(true);
  current_ = static_cast<gui::FanCurve*>(node.widget);
  current_node_ = &node;
  Repaint(*current_);
  // The fan shown keeps the accent on its name in the list.
  PageItemNode* list = Find(id::kFanList);
  for (PageItemNode* c = list != nullptr ? list->first_child : nullptr; c != nullptr; c = c->next) {
    if (c->widget == nullptr || c->record == nullptr || !c->record->gui) continue;
    gui::Widget& w = *c->widget;
    // The list buttons carry the fan id as their value, so the button of the current fan is found
    // without relying on its place in the list.
    const bool shown = c->record->gui->value == current_->fan_id;
    w.text_colors[gui::kNormalSet] = shown ? color::kAccent : color::kText;
    w.text_colors[gui::kHoverSet] = shown ? color::kAccent : color::kTextStrong;
    w.UpdateColors();
    Repaint(c);
  }
}

// Moves the focus by showing the same page again with another record to focus, which is why the
// page state is loaded again afterwards.
void FanControlPage::Focus(PageItemNode& node) {
  if (tree_.root == nullptr || node.record == nullptr) return;
  session_.display().ShowPage(tree_.root, node.record);
  SyncPageState();
}

// Marks the button of the given mode and focuses it, without changing the graph's mode, so callers
// set the mode first. An index past the last button is ignored.
void FanControlPage::FocusModeButton(uint32_t mode) {
  if (mode >= std::size(kModeButtons)) return;
  // The chosen mode keeps the accent on its text when the focus moves on.
  for (size_t i = 0; i < std::size(kModeButtons); ++i) {
    PageItemNode* b = Find(kModeButtons[i]);
    if (b == nullptr || b->widget == nullptr) continue;
    gui::Widget& w = *b->widget;
    w.text_colors[gui::kNormalSet] = i == mode ? color::kAccent : color::kTextStrong;
    w.text_colors[gui::kHoverSet] = w.text_colors[gui::kNormalSet];
    w.UpdateColors();
    Repaint(b);
  }
  // Focusing comes last, when the colours of the old and the new choice have been settled.
  if (PageItemNode* b = Find(kModeButtons[mode])) Focus(*b);
}

// The box and the switch inside it change together, and a hidden switch also stops being
// focusable, so that key navigation cannot land on something unseen.
void FanControlPage::ShowDriveToggle(bool show) {
  for (uint32_t local : {id::kDriveBox, id::kDrive}) {
    PageItemNode* n = Find(local);
    if (n == nullptr || n->view() == nullptr) continue;
    n->view()->SetVisible(show);
    if (n->widget != nullptr) n->widget->SetFocusable(show);
    Repaint(n);
  }
  Repaint(tree_.root);
}

// The switch of the current graph: none for the CPU fan, whose drive is not chosen here; on is PWM (the left half,
// labelled so), off DC.
void FanControlPage::SyncDriveToggle() {
  if (current_ == nullptr) return;
  const bool chosen = current_->drive != protocols::fan_drive::kCpuUnchosen;
  ShowDriveToggle(chosen);
  PageItemNode* toggle = Find(id::kDrive);
  if (!chosen || toggle == nullptr || toggle->widget == nullptr || toggle->record == nullptr) return;
  const uint8_t on = current_->drive == protocols::fan_drive::kPwm ? 1 : 0;
  // The record is kept equal to the widget, because ToggleBehaviour::ReadValue answers from the
  // record.
  toggle->record->gui->value = on;
  base::Result<base::Buffer> value = base::Buffer::Allocate(1);
  if (!value) return;
  (*value)[0] = on;
  toggle->widget->SetValue(std::move(*value));
  Repaint(toggle);
}

// Gives the fan-stop switch and its label one of three states. A fan that cannot stop has both
// hidden; otherwise they are visible, full and usable in Manual mode, and disabled at alpha 110 in
// the preset modes. The mode is passed in, and the flag shown is that of the current graph.
void FanControlPage::UpdateModeButtons(bool stop_available, uint32_t mode) {
  PageItemNode* button = Find(id::kFanStop);
  PageItemNode* label = Find(id::kFanStopLabel);
  for (PageItemNode* n : {button, label}) {
    if (n == nullptr || n->widget == nullptr || n->view() == nullptr) continue;
    n->view()->SetVisible(stop_available);
    if (stop_available) {
      const bool usable = mode == kManualMode;
      n->widget->SetState(usable ? gui::WidgetState::kNormal : gui::WidgetState::kDisabled);
      n->view()->SetAcceptsPointer(usable);
      n->view()->SetAlpha(usable ? 255 : 110);
      // The label takes the same look but is left out of focus handling; the button alone can be
      // focused.
      if (n == button) n->widget->SetFocusable(usable);
    } else if (n == button) {
      n->widget->SetFocusable(false);
    }
    Repaint(n);
  }
  if (button != nullptr && button->widget != nullptr && current_ != nullptr) {
    // The switch shows the graph's fan-stop flag.
    auto* image = static_cast<gui::ImageButton*>(button->widget);
    const uint16_t plain = current_->fan_stop ? protocols::kSetupFanStopOn : protocols::kSetupFanStopOff;
    const uint16_t lit = current_->fan_stop ? protocols::kSetupFanStopOnFocused : protocols::kSetupFanStopOffFocused;
    // The switch is an image button without an on state of its own, so on and off are shown by
    // exchanging its picture ids. The flags and colours are then refreshed, since the ids alone do
    // not do that.
    image->image_refs[gui::kNormalSet].id = plain;
    image->image_refs[gui::kFocusedSet].id = lit;
    image->image_refs[gui::kHoverSet].id = lit;
    image->image_refs[gui::kHoverFocusedSet].id = lit;
    gui::StateLook::SetPictureFlags(*image);
    image->UpdateColors();
    if (button->record != nullptr && button->record->gui) button->record->gui->value = current_->fan_stop ? 1 : 0;
    Repaint(button);
  }
}

// Undo and Apply share one condition, a change not yet applied, and so are greyed together. Note
// the sense of the argument: true turns them off.
void FanControlPage::SetApplyGreyed(bool grey) {
  for (uint32_t local : {id::kUndo, id::kApply}) {
    PageItemNode* n = Find(local);
    if (n == nullptr || n->widget == nullptr || n->view() == nullptr) continue;
    n->widget->SetState(grey ? gui::WidgetState::kDisabled : gui::WidgetState::kNormal);
    n->view()->SetAcceptsPointer(!grey);
    Repaint(n);
  }
}

// Runs with true when the fan list takes the focus and with false when it loses it or a fan is
// picked. It dims the graph's ground, the movable points and the controls, and works on the
// current graph, so a change of graph has to come first.
void FanControlPage::SetControlsDimmed(bool dim) {
  SetView(!dim);
  if (current_ != nullptr && current_->mode() == kManualMode && current_node_ != nullptr) {
    uint32_t k = 0;
    for (PageItemNode* p = current_node_->first_child; p != nullptr; p = p->next, ++k) {
      // The first and the last point are left out, so of the five points those with k = 1, 2 and 3
      // change state.
      if (k == 0 || k + 1 == kPoints || p->widget == nullptr) continue;
      p->widget->SetState(dim ? gui::WidgetState::kDisabled : gui::WidgetState::kNormal);
      Repaint(p);
    }
  }
  std::vector<uint32_t> controls = {id::kDrive, id::kUndo, id::kApply};
  controls.insert(controls.end(), std::begin(kModeButtons), std::end(kModeButtons));
  const FanControlTable* live = current_ != nullptr ? LiveTableOf(current_->fan_id) : nullptr;
  // For a fan that cannot stop, the switch and its label are hidden by UpdateModeButtons and need
  // no dimming.
  if (live != nullptr && live->fan_stop_available != 0) {
    controls.push_back(id::kFanStop);
    controls.push_back(id::kFanStopLabel);
  }
  for (uint32_t local : controls) {
    PageItemNode* n = Find(local);
    if (n == nullptr || n->widget == nullptr || n->view() == nullptr) continue;
    // Dimming uses the selected flag and leaves the widget's state alone, so a control that was
    // disabled before is still disabled when the dimming ends.
    n->widget->selected = dim;
    n->widget->UpdateColors();
    const bool greyed = n->widget->state() == gui::WidgetState::kDisabled;
    // A greyed control must not get the pointer back just because the list lost the focus, so the
    // state is checked as well.
    n->view()->SetAcceptsPointer(!dim && !greyed);
    Repaint(n);
  }
}

// The two grounds are set to opposite visibility, and the whole page is redrawn because a ground
// lies under the graphs.
void FanControlPage::SetView(bool normal) {
  if (PageItemNode* n = Find(id::kGraphGround); n != nullptr && n->view() != nullptr) n->view()->SetVisible(normal);
  if (PageItemNode* n = Find(id::kGraphGroundDim); n != nullptr && n->view() != nullptr) {
    n->view()->SetVisible(!normal);
  }
  Repaint(tree_.root);
}

void FanControlPage::Repaint(PageItemNode* node) {
  if (node != nullptr && node->view() != nullptr) node->view()->Invalidate();
}

void FanControlPage::Repaint(gui::FanCurve& graph) {
  if (graph.view() != nullptr) graph.view()->Invalidate();
}

// Compares in degrees and duties rather than pixels, so a drag too small to change a stored value
// does not count. From x = 248, which is 50 degrees, a move to 249 still gives 50, while 250 gives
// 51 and counts as an edit. The fan-stop flag is not part of the comparison.
bool FanControlPage::IsCurveEdited() const {
  if (current_ == nullptr) return false;
  protocols::FanCurve stored = StoredAsCurve(*current_);
  protocols::FanCurve now = PointsAsCurve(current_->GetPoints());
  MapGraphToFanCurve(stored);
  MapGraphToFanCurve(now);
  // Comparing raw bytes works because both curves start zeroed, so whatever is not filled in is
  // equal on both sides.
  return std::memcmp(&stored, &now, sizeof stored) != 0;
}

// Takes the points as they stand on the graph, converts them to degrees and duties, and passes
// them on with the mode, the drive and the fan-stop flag. It does not save the points for Undo;
// OnApply does that beforehand.
void FanControlPage::ApplyCurveFromGraph() {
  if (current_ == nullptr) return;
  protocols::FanCurve curve = PointsAsCurve(current_->GetPoints());
  Repaint(*current_);
  MapGraphToFanCurve(curve);
  ApplyFanModeSetting(current_->fan_id, current_->mode(), &curve, current_->drive, current_->fan_stop ? 1 : 0);
}

// Loads a table that is already in pixels into the graph, by way of the fan's slot. The graph's
// fan-stop flag is held over the load, so a caller that wants the table's flag has to set it
// afterwards, as OptimizeAll does. The drive is not held; callers set it again.
void FanControlPage::GiveTable(gui::FanCurve& graph, const FanControlTable& table) {
  const FanInfo* info = InfoOf(table.fan_id);
  if (info == nullptr || graph.view() == nullptr) return;
  std::array<uint8_t, 224>& bytes = graph_tables_[info->index];
  std::memcpy(bytes.data(), &table, sizeof table);
  OwnedAttributes list;
  list.Append(gui::attr::kFanTable, bytes);
  const bool stop = graph.fan_stop;
  graph.ApplyAttributes(list.list());
  graph.fan_stop = stop;
}

// A mode takes effect at once, without Apply. For Manual, the graph is first reloaded from the
// live table that belongs to its drive, which replaces points that were dragged but not applied;
// the preset modes just switch the graph.
void FanControlPage::OnModeButton(uint32_t mode) {
  if (current_ == nullptr || mode >= std::size(kModeButtons)) return;
  gui::FanCurve& graph = *current_;
  if (mode == kManualMode) {
    // Comes before the live table is read, so that the table read is the one selected for this
    // drive.
    SelectFanPresetTable(graph.fan_id, graph.drive);
    if (const FanControlTable* live = LiveTableOf(graph.fan_id)) {
      // The points go to the live Manual curve; the graph keeps its fan-stop flag.
      const FanControlTable table = GraphTableOf(*live);
      const bool stop = graph.fan_stop;
      const uint32_t drive = graph.drive;
      GiveTable(graph, table);
      graph.fan_stop = stop;
      graph.drive = drive;
      graph.SetMode(mode);
      graph.RestorePoints();
    }
  }
  graph.SetMode(mode);
  Repaint(graph);
  const FanControlTable* live = LiveTableOf(graph.fan_id);
  UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, mode);
  FocusModeButton(mode);
  // Undo and Apply are offered under three conditions together: Manual mode, the graph's edited
  // mark, and a curve that differs from the stored one in degrees or duties.
  SetApplyGreyed(!(mode == kManualMode && graph.edited && IsCurveEdited()));
  ApplyCurveFromGraph();
}

// Changes the drive and applies it at once through OnApply. The live table for the new drive
// replaces the graph's curves, so points that were dragged but not applied are lost.
void FanControlPage::OnDriveToggle(bool pwm) {
  if (current_ == nullptr) return;
  gui::FanCurve& graph = *current_;
  const uint32_t drive = pwm ? protocols::fan_drive::kPwm : protocols::fan_drive::kDc;
  // The flag is cleared before the reload because GiveTable carries the graph's flag across;
  // cleared here, it stays off through the final apply.
  if (!pwm) graph.fan_stop = false;
  SelectFanPresetTable(graph.fan_id, drive);
  graph.drive = drive;
  const FanControlTable* live = LiveTableOf(graph.fan_id);
  if (live == nullptr) return;
  const bool stop = graph.fan_stop;
  GiveTable(graph, GraphTableOf(*live));
  graph.fan_stop = stop;
  graph.drive = drive;
  const uint32_t mode = graph.mode();
  // RestorePoints is called with the graph in Manual mode throughout this page, so a graph in a
  // preset mode is switched over for the call and then set back.
  graph.SetMode(kManualMode);
  graph.RestorePoints();
  graph.SetMode(mode);
  Repaint(graph);
  SyncDriveToggle();
  UpdateModeButtons(live->fan_stop_available != 0, mode);
  // Comes last, when drive, curves and mode are final, since it sends what the graph holds at that
  // moment.
  OnApply();
}

// Changes the graph alone. Unlike a mode or the drive, the flag waits for Apply, so Undo and Apply
// are enabled here directly; IsCurveEdited would not notice the change.
void FanControlPage::OnFanStopToggle() {
  if (current_ == nullptr) return;
  current_->fan_stop = !current_->fan_stop;
  current_->edited = true;
  const FanControlTable* live = LiveTableOf(current_->fan_id);
  UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, current_->mode());
  SetApplyGreyed(false);
  Repaint(*current_);
}

void FanControlPage::OnApply() {
  if (current_ == nullptr) return;
  // The points are saved in Manual mode only, as the new state for Undo and for IsCurveEdited to
  // compare with.
  if (current_->mode() == kManualMode) current_->SavePoints();
  ApplyCurveFromGraph();
  // Moves the focus to the mode button before Apply is disabled in the next step, so it does not
  // rest on a greyed button.
  FocusModeButton(current_->mode());
  SetApplyGreyed(true);
  Repaint(*current_);
}

// Puts the graph back and sends nothing to the fan settings. The preset modes have no points of
// the user's to restore, so for them just the controls are refreshed.
void FanControlPage::OnUndo() {
  if (current_ == nullptr) return;
  if (current_->mode() == kManualMode) {
    // The fan-stop flag goes back with the points to what was applied.
    current_->fan_stop = current_->table().fan_stop != 0;
    current_->RestorePoints();
  }
  Repaint(*current_);
  const FanControlTable* live = LiveTableOf(current_->fan_id);
  UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, current_->mode());
  FocusModeButton(current_->mode());
  SetApplyGreyed(true);
}

// Called at the end of a drag. Dragging a point back to where it was greys Undo and Apply again.
void FanControlPage::OnCurveChanged() { SetApplyGreyed(!IsCurveEdited()); }

// Handles three events told apart by data: absent when a fan is activated, 1 when the list takes
// the focus and 0 when it loses it. Activation switches graphs, brings the controls into line with
// the new fan and moves the focus to its mode button.
void FanControlPage::OnFanListEvent(uint32_t fan_id, std::optional<uint32_t> data) {
  if (!data) {
    const FanInfo* info = InfoOf(fan_id);
    PageItemNode* node = info != nullptr ? FindGraph(info->name) : nullptr;
    if (node == nullptr) return;
    HideGraphs();
    // Makes the new graph current, so the calls below, which read current_, must stay behind it.
    ShowGraph(*node);
    SetControlsDimmed(false);
    const FanControlTable* live = LiveTableOf(fan_id);
    UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, current_->mode());
    SyncDriveToggle();
    FocusModeButton(current_->mode());
    SetApplyGreyed(!(current_->mode() == kManualMode && IsCurveEdited()));
    return;
  }
  if (*data == 1) {
    SetControlsDimmed(true);
    return;
  }
  SetControlsDimmed(false);
  // Ending the dimming does not decide whether there is something to apply, so that is worked out
  // again here.
  SetApplyGreyed(!(current_ != nullptr && current_->mode() == kManualMode && IsCurveEdited()));
}

void FanControlPage::OptimizeAll() {
  // A null handle makes the firmware create a new one. The protocol carries no interface:
  // installing it is the message, since that signals the events registered for its GUID. The
  // tables are rebuilt afterwards, and every graph is then reloaded from them.
  uefi::Handle handle = nullptr;
  (void)uefi::Boot().InstallProtocolInterface(&handle, &kFanTuningSignalGuid, uefi::InterfaceType::kNative, nullptr);
  (void)BuildFanControlTables();
  for (const FanInfo& fan : kFanInfoTable) {
    PageItemNode* node = FindGraph(fan.name);
    const FanControlTable* live = LiveTableOf(fan.fan_id);
    if (node == nullptr || node->widget == nullptr || live == nullptr) continue;
    auto& graph = *static_cast<gui::FanCurve*>(node->widget);
    GiveTable(graph, GraphTableOf(*live));
    // Here the live table wins: flag, drive and mode are taken from it, not kept from the graph,
    // so unapplied edits on any reloaded graph are dropped.
    graph.fan_stop = live->fan_stop != 0;
    graph.drive = live->drive;
    graph.SetMode(kManualMode);
    graph.RestorePoints();
    graph.SetMode(live->mode);
    Repaint(graph);
  }
  // The loop has changed the current graph as well, so its controls are brought into line with the
  // new values.
  if (current_ == nullptr) return;
  const FanControlTable* live = LiveTableOf(current_->fan_id);
  UpdateModeButtons(live != nullptr && live->fan_stop_available != 0, current_->mode());
  SyncDriveToggle();
  FocusModeButton(current_->mode());
  SetApplyGreyed(true);
}

// Goes back to the page noted in return_page. The Qv page and the Advanced page have their own
// ways of being shown, so they are tested first; another page gets its values refreshed before it
// is shown. The fan page's tree is kept until the next Open or the destructor.
void FanControlPage::Exit() {
  SetupPages& pages = session_.pages();
  PageItemNode* main = pages.return_page;
  ItemRecord* focus = pages.return_item;
  QvVisit* qv = pages.qv();
  if (qv != nullptr && qv->page() != nullptr && main == qv->page()->root()) {
    qv->page()->Enter();
  } else if (main != nullptr && main == pages.advanced_root()) {
    pages.ShowAdvancedFace(focus);
  } else if (main != nullptr) {
    session_.display().RefreshItemTreeValues(*main);
    session_.display().ShowPage(main, focus);
  }
  SyncPageState();
}

// ---- Opening ----

void OnFanKey() {
  SetupSession* session = SetupSession::Current();
  if (session == nullptr) return;
  SetupPages& pages = session->pages();
  PageItemNode* shown = session->display().current_page();
  QvVisit* qv = pages.qv();
  const bool on_qv = qv != nullptr && qv->on_qv_page();
  const bool on_advanced = shown != nullptr && shown == pages.advanced_root();
  // The key works on the Qv page and on the Advanced root alone. Elsewhere, the fan page included,
  // it does nothing.
  if (!on_qv && !on_advanced) return;
  pages.fan_page().Open();
}

// Serves activation and pointer passing in one handler. With data 0 it opens the page; otherwise
// data is the address of a 32-bit number, where 1 hides the tip and other values show it by the
// cursor.
uint64_t OpenFanControlPage(uint64_t, uint64_t data) {
  SetupSession* session = SetupSession::Current();
  if (session == nullptr) return 0;
  if (data == 0) {
    OnFanKey();
    return 0;
  }
  uint32_t passing = 0;
  std::memcpy(&passing, reinterpret_cast<const void*>(data), sizeof passing);  // NOLINT(performance-no-int-to-ptr)
  gui::Tooltip* tip = session->gui().tooltip();
  if (tip == nullptr || tip->view() == nullptr) return 0;
  gui::View* tv = tip->view();
  if (passing == 1) {
    tv->SetVisible(false);
    tv->SendToBack();
    tv->Invalidate();
    return 0;
  }
  gui::DisplayManager& display = session->gui().display();
  const gui::View* cursor = display.cursor_view();
  const gui::View* screen = display.screen_view();
  if (cursor == nullptr || screen == nullptr) return 0;
  constexpr int32_t kTipWidth = 115, kTipHeight = 25, kTipBelow = 32;
  const int32_t x = cursor->abs_x(), y = cursor->abs_y();
  // A tip that would reach the screen's edge is not shown rather than moved. On a 1024 x 768
  // screen it appears for a cursor at x up to 908 and y up to 710, since 710 + 32 + 25 = 767.
  if (x + kTipWidth >= screen->width() || y + kTipBelow + kTipHeight >= screen->height()) return 0;
  // Static, so the characters given to SetText still exist after this function returns. A failed
  // lookup leaves the text empty.
  static std::u16string text;
  base::Result<base::Text> found = session->engine().strings().GetHiiString(engine::kEngineStrings, fan_text::kOpenTip);
  text = found.ok() ? std::u16string(found->view()) : std::u16string();
  tv->SetBounds(x, y + kTipBelow, kTipWidth, kTipHeight);
  tv->SetVisible(true);
  tv->BringToFront();
  tip->SetText(text);
  tv->Invalidate();
  return 0;
}

namespace {

// ---- Row handlers ----

FanControlPage* Page() {
  // Gives the page only while it is on display. Events that arrive after Exit, when the pointer is
  // still set, are dropped this way by every handler below.
  FanControlPage* page = FanControlPage::Current();
  return page != nullptr && page->shown() ? page : nullptr;
}

uint64_t OnModeButtonRow(uint64_t record, uint64_t) {
  ItemRecord* r = RecordOf(record);
  if (FanControlPage* page = Page(); page != nullptr && r != nullptr && r->gui) page->OnModeButton(r->gui->value);
  return 0;
}

uint64_t OnDriveToggleRow(uint64_t record, uint64_t) {
  ItemRecord* r = RecordOf(record);
  // ToggleBehaviour has stored the new position in the record before this runs, so the value read
  // here is the one just chosen.
  if (FanControlPage* page = Page(); page != nullptr && r != nullptr && r->gui) page->OnDriveToggle(r->gui->value != 0);
  return 0;
}

uint64_t OnFanStopRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->OnFanStopToggle();
  return 0;
}

uint64_t OnUndoRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->OnUndo();
  return 0;
}

uint64_t OnApplyRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->OnApply();
  return 0;
}

uint64_t OnExitRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->Exit();
  return 0;
}

uint64_t OnOptimizeAllRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->OptimizeAll();
  return 0;
}

uint64_t OnFanListRow(uint64_t record, uint64_t data) {
  ItemRecord* r = RecordOf(record);
  FanControlPage* page = Page();
  if (page == nullptr || r == nullptr || !r->gui) return 0;
  std::optional<uint32_t> passed;
  // A null address means activation and becomes an empty optional. A focus event passes the
  // address of a local variable, so the number is copied out here and not kept as a pointer.
  if (data != 0) {
    uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const void*>(data), sizeof v);  // NOLINT(performance-no-int-to-ptr)
    passed = v;
  }
  page->OnFanListEvent(r->gui->value, passed);
  return 0;
}

uint64_t OnCurveChangedRow(uint64_t, uint64_t) {
  if (FanControlPage* page = Page()) page->OnCurveChanged();
  return 0;
}

// ---- Behaviours ----

// The page's root: Escape leaves the page.
class RootBehaviour final : public ItemBehaviour {
 public:
  // Reacts to the close event while the fan page is on display. The 1 is written to detail ahead
  // of Exit, which puts another page on the screen.
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void* detail) const override {
    FanControlPage* page = Page();
    if (code != gui::cb::kClosed || page == nullptr) return;
    if (detail != nullptr) *static_cast<uint32_t*>(detail) = 1;
    page->Exit();
  }
};
const RootBehaviour kRootBehaviour;

// The DC/PWM switch: the value the switch reports is stored, then the handler runs.
class ToggleBehaviour final : public ItemBehaviour {
 public:
  // Gives the switch its position as a single byte, the same form in which SyncDriveToggle sets
  // it.
  std::optional<ItemValue> ReadValue(ItemContext&, ItemRecord& record) const override {
    base::Result<base::Buffer> bytes = base::Buffer::Allocate(1);
    if (!bytes || !record.gui) return std::nullopt;
    (*bytes)[0] = static_cast<uint8_t>(record.gui->value);
    return ItemValue{std::move(*bytes), 1};
  }
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code != gui::cb::kActivated || detail == nullptr || !record.gui) return;
    uint32_t value = 0;
    std::memcpy(&value, detail, sizeof value);
    // Reduced to 0 or 1 and stored before the handler runs, because OnDriveToggleRow reads the
    // record and gets no value passed.
    record.gui->value = value != 0 ? 1 : 0;
    RunPayloadHandler(record, nullptr);
  }
};
const ToggleBehaviour kToggleBehaviour;

// A fan of the list: its name; activation, and the list taking (1) or losing (0) the focus.
class FanButtonBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    // The fan's name is read just as a label's text is, so the work is left to the built-in label
    // behaviour; without one there is no value.
    const ItemBehaviour* text = BuiltInGuiBehaviour(fan_kind::kLabel);
    return text != nullptr ? text->ReadValue(context, record) : std::nullopt;
  }
  // Turns widget events into the three cases of OnFanListEvent: null for activation, or the
  // address of a 1 or 0 for the focus. The address is valid during the call only.
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void*) const override {
    uint32_t focus = 1;
    if (code == gui::cb::kActivated) {
      RunPayloadHandler(record, nullptr);
    } else if (code == gui::cb::kFocusGained || code == gui::cb::kFocusLost) {
      focus = code == gui::cb::kFocusGained ? 1 : 0;
      RunPayloadHandler(record, &focus);
    }
  }
};
const FanButtonBehaviour kFanButtonBehaviour;

// A fan's graph: the end of a drag.
class GraphBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void*) const override {
    // Leads to OnCurveChangedRow, the handler that Build stored in the graph's record.
    if (code == gui::cb::kActivated) RunPayloadHandler(record, nullptr);
  }
};
const GraphBehaviour kGraphBehaviour;

}  // namespace

// Ties the kinds given out by KindOf and Build to the behaviours above. These are objects at
// namespace scope, so they outlast any registry that refers to them while the program runs.
// Buttons, labels and points get no behaviour from here.
void RegisterFanPageBehaviours(ItemBehaviours& behaviours) {
  behaviours.Register(fan_kind::kRoot, kRootBehaviour);
  behaviours.Register(fan_kind::kToggle, kToggleBehaviour);
  behaviours.Register(fan_kind::kFanButton, kFanButtonBehaviour);
  behaviours.Register(fan_kind::kGraph, kGraphBehaviour);
}

}  // namespace setup
