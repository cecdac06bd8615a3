#include "setup/frontend/start_pages.h"

#include <algorithm>
#include <cstring>

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_options.h"
#include "engine/boot/launch.h"
#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/forms/form_build.h"
#include "engine/post/logo_drawing.h"
#include "engine/strings/engine_string.h"
#include "engine/strings/hii_strings.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "engine/variables/variable_cache.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/reorder_containers.h"
#include "gui/widgets/text_button.h"
#include "protocols/setup_pictures.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/qv_mode.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"

namespace setup {

LauncherOrder ResolveLauncherOrder(std::optional<std::span<const uint8_t>> stored) {
  LauncherOrder table{};
  for (size_t i = 0; i < kLauncherCount; ++i) table[i] = static_cast<uint16_t>(kFirstLauncherRow + i);
  if (!stored || stored->size() != kLauncherCount * 2) return table;
  LauncherOrder order{};
  bool seen[kLauncherCount] = {};
  for (size_t i = 0; i < kLauncherCount; ++i) {
    const auto row = static_cast<uint16_t>((*stored)[2 * i] | (*stored)[2 * i + 1] << 8);
    if (row < kFirstLauncherRow || row >= kFirstLauncherRow + kLauncherCount) return table;
    if (seen[row - kFirstLauncherRow]) return table;
    seen[row - kFirstLauncherRow] = true;
    order[i] = row;
  }
  return order;
}

namespace {

namespace a = gui::attr;
namespace color = theme::color;
using gui::ValueType;
using W = WidgetType;

// Local ids of the rows.
namespace id {
inline constexpr uint32_t kStartRoot = 40;
inline constexpr uint32_t kStartGround = 41;
inline constexpr uint32_t kLaunchers = 42;
inline constexpr uint32_t kFootLine = 43;
inline constexpr uint32_t kStartTitle = 44;
inline constexpr uint32_t kFirstLauncher = 45;  // 45-49
inline constexpr uint32_t kBootRoot = 50;
inline constexpr uint32_t kBootGround = 51;
inline constexpr uint32_t kBootSave = 52;
inline constexpr uint32_t kBootTitle = 53;
inline constexpr uint32_t kBootSide = 54;
inline constexpr uint32_t kBootHeading = 55;
inline constexpr uint32_t kBootList = 56;
inline constexpr uint32_t kBbsRoot = 57;
inline constexpr uint32_t kBbsGround = 58;
inline constexpr uint32_t kBbsBack = 59;
inline constexpr uint32_t kBbsTitle = 60;
inline constexpr uint32_t kBbsList = 61;
inline constexpr uint32_t kBootHint = 62;
inline constexpr uint32_t kBbsHint = 63;
inline constexpr uint32_t kBootEntry = 64;
inline constexpr uint32_t kBbsEntry = 65;
}  // namespace id

// Style ids: the row's local id + 0x1100, and shared ones.
constexpr uint32_t StyleOf(uint32_t local_id) { return 0x1100 + local_id; }
namespace style {
inline constexpr uint32_t kGround = 0x1180;
inline constexpr uint32_t kPageTitle = 0x1181;
inline constexpr uint32_t kHint = 0x1182;
inline constexpr uint32_t kBackButton = 0x1184;
inline constexpr uint32_t kBbsEntry = 0x1185;
inline constexpr uint32_t kBootEntry = 0x1190;  // + the device kind
}  // namespace style

// Geometry in the design space.
namespace geo {
inline constexpr int32_t kMarginX = 90;
inline constexpr int32_t kTitleY = 56;
inline constexpr int32_t kLauncherWidth = 152;
inline constexpr int32_t kLauncherGap = 16;
inline constexpr int32_t kListX = 340;
inline constexpr int32_t kListY = 150;
inline constexpr int32_t kListWidth = 580;
inline constexpr int32_t kListHeight = 540;
inline constexpr int32_t kEntryWidth = 560;
inline constexpr int32_t kEntryHeight = 48;
}  // namespace geo

uint64_t Handler(ItemHandler h) { return reinterpret_cast<uint64_t>(h); }

// ---- Row handlers: they reach the visit's pages ----

#define START_HANDLER(name, call)                               \
  uint64_t name(uint64_t record, uint64_t) {                    \
    if (record == ~uint64_t{0}) return 0;                       \
    if (StartPages* pages = StartPages::Current()) pages->call; \
    return 0;                                                   \
  }
START_HANDLER(OnStartSetup, StartSetup())
START_HANDLER(OnStartExit, Exit())
START_HANDLER(OnStartShell, StartShell())
START_HANDLER(OnStartBootPage, ShowBootPage())
START_HANDLER(OnStartBbsPage, ShowBbsPage())
START_HANDLER(OnBootPageSave, AskSaveBootOrder())
START_HANDLER(OnBbsPageBack, AskLeaveBbsPage())
#undef START_HANDLER

// A drop on one of the two stacks reports the items' ids in their new order.
const gui::StackOrder* OrderOf(uint64_t detail) {
  if (detail == 0) return nullptr;
  const auto* order = reinterpret_cast<const gui::StackOrder*>(detail);  // NOLINT(performance-no-int-to-ptr)
  return order->ids != nullptr ? order : nullptr;
}
uint64_t OnLaunchersEvent(uint64_t, uint64_t detail) {
  const gui::StackOrder* order = OrderOf(detail);
  if (order != nullptr && StartPages::Current() != nullptr) {
    StartPages::Current()->OnLaunchersDropped(std::span<const uint16_t>(order->ids, order->count));
  }
  return 0;
}
uint64_t OnBootListEvent(uint64_t, uint64_t detail) {
  const gui::StackOrder* order = OrderOf(detail);
  if (order != nullptr && StartPages::Current() != nullptr) {
    StartPages::Current()->OnBootListDropped(std::span<const uint16_t>(order->ids, order->count));
  }
  return 0;
}
uint64_t OnBbsEntry(uint64_t record, uint64_t) {
  if (record == 0 || record == ~uint64_t{0} || StartPages::Current() == nullptr) return 0;
  const auto* item = reinterpret_cast<const ItemRecord*>(record);  // NOLINT(performance-no-int-to-ptr)
  if (item->gui) StartPages::Current()->BootBbsEntry(item->gui->value);
  return 0;
}

// ---- Rows ----

struct Launcher {
  uint16_t text;
  uint16_t picture;
  uint32_t kind;
  ItemHandler handler;
};
const Launcher kLaunchers[kLauncherCount] = {
    {strings::kStartSetup, protocols::kSetupStartSetup, start_kind::kStartSetup, OnStartSetup},
    {strings::kStartExit, protocols::kSetupStartExit, start_kind::kStartExit, OnStartExit},
    {strings::kStartShell, protocols::kSetupStartShell, start_kind::kStartShell, OnStartShell},
    {strings::kStartBootOrder, protocols::kSetupStartBootOrder, start_kind::kStartBootPage, OnStartBootPage},
    {strings::kStartBootMenu, protocols::kSetupStartBootMenu, start_kind::kStartBbsPage, OnStartBbsPage},
};

// The start page's table: the launchers are its rows 5 to 9.
std::vector<PageRow> StartRows() {
  std::vector<PageRow> r = {
      {0, 0, ValueType::kNone, W::kPageContainer, 0, id::kStartRoot, StyleOf(id::kStartRoot)},
      {0, 0, ValueType::kNone, W::kImage, id::kStartRoot, id::kStartGround, style::kGround},
      {Handler(OnLaunchersEvent), 0, ValueType::kNone, W::kStackContainer, id::kStartRoot, id::kLaunchers,
       StyleOf(id::kLaunchers)},
      {0, strings::kStartFootLine, ValueType::kText, W::kTextLabel, id::kStartRoot, id::kFootLine,
       StyleOf(id::kFootLine)},
      {0, strings::kStartTitle, ValueType::kText, W::kTextLabel, id::kStartRoot, id::kStartTitle, style::kPageTitle},
  };
  for (size_t i = 0; i < kLauncherCount; ++i) {
    r.push_back({Handler(kLaunchers[i].handler), kLaunchers[i].text, ValueType::kText, W::kTextButton, id::kLaunchers,
                 static_cast<uint32_t>(id::kFirstLauncher + i),
                 StyleOf(static_cast<uint32_t>(id::kFirstLauncher + i))});
  }
  return r;
}

constexpr PageRow kBootRows[] = {
    {0, 0, ValueType::kNone, W::kPageContainer, 0, id::kBootRoot, StyleOf(id::kBootRoot)},
    {0, 0, ValueType::kNone, W::kImage, id::kBootRoot, id::kBootGround, style::kGround},
    {0, 0, ValueType::kNone, W::kTextButton, id::kBootRoot, id::kBootSave, style::kBackButton},
    {0, strings::kBootPageTitle, ValueType::kText, W::kTextLabel, id::kBootRoot, id::kBootTitle, style::kPageTitle},
    {0, 0, ValueType::kNone, W::kVerticalList, id::kBootRoot, id::kBootSide, StyleOf(id::kBootSide)},
    {0, strings::kBootOrderHeading, ValueType::kText, W::kTextButton, id::kBootSide, id::kBootHeading,
     StyleOf(id::kBootHeading)},
    {0, 0, ValueType::kNone, W::kStackContainer, id::kBootRoot, id::kBootList, StyleOf(id::kBootList)},
    {0, strings::kBootPageHint, ValueType::kText, W::kTextLabel, id::kBootRoot, id::kBootHint, style::kHint},
};

constexpr PageRow kBbsRows[] = {
    {0, 0, ValueType::kNone, W::kPageContainer, 0, id::kBbsRoot, StyleOf(id::kBbsRoot)},
    {0, 0, ValueType::kNone, W::kImage, id::kBbsRoot, id::kBbsGround, style::kGround},
    {0, 0, ValueType::kNone, W::kTextButton, id::kBbsRoot, id::kBbsBack, style::kBackButton},
    {0, strings::kBbsPageTitle, ValueType::kText, W::kTextLabel, id::kBbsRoot, id::kBbsTitle, style::kPageTitle},
    {0, 0, ValueType::kNone, W::kVerticalList, id::kBbsRoot, id::kBbsList, StyleOf(id::kBbsList)},
    {0, strings::kBbsPageHint, ValueType::kText, W::kTextLabel, id::kBbsRoot, id::kBbsHint, style::kHint},
};

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case id::kStartRoot:
      return start_kind::kStartRoot;
    case id::kLaunchers:
      return start_kind::kLaunchers;
    case id::kBootRoot:
      return start_kind::kBootRoot;
    case id::kBootSave:
      return start_kind::kBootSave;
    case id::kBootSide:
      return start_kind::kBootHeading;
    case id::kBootList:
      return start_kind::kBootList;
    case id::kBbsRoot:
      return start_kind::kBbsRoot;
    case id::kBbsBack:
      return start_kind::kBbsBack;
    case id::kBbsList:
      return start_kind::kBbsList;
    default:
      break;
  }
  if (r.local_id >= id::kFirstLauncher && r.local_id < id::kFirstLauncher + kLauncherCount) {
    return kLaunchers[r.local_id - id::kFirstLauncher].kind;
  }
  return r.string_id != 0 ? start_kind::kText : 0;
}

// ---- Styles ----

class Styles {
 public:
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
  Styles& Box(int32_t x, int32_t y, int32_t w, int32_t h) {
    return Set(a::kX, static_cast<uint32_t>(x))
        .Set(a::kY, static_cast<uint32_t>(y))
        .Set(a::kWidth, static_cast<uint32_t>(w))
        .Set(a::kHeight, static_cast<uint32_t>(h));
  }
  Styles& Text(uint32_t size, uint32_t colour) {
    return Set(a::kFontSize, size).Set(a::kTextColor, colour).Set(a::kVAlign, 1);
  }
  // A picture of the setup's package in the first image slot, or (kImageId6) in the icon's.
  Styles& Picture(uint16_t picture, uint32_t attribute = a::kImageId1) {
    const uint32_t package = attribute == a::kImageId6 ? a::kPackage6 : a::kPackage1;
    entries_.push_back({current_, package, 0, theme::kPicturePackage.data()});
    return Set(attribute, picture);
  }
  // A tile or an entry: a field that lights up under the pointer and takes the accent when focused.
  Styles& Tile(uint32_t size) {
    return Set(a::kFontSize, size)
        .Set(a::kVAlign, 1)
        .Set(a::kBackgroundColor, color::kField)
        .Set(a::kTextColor, color::kText)
        .Set(a::kHoverTextColor, color::kTextStrong)
        .Set(a::kFocusedTextColor, color::kOnAccent)
        .Set(a::kHoverFocusedTextColor, color::kOnAccent)
        .Set(a::kDisabledTextColor, color::kTextDisabled)
        .Set(a::kHoverBackground, color::kFieldHover)
        .Set(a::kFocusedBackground, color::kAccent)
        .Set(a::kHoverFocusedBackground, color::kAccent)
        .Set(a::kPlainTextColor, color::kTextStrong);
  }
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

constexpr uint32_t kNavSections = 2;

const std::vector<StyleEntry>& PageStyles() {
  static const std::vector<StyleEntry> table = [] {
    Styles s;
    for (const uint32_t root : {id::kStartRoot, id::kBootRoot, id::kBbsRoot}) {
      s.Run(StyleOf(root)).Box(0, 0, 1024, 768).Set(a::kBackgroundColor, color::kGround);
      s.Set(gui::attr::kNavigationMode, kNavSections);
    }
    s.Run(style::kGround).Box(0, 0, 1024, 40).Set(a::kBackgroundColor, color::kHeader);
    s.Run(style::kPageTitle).Box(geo::kMarginX + 10, geo::kTitleY, 600, 56).Text(36, color::kTextStrong);
    s.Run(style::kHint).Box(geo::kListX, geo::kListY - 36, geo::kListWidth, 24).Text(13, color::kTextQuiet);

    // The start page: the tiles side by side in the middle of the screen, the hint at its foot.
    constexpr int32_t kTilesWidth = 5 * geo::kLauncherWidth + 4 * geo::kLauncherGap + 20;
    s.Run(StyleOf(id::kLaunchers))
        .Box((1024 - kTilesWidth) / 2, 260, kTilesWidth, 180)
        .Set(a::kLayoutFirst + 0, 1)
        .Set(a::kLayoutFirst + 6, 10)
        .Set(a::kLayoutFirst + 7, geo::kLauncherGap);
    for (size_t i = 0; i < kLauncherCount; ++i) {
      s.Run(StyleOf(static_cast<uint32_t>(id::kFirstLauncher + i)))
          .Box(0, 10, geo::kLauncherWidth, 150)
          .Tile(16)
          .Set(a::kClassValue, 1)
          .Set(gui::attr::kIconMode, 3)
          .Set(gui::attr::kIconSize, 96)
          .Set(gui::attr::kLabelWidth, geo::kLauncherWidth);
      s.Picture(kLaunchers[i].picture, a::kImageId6);
    }
    s.Run(StyleOf(id::kFootLine)).Box(geo::kMarginX + 10, 700, 844, 28).Text(13, color::kTextQuiet);

    // The boot and BBS pages: the way back at the left of the title, the lists under the hint.
    // The round arrow of the Qv Mode page, on the ground; the square behind it lights up under the pointer and
    // takes the accent when focused.
    s.Run(style::kBackButton)
        .Box(geo::kMarginX - 44, geo::kTitleY + 8, 40, 40)
        .Tile(13)
        .Set(a::kBackgroundColor, color::kGround)
        .Picture(protocols::kSetupArrowLeft);
    s.Run(StyleOf(id::kBootSide)).Box(geo::kMarginX, geo::kListY, 220, 48);
    s.Run(StyleOf(id::kBootHeading))
        .Box(0, 0, 220, 44)
        .Text(16, color::kTextStrong)
        .Set(a::kBackgroundColor, color::kAccentSoft)
        .Set(a::kContentX, 16);
    s.Run(StyleOf(id::kBootList))
        .Box(geo::kListX, geo::kListY, geo::kListWidth, geo::kListHeight)
        .Set(a::kLayoutFirst + 7, 8)
        .Set(gui::attr::kClipChildren, 1);
    s.Run(StyleOf(id::kBbsList)).Box(geo::kListX, geo::kListY, geo::kListWidth, geo::kListHeight);
    for (uint32_t kind = 0; kind < 10; ++kind) {
      uint16_t icon = protocols::kSetupBootDisk;
      if (kind == 1) icon = protocols::kSetupBootFloppy;
      if (kind == 3) icon = protocols::kSetupBootOptical;
      if (kind == 5) icon = protocols::kSetupBootUsb;
      s.Run(style::kBootEntry + kind)
          .Box(0, 0, geo::kEntryWidth, geo::kEntryHeight)
          .Tile(16)
          .Set(a::kContentX, 52)
          .Set(gui::attr::kIconMode, 1)
          .Set(gui::attr::kIconSize, 28);
      s.Picture(icon, a::kImageId6);
    }
    s.Run(style::kBbsEntry)
        .Box(0, 0, geo::kEntryWidth, geo::kEntryHeight)
        .Tile(16)
        .Set(a::kContentX, 20)
        .Set(a::kLayoutFirst + 3, 8);
    return s.Finish();
  }();
  return table;
}

StartPages* current_pages = nullptr;

// ---- Behaviours ----

// A text of the setup's package named by the payload (the page texts, the tiles and the buttons).
class PageTextBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (!record.gui || record.gui->string_id == 0) return std::nullopt;
    return HiiTextValue(context, engine::HandleValue(engine::kEngineStrings),
                        static_cast<uint16_t>(record.gui->string_id));
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const PageTextBehaviour kPageText;

// A boot option of the boot page: its description.
class BootEntryBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (context.engine == nullptr || !record.gui) return std::nullopt;
    const engine::BootOptionRecord* option =
        context.engine->boot().options.FindBootOption(static_cast<uint16_t>(record.gui->value));
    if (option == nullptr) return std::nullopt;
    return TextItemValue(option->description.view());
  }
};
const BootEntryBehaviour kBootEntryBehaviour;

// A boot-menu entry of the BBS page: its name now (a legacy device's or the option's).
class BbsEntryBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (context.engine == nullptr || !record.gui) return std::nullopt;
    const char16_t* name = engine::GetBootEntryName(*context.engine, record.gui->value, false);
    if (name == nullptr) return std::nullopt;
    return TextItemValue(base::Ucs2View(name));
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const BbsEntryBehaviour kBbsEntryBehaviour;

// The start page hears Escape that no tile took: setup is left, as the "Exit" tile does.
class StartRootBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void* detail) const override {
    if (code != gui::cb::kClosed || current_pages == nullptr) return;
    if (detail != nullptr) *static_cast<uint32_t*>(detail) = 1;
    current_pages->Exit();
  }
};
const StartRootBehaviour kStartRootBehaviour;

// The boot and BBS pages: Escape asks as their buttons do.
class SubpageRootBehaviour final : public ItemBehaviour {
 public:
  explicit SubpageRootBehaviour(bool boot) : boot_(boot) {}
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void* detail) const override {
    if (code != gui::cb::kClosed || current_pages == nullptr) return;
    if (detail != nullptr) *static_cast<uint32_t*>(detail) = 1;
    if (boot_) {
      current_pages->AskSaveBootOrder();
    } else {
      current_pages->AskLeaveBbsPage();
    }
  }

 private:
  bool boot_;
};
const SubpageRootBehaviour kBootRootBehaviour(true);
const SubpageRootBehaviour kBbsRootBehaviour(false);

std::vector<uint16_t> CachedBootOrder(engine::Engine& engine) {
  std::vector<uint16_t> order;
  engine::VariableCache* cache = engine.variables().current();
  if (cache == nullptr || cache->size() <= engine::var_index::kBootOrder) return order;
  const base::Buffer& data = (*cache)[engine::var_index::kBootOrder].data;
  for (size_t i = 0; i + 1 < data.size(); i += 2) order.push_back(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
  return order;
}

}  // namespace

// ---- The pages ----

StartPages* StartPages::Current() { return current_pages; }

std::unique_ptr<StartPages> StartPages::Build(SetupSession& session) {
  std::unique_ptr<StartPages> pages(new StartPages(session));
  pages->BuildStartPage();
  pages->BuildBootPage();
  pages->BuildBbsPage();
  if (pages->start_.root == nullptr || pages->boot_.root == nullptr || pages->bbs_.root == nullptr) {
    engine::DebugLine(u"Setup: the start pages could not be built\n");
    return nullptr;
  }
  current_pages = pages.get();
  return pages;
}

StartPages::~StartPages() {
  if (current_pages == this) current_pages = nullptr;
  for (PageTree* tree : {&bbs_, &boot_, &start_}) {
    if (tree->root == nullptr) continue;
    // The lists' entries are owned by the lists.
    for (size_t i = 0; i < tree->count; ++i) {
      PageItemNode& node = tree->nodes[i];
      if (node.local_id != id::kBootList && node.local_id != id::kBbsList) continue;
      while (PageItemNode* c = node.first_child) {
        if (c->view() != nullptr) DestroyItemWidgets(*c);
        DropOwnedChild(node, *c);
      }
    }
    FreeItemTree(*tree->root);
  }
}

void StartPages::BuildStartPage() {
  base::Result<engine::VariableData> stored = engine::ReadVariableAlloc(kLayoutOrderName, kLayoutOrderGuid);
  std::optional<std::span<const uint8_t>> bytes;
  if (stored.ok()) bytes = std::span<const uint8_t>(stored->bytes.data(), stored->size);
  shown_layout_ = ResolveLauncherOrder(bytes);
  // The rows are linked in table order: the launchers go in the stored order.
  const std::vector<PageRow> table = StartRows();
  std::vector<PageRow> rows(table.begin(), table.begin() + kFirstLauncherRow);
  for (const uint16_t row : shown_layout_) rows.push_back(table[row]);
  start_ = BuildPageFromRows(rows, start_kind::kStartRoot, PageRule{KindOf, true}, PageStyles(), session_.scale());
  if (start_.root != nullptr) start_.root->active = true;
}

void StartPages::BuildBootPage() {
  std::vector<PageRow> rows(std::begin(kBootRows), std::end(kBootRows));
  for (PageRow& r : rows) {
    if (r.local_id == id::kBootSave) r.handler_or_data = Handler(OnBootPageSave);
    if (r.local_id == id::kBootList) r.handler_or_data = Handler(OnBootListEvent);
  }
  boot_ = BuildPageFromRows(rows, start_kind::kBootRoot, PageRule{KindOf, true}, PageStyles(), session_.scale());
  if (boot_.root == nullptr) return;
  boot_.root->active = true;
  (void)BuildBootOrderList();
  ApplyStyleTable(*boot_.root, PageStyles(), session_.scale());
}

void StartPages::BuildBbsPage() {
  std::vector<PageRow> rows(std::begin(kBbsRows), std::end(kBbsRows));
  for (PageRow& r : rows) {
    if (r.local_id == id::kBbsBack) r.handler_or_data = Handler(OnBbsPageBack);
  }
  bbs_ = BuildPageFromRows(rows, start_kind::kBbsRoot, PageRule{KindOf, true}, PageStyles(), session_.scale());
  if (bbs_.root == nullptr) return;
  bbs_.root->active = true;
  PageItemNode* list = nullptr;
  for (size_t i = 0; i < bbs_.count; ++i) {
    if (bbs_.nodes[i].local_id == id::kBbsList) list = &bbs_.nodes[i];
  }
  if (list == nullptr) return;
  engine::Engine& engine = session_.engine();
  const uint16_t entries = engine::CountBootEntries(engine.boot().options);
  PageItemNode* last = list;
  for (uint16_t n = 0; n < entries; ++n) {
    if (engine::GetBootEntryName(engine, n, false) == nullptr) continue;
    PageItemNode& node = AddOwnedChild(*list, last == list ? nullptr : last);
    auto record = ItemRecord::Gui(start_kind::kBbsEntry);
    record->gui->value = n;
    record->gui->handler_or_data = Handler(OnBbsEntry);
    node.Own(std::move(record));
    node.widget_type = W::kTextButton;
    node.value_type = ValueType::kText;
    node.style_id = style::kBbsEntry;
    node.local_id = id::kBbsEntry;
    node.active = true;
    last = &node;
  }
  ApplyStyleTable(*bbs_.root, PageStyles(), session_.scale());
}

base::Status StartPages::BuildBootOrderList() {
  PageItemNode* list = nullptr;
  for (size_t i = 0; i < boot_.count; ++i) {
    if (boot_.nodes[i].local_id == id::kBootList) list = &boot_.nodes[i];
  }
  if (list == nullptr) return base::kNotFound;
  while (PageItemNode* c = list->first_child) {
    if (c->view() != nullptr) DestroyItemWidgets(*c);
    DropOwnedChild(*list, *c);
  }
  listed_.clear();
  engine::Engine& engine = session_.engine();
  engine::VariableCache* cache = engine.variables().current();
  if (cache == nullptr || cache->size() <= engine::var_index::kBootOrder) return base::kNotFound;
  // Hidden options and the disabled mark are not listed: a drag moves only what the user sees.
  PageItemNode* last = list;
  for (const uint16_t number : CachedBootOrder(engine)) {
    if (number == 0xFFFF) continue;
    const engine::BootOptionRecord* option = engine.boot().options.FindBootOption(number);
    if (option == nullptr || (option->attributes & engine::load_option::kHidden) != 0) continue;
    PageItemNode& node = AddOwnedChild(*list, last == list ? nullptr : last);
    auto record = ItemRecord::Gui(start_kind::kBootEntry);
    record->gui->value = number;
    node.Own(std::move(record));
    node.widget_type = W::kTextButton;
    node.value_type = ValueType::kText;
    node.style_id = style::kBootEntry + static_cast<uint32_t>(GetBootDeviceKind(engine, number));
    node.local_id = id::kBootEntry;
    ApplyStyleTable(node, PageStyles(), session_.scale());
    listed_.push_back(number);
    last = &node;
  }
  return base::kSuccess;
}

void StartPages::GiveItemsTheirIds(PageItemNode& list) {
  for (PageItemNode* c = list.first_child; c != nullptr; c = c->next) {
    if (c->view() == nullptr || c->record == nullptr || !c->record->gui) continue;
    if (c->record->kind == start_kind::kBootEntry) c->view()->SetId(static_cast<int32_t>(c->record->gui->value));
    if (c->local_id >= id::kFirstLauncher && c->local_id < id::kFirstLauncher + kLauncherCount) {
      c->view()->SetId(static_cast<int32_t>(kFirstLauncherRow + c->local_id - id::kFirstLauncher));
    }
  }
}

void StartPages::ShowPage(PageItemNode* root) {
  if (root == nullptr) return;
  DialogHost& host = session_.dialogs().host;
  host.SetReturnPage(root, root->record);
  PageDisplay& display = session_.display();
  display.RefreshItemTreeValues(*root);
  display.ShowPage(root, nullptr);
  for (size_t i = 0; i < start_.count; ++i) {
    if (start_.nodes[i].local_id == id::kLaunchers) GiveItemsTheirIds(start_.nodes[i]);
  }
  for (size_t i = 0; i < boot_.count; ++i) {
    if (boot_.nodes[i].local_id == id::kBootList) GiveItemsTheirIds(boot_.nodes[i]);
  }
  if (root == start_.root) engine::DebugLine(u"Setup: start page shown\n");
}

// ---- Launchers ----

void StartPages::OnLaunchersDropped(std::span<const uint16_t> order) {
  if (order.size() != kLauncherCount) return;
  std::vector<uint8_t> bytes;
  for (const uint16_t row : order) {
    bytes.push_back(static_cast<uint8_t>(row));
    bytes.push_back(static_cast<uint8_t>(row >> 8));
  }
  // Only a permutation of the launchers is kept.
  const LauncherOrder resolved = ResolveLauncherOrder(std::span<const uint8_t>(bytes));
  if (!std::equal(resolved.begin(), resolved.end(), order.begin())) return;
  pending_layout_ = resolved;
  shown_layout_ = resolved;
}

void StartPages::SaveLayoutOrder() {
  if (!pending_layout_) return;
  uint8_t bytes[kLauncherCount * 2];
  for (size_t i = 0; i < kLauncherCount; ++i) {
    bytes[2 * i] = static_cast<uint8_t>((*pending_layout_)[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>((*pending_layout_)[i] >> 8);
  }
  constexpr uint32_t kNvBsRt = 7;
  const uefi::EfiStatus status =
      uefi::Runtime().SetVariable(kLayoutOrderName, &kLayoutOrderGuid, kNvBsRt, sizeof bytes, bytes);
  if (status != 0) engine::DebugLine(u"Setup: FPLayoutOrder not written (%r)\n", status);
  pending_layout_.reset();
}

void StartPages::StartSetup() {
  SetupPages& pages = session_.pages();
  // The setup pages come back on the face they were left on.
  if (QvVisit* qv = pages.qv(); qv != nullptr && qv->page() != nullptr && qv->StartsOnQvMode()) {
    qv->page()->Enter();
    return;
  }
  pages.ShowAdvancedFace(nullptr);
}

void StartPages::Exit() {
  // The values were discarded on the way here: leaving writes nothing.
  engine::DebugLine(u"Setup: start page left\n");
  session_.Quit();
}

void StartPages::StartShell() {
  engine::Engine& engine = session_.engine();
  uefi::GraphicsOutput* gop = engine.screen();
  if (gop == nullptr) {
    base::Result<uefi::GraphicsOutput*> located = uefi::LocateProtocol<uefi::GraphicsOutput>();
    if (located.ok()) gop = *located;
  }
  // The screen is kept aside while the shell runs and put back as it was.
  uint32_t width = 0, height = 0;
  base::Buffer saved;
  if (gop != nullptr && gop->Mode != nullptr && gop->Mode->Info != nullptr) {
    width = gop->Mode->Info->HorizontalResolution;
    height = gop->Mode->Info->VerticalResolution;
    base::Result<base::Buffer> buffer = base::Buffer::Allocate(size_t{width} * height * sizeof(uefi::BltPixel));
    if (buffer.ok() && gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(buffer->data()),
                                uefi::BltOperation::kVideoToBltBuffer, 0, 0, 0, 0, width, height, 0) == 0) {
      saved = std::move(*buffer);
    }
  }
  if (engine::BootFirmwareFile(engine, engine::kBuiltInShellFile).IsError()) {
    (void)engine::BootRemovableMedia(engine, u"shell.efi");
  }
  if (gop != nullptr && !saved.empty()) {
    (void)engine::SetNearestGopMode(engine, engine::Extent{width, height});
    gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(saved.data()), uefi::BltOperation::kBufferToVideo, 0, 0, 0, 0,
             width, height, 0);
  }
  DialogHost& host = session_.dialogs().host;
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

void StartPages::ShowBootPage() {
  (void)BuildBootOrderList();
  if (boot_.root != nullptr) {
    ApplyStyleTable(*boot_.root, PageStyles(), session_.scale());
    RaiseDirty(boot_.root->dirty, DirtyLevel::kFull);
  }
  ShowPage(boot_.root);
}

void StartPages::ShowBbsPage() { ShowPage(bbs_.root); }

void StartPages::AskSaveBootOrder() {
  session_.dialogs().confirm.Ask(question::kSaveAndExit, ConfirmCode::kSaveBootOrder);
}

void StartPages::AskLeaveBbsPage() {
  session_.dialogs().confirm.Ask(question::kSaveAndExit, ConfirmCode::kLeaveBbsPage);
}

void StartPages::OnBootListDropped(std::span<const uint16_t> order) {
  ConfirmDialog& confirm = session_.dialogs().confirm;
  // The order is made over the one pending, or over BootOrder as setup holds it: the options the list does not
  // show keep their places.
  std::vector<uint16_t> base;
  if (!confirm.pending_boot_order.empty()) {
    const base::Buffer& pending = confirm.pending_boot_order;
    for (size_t i = 0; i + 1 < pending.size(); i += 2) {
      base.push_back(static_cast<uint16_t>(pending[i] | pending[i + 1] << 8));
    }
  } else {
    base = CachedBootOrder(session_.engine());
  }
  std::optional<std::vector<uint16_t>> permuted = PermuteListedEntries(base, listed_, order);
  if (!permuted) return;
  base::Result<base::Buffer> bytes = base::Buffer::Allocate(permuted->size() * 2);
  if (!bytes.ok()) return;
  for (size_t i = 0; i < permuted->size(); ++i) {
    (*bytes)[2 * i] = static_cast<uint8_t>((*permuted)[i]);
    (*bytes)[2 * i + 1] = static_cast<uint8_t>((*permuted)[i] >> 8);
  }
  confirm.pending_boot_order = std::move(*bytes);
  listed_.assign(order.begin(), order.end());
}

void StartPages::BootBbsEntry(uint32_t entry) {
  engine::Engine& engine = session_.engine();
  (void)engine::BootEntryByIndex(engine, static_cast<uint16_t>(entry));
  // Back from the boot (failed or finished): the page again.
  ShowPage(bbs_.root);
}

void RegisterStartPageBehaviours(ItemBehaviours& behaviours) {
  for (const Launcher& l : kLaunchers) behaviours.Register(l.kind, kPageText);
  behaviours.Register(start_kind::kStartRoot, kStartRootBehaviour);
  behaviours.Register(start_kind::kBootRoot, kBootRootBehaviour);
  behaviours.Register(start_kind::kBbsRoot, kBbsRootBehaviour);
  behaviours.Register(start_kind::kBootEntry, kBootEntryBehaviour);
  behaviours.Register(start_kind::kBbsEntry, kBbsEntryBehaviour);
}

}  // namespace setup
