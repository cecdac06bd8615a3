/*
 * Turns constant tables of readings into an item tree and keeps the strings behind it up to date
 * from a timer. Layout() makes the rows and styles once, HardwareMonitorPanel::Build makes a tree
 * from them, and AttachTo links that tree under a page. From then on a tick goes from the panel's
 * container through TimerRow and OnHardwareMonitorTick to Tick, which is reached by the file-wide
 * current_panel pointer. A step rewrites at most one string through MonitorHost, and a repaint is
 * asked for once per round. The destructor takes down widgets, link and nodes in that order.
 */
#include "setup/frontend/monitor_panel.h"

#include <iterator>
#include <vector>

#include "engine/core/engine.h"
#include "engine/strings/engine_string.h"
#include "gui/widgets/page_container.h"
#include "protocols/pointer_device.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

namespace a = gui::attr;
namespace color = theme::color;
using gui::ValueType;
using W = WidgetType;

// The groups: {board item key, label, value string}.
constexpr MonitorItem kCpuItems[] = {
    {0, 208, 209}, {4, 210, 211}, {1, 212, 213}, {2, 216, 217}, {3, 214, 215},
};
constexpr MonitorItem kMemoryItems[] = {{7, 219, 220}, {8, 221, 223}, {10, 225, 226}};
constexpr MonitorItem kVoltageItems[] = {{11, 228, 229}, {12, 230, 231}, {13, 232, 233}};
// The value string joins these groups to kRefresh, not the key: the first CPU reading has item key
// 0 and value string 209, which kRefresh fills from provider key 2. A reading added here needs a
// kRefresh entry with the same value string, or nothing would write its text.
constexpr MonitorGroup kGroups[] = {
    {monitor_text::kCpu, kCpuItems},
    {monitor_text::kMemory, kMemoryItems},
    {monitor_text::kVoltage, kVoltageItems},
};
// The provider's keys in refresh order, each with the value string it rewrites.
constexpr MonitorRefresh kRefresh[] = {
    {2, 209}, {6, 211}, {3, 213}, {5, 215}, {4, 217}, {9, 220}, {10, 223}, {12, 226}, {15, 229}, {14, 231}, {13, 233},
};
// The position at which the panel repaints and the cycle starts again.
constexpr uint32_t kRepaintPosition = std::size(kRefresh);

// Local ids: the panel, its title, and the rows made from the groups from kFirstRow on.
namespace id {
inline constexpr uint32_t kPanel = 0x7020;
inline constexpr uint32_t kTitle = 0x7024;
// Ids count up from here in table order: the CPU group takes 0x7100 for its title and 0x7101 to
// 0x710A for five label and value pairs, then the hairline after it takes 0x710B.
inline constexpr uint32_t kFirstRow = 0x7100;
}  // namespace id
// Gives each row a style of its own, so row 0x7100 has style 0x7900. The last generated row id is
// 0x711A, below the lowest style id 0x7820, so the two ranges do not meet.
constexpr uint32_t StyleOf(uint32_t local_id) { return local_id + 0x800; }

// Geometry in the design space: the panel stands right of the form host, from its top to the help line's foot.
namespace geo {
inline constexpr int32_t kX = 849;
inline constexpr int32_t kY = 120;
inline constexpr int32_t kWidth = 163;
inline constexpr int32_t kHeight = 528;
inline constexpr int32_t kPad = 12;
inline constexpr int32_t kColumn = 72;  // two readings a line
inline constexpr int32_t kInner = kWidth - 2 * kPad;
inline constexpr int32_t kTitleTop = 10;
inline constexpr int32_t kFirstGroupTop = 44;
inline constexpr int32_t kGroupTitleHeight = 22;
inline constexpr int32_t kItemHeight = 42;
inline constexpr int32_t kLabelHeight = 17;
inline constexpr int32_t kValueHeight = 21;
inline constexpr int32_t kRuleGap = 8;
}  // namespace geo

// The panel's rows and styles, made once from the groups.
struct PanelLayout {
  std::vector<PageRow> rows;
  std::vector<StyleEntry> styles;
};

class LayoutBuilder {
 public:
  void Row(uint32_t parent, uint32_t local, W widget, uint16_t text, uint64_t handler = 0) {
    out_.rows.push_back(
        {handler, text, text != 0 ? ValueType::kText : ValueType::kNone, widget, parent, local, StyleOf(local)});
  }
  // The casts stop at 32 bits on purpose of the value's width: -1 would be stored as 0xFFFFFFFF
  // and not be sign-extended over the 64-bit style value.
  void Box(uint32_t local, int32_t x, int32_t y, int32_t w, int32_t h) {
    Set(local, a::kX, static_cast<uint32_t>(x));
    Set(local, a::kY, static_cast<uint32_t>(y));
    Set(local, a::kWidth, static_cast<uint32_t>(w));
    Set(local, a::kHeight, static_cast<uint32_t>(h));
  }
  void Text(uint32_t local, uint32_t size, uint32_t colour) {
    Set(local, a::kFontSize, size);
    Set(local, a::kTextColor, colour);
    Set(local, a::kVAlign, 1);
  }
  void Set(uint32_t local, uint32_t attribute, uint64_t value) {
    out_.styles.push_back({StyleOf(local), attribute, value});
  }
  // An entry with attribute 0 closes the run of one style, so this comes after the last Set for
  // that row.
  void EndRun(uint32_t local) { out_.styles.push_back({StyleOf(local), 0, 0}); }
  uint32_t NextId() { return next_++; }
  // An all-zero entry closes the whole table. The layout is moved out, so a builder serves for one
  // layout only.
  PanelLayout Finish() {
    out_.styles.push_back({0, 0, 0});
    return std::move(out_);
  }

 private:
  PanelLayout out_;
  uint32_t next_ = id::kFirstRow;
};

// Built at the first call and shared by later panels, which works because it depends on constants
// alone; the scale comes in only in Build.
const PanelLayout& Layout() {
  static const PanelLayout layout = [] {
    LayoutBuilder b;
    b.Row(0, id::kPanel, W::kPageContainer, 0, reinterpret_cast<uint64_t>(&OnHardwareMonitorTick));
    b.Box(id::kPanel, geo::kX, geo::kY, geo::kWidth, geo::kHeight);
    b.Set(id::kPanel, a::kBackgroundColor, color::kPanel);
    // Two ticks of 100 ms: one reading every 200 ms.
    b.Set(id::kPanel, gui::attr::kRefreshTicks, 2);
    b.EndRun(id::kPanel);
    b.Row(id::kPanel, id::kTitle, W::kTextLabel, monitor_text::kTitle);
    b.Box(id::kTitle, geo::kPad, geo::kTitleTop, geo::kInner, 24);
    b.Text(id::kTitle, 15, color::kTextStrong);
    b.EndRun(id::kTitle);
    // y is the top of the next line. The CPU group starts at 44, its readings at 68; five readings
    // take three lines of 42 and end at 194, and 4 more give 198 for the hairline. The Memory
    // title then starts at 207.
    int32_t y = geo::kFirstGroupTop;
    bool first = true;
    for (const MonitorGroup& group : kGroups) {
      if (group.items.empty()) continue;
      if (!first) {
        // A hairline between two groups.
        const uint32_t rule = b.NextId();
        b.Row(id::kPanel, rule, W::kImage, 0);
        b.Box(rule, geo::kPad, y, geo::kInner, 1);
        b.Set(rule, a::kBackgroundColor, color::kPanelEdge);
        b.EndRun(rule);
        y += geo::kRuleGap + 1;
      }
      first = false;
      const uint32_t title = b.NextId();
      b.Row(id::kPanel, title, W::kTextLabel, group.title);
      b.Box(title, geo::kPad, y, geo::kInner, geo::kGroupTitleHeight);
      b.Text(title, 13, color::kAccent);
      b.EndRun(title);
      y += geo::kGroupTitleHeight + 2;
      const size_t count = group.items.size();
      for (size_t i = 0; i < count; ++i) {
        // The odd last reading of a group takes the whole width.
        const bool wide = i + 1 == count && count % 2 == 1;
        const int32_t x = geo::kPad + (i % 2 == 1 ? geo::kColumn : 0);
        const int32_t width = wide ? geo::kInner : geo::kColumn - 4;
        const MonitorItem& item = group.items[i];
        const uint32_t label = b.NextId();
        b.Row(id::kPanel, label, W::kTextLabel, item.label, item.key);
        b.Box(label, x, y, width, geo::kLabelHeight);
        b.Text(label, 11, color::kTextQuiet);
        b.EndRun(label);
        const uint32_t value = b.NextId();
        b.Row(id::kPanel, value, W::kTextLabel, item.value, item.key);
        b.Box(value, x, y + geo::kLabelHeight, width, geo::kValueHeight);
        b.Text(value, theme::type::kSmall + 1, color::kTextStrong);
        b.EndRun(value);
        // y moves on only when a line is full: after a right-hand reading, or after a wide last
        // one that has no neighbour. An even group ends on a right-hand reading, so its last line
        // is counted too.
        if (i % 2 == 1 || wide) y += geo::kItemHeight;
      }
      y += geo::kRuleGap - 4;
    }
    return b.Finish();
  }();
  return layout;
}

// The labels and readings carry their board item in the row's data; only the panel's row has a handler.
uint32_t KindOf(const PageRow& r) {
  // Only the panel's kind gets a behaviour in RegisterMonitorPanelBehaviours. Hairlines have no
  // string and fall through to kind 0.
  if (r.local_id == id::kPanel) return monitor_kind::kPanel;
  return r.string_id != 0 ? monitor_kind::kText : 0;
}

// Does not own the panel. It is set only after Build has succeeded, and it lets a plain function
// serve as the timer handler.
HardwareMonitorPanel* current_panel = nullptr;

// A tick of a timer row: the row's handler runs.
class TimerRow final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kTick) RunPayloadHandler(record, detail);
  }
};
const TimerRow kTimerRow;

class VisitMonitorHost final : public MonitorHost {
 public:
  explicit VisitMonitorHost(SetupSession& session) : session_(session) {
    // Without a pointer device the member stays null, and PointerBusy then answers false, so the
    // readings still run.
    base::Result<protocols::PointerDevice*> pointer = uefi::LocateProtocol<protocols::PointerDevice>();
    if (pointer.ok()) pointer_ = *pointer;
  }
  std::optional<std::u16string> ReadingText(uint32_t key) override {
    char16_t* text = nullptr;
    uint64_t reading = 0;
    GetQvInfoText(key, &text, &reading);
    if (text == nullptr) return std::nullopt;
    // The scan is bounded by kBoardTextChars, so a text that fills its buffer without a terminator
    // is not read past its end. The copy is made before the pool buffer is freed, which is this
    // caller's duty.
    size_t n = 0;
    while (n < kBoardTextChars && text[n] != 0) ++n;
    std::u16string copy(text, n);
    uefi::Boot().FreePool(text);
    return copy;
  }
  void SetString(uint16_t id, std::u16string_view text) override {
    engine::Engine& engine = session_.engine();
    // A view need not end in a zero, and c_str() is what is passed on, hence the copy.
    const std::u16string copy(text);
    (void)engine::AddEngineString(engine.strings(), engine.languages().entries(), engine::kEngineStrings, copy.c_str(),
                                  id);
  }
  void Repaint(PageItemNode& panel) override {
    // The first call reads the values and marks the nodes, the second carries the marks to the
    // widgets. In the other order the new texts would wait for the next pass.
    session_.display().RefreshItemTreeValues(panel);
    session_.display().ApplyItemDirtyLevels(panel);
  }
  bool PointerBusy() override { return pointer_ != nullptr && pointer_->IsBusy(pointer_) != 0; }
  bool PanelShown(const PageItemNode& panel) override {
    const PageItemNode* shown = session_.display().current_page();
    // The null test matters for a panel without a parent: while no page is shown, null would
    // otherwise equal null and the panel would count as shown.
    return shown != nullptr && (shown == &panel || shown == panel.parent);
  }

 private:
  SetupSession& session_;
  protocols::PointerDevice* pointer_ = nullptr;
};

}  // namespace

std::unique_ptr<MonitorHost> MakeVisitMonitorHost(SetupSession& session) {
  return std::make_unique<VisitMonitorHost>(session);
}

std::span<const MonitorGroup> MonitorGroups() { return kGroups; }
std::span<const MonitorRefresh> MonitorRefreshOrder() { return kRefresh; }

std::unique_ptr<HardwareMonitorPanel> HardwareMonitorPanel::Build(MonitorHost& host, ScaleFactors scale) {
  std::unique_ptr<HardwareMonitorPanel> panel(new HardwareMonitorPanel(host));
  const PanelLayout& layout = Layout();
  panel->tree_ = BuildPageFromRows(layout.rows, monitor_kind::kPanel, PageRule{KindOf, true}, layout.styles, scale);
  // Returning here destroys the half-made panel. current_panel has not been touched yet, and the
  // destructor stops early on a null root.
  if (panel->tree_.root == nullptr) return nullptr;
  // The rows' data is their board item, not a handler: only the panel's own row is active.
  for (size_t i = 0; i < panel->tree_.count; ++i) {
    PageItemNode& node = panel->tree_.nodes[i];
    if (node.local_id == id::kPanel || node.record == nullptr || !node.record->gui) continue;
    // Layout() put the board item's key in the handler slot. It moves to value and the slot is
    // cleared, because a key such as 4 would otherwise stand where the panel's own row holds a
    // function address.
    node.record->gui->value = static_cast<uint32_t>(node.record->gui->handler_or_data);
    node.record->gui->handler_or_data = 0;
    node.active = false;
  }
  // Tick leaves a string alone when the board gives no text, so "N/A" stays for such a reading.
  // This also wipes texts left by an earlier panel.
  for (const MonitorRefresh& r : kRefresh) host.SetString(r.value, u"N/A");
  current_panel = panel.get();
  return panel;
}

HardwareMonitorPanel* HardwareMonitorPanel::Current() { return current_panel; }

HardwareMonitorPanel::~HardwareMonitorPanel() {
  // The test keeps a newer panel reachable when an older one is destroyed after it was built.
  if (current_panel == this) current_panel = nullptr;
  if (tree_.root == nullptr) return;
  // The panel's timer reports to its records: its widgets go with them.
  if (tree_.root->view() != nullptr) DestroyItemWidgets(*tree_.root);
  // The link goes before the nodes are freed, or the page would keep a child that no longer
  // exists. The page root must therefore still exist when an attached panel is destroyed.
  if (attached_to_ != nullptr) RemoveChildItem(*attached_to_, *tree_.root);
  FreeItemTree(*tree_.root);
}

void HardwareMonitorPanel::AttachTo(PageItemNode& page_root) {
  // A second call does nothing: the panel stays under the first page it was given.
  if (tree_.root == nullptr || attached_to_ != nullptr) return;
  AppendChildItem(page_root, *tree_.root);
  attached_to_ = &page_root;
}

PageItemNode* HardwareMonitorPanel::FindByLocalId(uint32_t local_id) {
  for (size_t i = 0; i < tree_.count; ++i) {
    if (tree_.nodes[i].local_id == local_id) return &tree_.nodes[i];
  }
  return nullptr;
}

void HardwareMonitorPanel::Tick() {
  // Leaving here does not advance position_, so a reading is put off while the pointer is busy or
  // the page is away, not skipped.
  if (tree_.root == nullptr || !host_.PanelShown(*tree_.root) || host_.PointerBusy()) return;
  // After positions 0 to 10 have been read, the next tick finds 11, repaints, and goes on with
  // position 0 in the same tick. The repaint thus costs no tick of its own, and the index below
  // stays under 11.
  if (position_ >= kRepaintPosition) {
    host_.Repaint(*tree_.root);
    position_ = 0;
  }
  // A reading that the board does not give keeps the text shown before.
  const MonitorRefresh& r = kRefresh[position_];
  if (std::optional<std::u16string> text = host_.ReadingText(r.key)) host_.SetString(r.value, *text);
  ++position_;
}

uint64_t OnHardwareMonitorTick(uint64_t record, uint64_t) {
  // An all-ones record does nothing. Other values are not looked at either, since the panel is
  // found through current_panel.
  if (record == ~uint64_t{0}) return 0;
  if (current_panel != nullptr) current_panel->Tick();
  return 0;
}

const ItemBehaviour& TimerRowBehaviour() { return kTimerRow; }

void RegisterMonitorPanelBehaviours(ItemBehaviours& behaviours) {
  behaviours.Register(monitor_kind::kPanel, kTimerRow);
}

}  // namespace setup
