#include "setup/frontend/flash_tool.h"

#include <array>
#include <cstring>

#include "engine/strings/hii_strings.h"
#include "engine/support/status_report.h"
#include "gui/runtime/application.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/widget.h"
#include "protocols/console_control.h"
#include "protocols/flash.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/tools/flash_driver_loader.h"
#include "setup/tools/flash_settings.h"
#include "uefi/firmware.h"
#include "uefi/hob.h"

namespace setup {
namespace {

FlashTool* running = nullptr;

// The boot mode of the hand-off record that leads the HOB list; none when there is no list.
constexpr uefi::Guid kHobListGuid = uefi::MakeGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
constexpr uint16_t kHandOffHob = 0x0001;
constexpr uint32_t kBootOnFlashUpdate = 0x12;
constexpr uint32_t kBootInRecoveryMode = 0x20;
std::optional<uint32_t> HandOffBootMode() {
  const uefi::SystemTable* st = uefi::Fw().system;
  if (st == nullptr || st->ConfigurationTable == nullptr) return std::nullopt;
  for (uint64_t i = 0; i < st->NumberOfTableEntries; ++i) {
    const uefi::ConfigurationTable& t = st->ConfigurationTable[i];
    if (t.VendorGuid != kHobListGuid || t.VendorTable == nullptr) continue;
    const auto* header = static_cast<const uefi::HobHeader*>(t.VendorTable);
    if (header->HobType != kHandOffHob || header->HobLength < sizeof(uefi::HobHeader) + 8) return std::nullopt;
    uint32_t mode = 0;
    std::memcpy(&mode, reinterpret_cast<const uint8_t*>(header) + sizeof(uefi::HobHeader) + 4, sizeof mode);
    return mode;
  }
  return std::nullopt;
}

uint64_t Handler(ItemHandler h) { return reinterpret_cast<uint64_t>(h); }

constexpr uint32_t kVariableAttributes = 3;   // non-volatile, boot-service access
constexpr uint64_t kResetDelay = 50'000'000;  // 5 s in 100 ns units
constexpr uint64_t kSettleMicroseconds = 500'000;
constexpr size_t kMostErrorText = 256;
constexpr size_t kMostConfirmText = 100;

namespace row {
inline constexpr uint32_t kRoot = 0xAB800;
inline constexpr uint32_t kBackground = 0xAB801;
inline constexpr uint32_t kTitle = 0xAB802;
inline constexpr uint32_t kRunning = 0xAB803;
inline constexpr uint32_t kRunningModel = 0xAB804;
inline constexpr uint32_t kRunningVersion = 0xAB805;
inline constexpr uint32_t kRunningDate = 0xAB806;
inline constexpr uint32_t kPath = 0xAB80A;
inline constexpr uint32_t kDriveTitle = 0xAB80B;
inline constexpr uint32_t kFolderTitle = 0xAB80C;
inline constexpr uint32_t kDriveArea = 0xAB813;
inline constexpr uint32_t kFileArea = 0xAB814;
inline constexpr uint32_t kDriveList = 0xAB815;
inline constexpr uint32_t kFileList = 0xAB816;
inline constexpr uint32_t kNewFile = 0xAB817;
inline constexpr uint32_t kNewModel = 0xAB818;
inline constexpr uint32_t kNewVersion = 0xAB819;
inline constexpr uint32_t kNewDate = 0xAB81A;
inline constexpr uint32_t kHelpTitle = 0xAB81D;
inline constexpr uint32_t kHelp = 0xAB81E;
inline constexpr uint32_t kProgressText = 0xAB821;
inline constexpr uint32_t kProgressBar = 0xAB822;
inline constexpr uint32_t kExit = 0xAB823;
inline constexpr uint32_t kInternetGroup = 0xAB80D;
inline constexpr uint32_t kInternet = 0xAB80E;
inline constexpr uint32_t kInternetRule = 0xAB80F;
}  // namespace row

constexpr auto kStyles = [] {
  namespace a = gui::attr;
  namespace c = theme::color;
  constexpr uint32_t kMessage = theme::dialog::kMessageType;
  constexpr uint32_t kHeading = theme::dialog::kTitleType;
  DialogStyles<256> s;
  s.Place(row::kRoot, 0, 0, 1024, 768);
  s.Rectangle(row::kBackground, 0, 0, 1024, 768, c::kGround);
  s.Text(row::kTitle, 40, 20, 944, 40, 24);
  s.With(row::kTitle, a::kTextColor, c::kTextStrong);
  s.Text(row::kRunning, 40, 76, 460, 26, kHeading);
  s.With(row::kRunning, a::kTextColor, c::kAccent);
  s.Text(row::kRunningModel, 40, 106, 460, 22, kMessage);
  s.Text(row::kRunningVersion, 40, 130, 460, 22, kMessage);
  s.Text(row::kRunningDate, 40, 154, 460, 22, kMessage);
  s.Text(row::kNewFile, 540, 76, 444, 26, kHeading);
  s.With(row::kNewFile, a::kTextColor, c::kAccent);
  s.Text(row::kNewModel, 540, 106, 444, 22, kMessage);
  s.Text(row::kNewVersion, 540, 130, 444, 22, kMessage);
  s.Text(row::kNewDate, 540, 154, 444, 22, kMessage);
  s.Text(row::kPath, 40, 196, 944, 24, kMessage);
  s.With(row::kPath, a::kTextColor, c::kTextStrong);
  s.Text(row::kDriveTitle, 40, 228, 240, 24, kMessage);
  s.With(row::kDriveTitle, a::kTextColor, c::kAccent);
  s.Text(row::kFolderTitle, 300, 228, 684, 24, kMessage);
  s.With(row::kFolderTitle, a::kTextColor, c::kAccent);
  s.Rectangle(row::kDriveArea, 40, 256, 240, 300, c::kPanel);
  s.Rectangle(row::kFileArea, 300, 256, 684, 300, c::kPanel);
  s.List(row::kDriveList, 0, 0, 240, 300);
  s.List(row::kFileList, 0, 0, 684, 300);
  s.Text(row::kHelpTitle, 40, 572, 944, 24, kMessage);
  s.With(row::kHelpTitle, a::kTextColor, c::kAccent);
  s.Text(row::kHelp, 40, 598, 944, 24, kMessage);
  s.With(row::kHelp, a::kTextColor, c::kTextQuiet);
  s.Text(row::kProgressText, 40, 640, 944, 24, kMessage);
  s.Place(row::kProgressBar, 40, 672, 944, 20);
  s.With(row::kProgressBar, a::kBackgroundColor, theme::dialog::kTrack);
  s.Button(row::kExit, 984 - theme::dialog::kButtonWidth, 712);
  // The update over the internet, top right across from the title, above a rule.
  s.Place(row::kInternetGroup, 744, 18, 240, 50);
  s.Button(row::kInternet, 0, 0);
  s.With(row::kInternet, a::kWidth, 240);
  s.Rectangle(row::kInternetRule, 0, 46, 240, 1, theme::dialog::kRule);
  return s;
}();

// The method page over the tool: where the new firmware comes from.
namespace method_row {
inline constexpr uint32_t kRoot = 0xAB880;
inline constexpr uint32_t kDim = 0xAB881;
inline constexpr uint32_t kEdge = 0xAB882;
inline constexpr uint32_t kFace = 0xAB883;
inline constexpr uint32_t kTitleBar = 0xAB884;
inline constexpr uint32_t kTitle = 0xAB885;
inline constexpr uint32_t kMessage = 0xAB886;
inline constexpr uint32_t kStorage = 0xAB887;
inline constexpr uint32_t kInternet = 0xAB888;
inline constexpr uint32_t kNext = 0xAB889;
}  // namespace method_row

constexpr DialogBox kMethodBox{theme::dialog::kWidth, 300};
constexpr int32_t kMethodButtonWidth = 280;

constexpr auto kMethodStyles = [] {
  namespace d = theme::dialog;
  DialogStyles<128> s;
  s.Panel(method_row::kRoot, 768, method_row::kDim, method_row::kEdge, method_row::kFace, method_row::kTitleBar,
          method_row::kTitle, kMethodBox);
  s.Text(method_row::kMessage, kMethodBox.ContentX(), kMethodBox.BodyY(), kMethodBox.ContentWidth(), 28,
         d::kMessageType);
  const int32_t x = kMethodBox.ContentX() + (kMethodBox.ContentWidth() - kMethodButtonWidth) / 2;
  s.Button(method_row::kStorage, x, kMethodBox.BodyY() + 44);
  s.With(method_row::kStorage, gui::attr::kWidth, kMethodButtonWidth);
  s.Button(method_row::kInternet, x, kMethodBox.BodyY() + 44 + d::kButtonHeight + 12);
  s.With(method_row::kInternet, gui::attr::kWidth, kMethodButtonWidth);
  s.Button(method_row::kNext, kMethodBox.ButtonX(0), kMethodBox.ButtonY());
  return s;
}();

uint32_t MethodKindOf(const PageRow& r) {
  switch (r.local_id) {
    case method_row::kRoot:
      return kind::kDialogRoot;
    case method_row::kStorage:
    case method_row::kInternet:
    case method_row::kNext:
      return kind::kTextInputButton;
    case method_row::kTitle:
    case method_row::kMessage:
      return kind::kStaticText;
    default:
      return 0;
  }
}

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kFlashPage;
    case row::kDriveList:
    case row::kFileList:
      return kind::kToolList;
    case row::kExit:
    case row::kInternet:
      return kind::kTextInputButton;
    case row::kProgressBar:
      return kind::kProgressBar;
    default:
      return r.string_id != 0 || r.widget_type == WidgetType::kTextLabel ? kind::kStaticText : 0;
  }
}

PageItemNode* FindLocal(PageItemNode* node, uint32_t local_id) {
  if (node == nullptr) return nullptr;
  if (node->local_id == local_id) return node;
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = FindLocal(c, local_id)) return found;
  }
  return nullptr;
}

// The tool's lists hand their handler the chosen row, or kListLeft when Escape left them.
class ToolListBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    if (!record.gui || record.gui->handler_or_data == 0) return;
    const auto handler =
        reinterpret_cast<ItemHandler>(record.gui->handler_or_data);  // NOLINT(performance-no-int-to-ptr)
    if (code == gui::cb::kActivated && detail != nullptr) {
      handler(reinterpret_cast<uint64_t>(&record), *static_cast<const uint32_t*>(detail));
    } else if (code == gui::cb::kClosed) {
      handler(reinterpret_cast<uint64_t>(&record), static_cast<uint64_t>(kToolListLeft));
    }
  }
};
const ToolListBehaviour kToolListBehaviour;

// The page's root hears Escape that no list took.
class FlashPageBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void*) const override {
    if (code == gui::cb::kClosed && FlashTool::Current() != nullptr) FlashTool::Current()->Exit();
  }
};
const FlashPageBehaviour kFlashPageBehaviour;

std::u16string Ascii(const char* text, size_t most = kMostErrorText) {
  std::u16string out;
  if (text == nullptr) return out;
  for (size_t i = 0; i < most && text[i] != 0; ++i) out += static_cast<char16_t>(static_cast<uint8_t>(text[i]));
  return out;
}

EFIAPI void ProgressTick() {
  if (FlashTool* tool = FlashTool::Current()) tool->OnProgressTick();
}

EFIAPI void ResetNow(uefi::Event, void*) { uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr); }

[[noreturn]] void ResetAfterFlash(DialogSession& session, uint16_t title) {
  // The timer resets the machine even when nobody closes the box.
  uefi::Event timer = nullptr;
  uefi::BootServices& bs = uefi::Boot();
  if (bs.CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplNotify, ResetNow, nullptr, &timer) == 0) {
    (void)bs.SetTimer(timer, uefi::TimerDelay::kRelative, kResetDelay);
  }
  // Nothing typed from now on reaches anyone: the keys wait for the lock's password, and the machine resets.
  if (base::Result<protocols::ConsoleControl*> console = uefi::LocateProtocol<protocols::ConsoleControl>()) {
    (void)(*console)->LockStdIn(*console, kFlashConsolePassword);
  }
  if (uefi::SimpleTextInput* keys = uefi::Fw().system->ConIn) (void)keys->Reset(keys, 1);
  engine::DebugLine(u"Flash tool: box %s\n", u"Update successfully! System will be reset!");
  uint8_t answer = 0;
  (void)session.popups.ShowMessageBoxIds(title, strings::kFlashSucceeded, message_box::kOneButton, &answer);
  uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
  for (;;) uefi::Boot().Stall(1'000'000);  // a reset that returned: nothing is left to do
}

// Byte 24 of the board's item control: the board offers updates over the internet.
constexpr uefi::Guid kBoardItemControlGuid = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
constexpr size_t kBoardItemControlSize = 29;
constexpr size_t kInternetOffered = 24;
bool InternetOffered() {
  std::array<uint8_t, kBoardItemControlSize> control{};
  uint64_t size = control.size();
  if (uefi::Runtime().GetVariable(u"SIBoardItemControl", &kBoardItemControlGuid, nullptr, &size, control.data()) != 0 ||
      size != control.size()) {
    return false;
  }
  return control[kInternetOffered] != 0;
}

// The flash update and recovery boot modes run the tool before anything else.
bool FlashBootMode() {
  const std::optional<uint32_t> mode = HandOffBootMode();
  return mode == kBootOnFlashUpdate || mode == kBootInRecoveryMode;
}

// Whether the operating system's drive encryption may be holding its disk: the stored settings turn it on (byte 13)
// while the live ones have not stood it down (byte 18). In the flash boot modes the live settings are not read.
constexpr size_t kStoredSetupBytes = 452;
constexpr size_t kEncryptionStored = 13;
constexpr size_t kEncryptionLive = 18;
bool EncryptionNoticeDue() {
  if (FlashBootMode()) return false;
  std::array<uint8_t, kStoredSetupBytes> stored{};
  uint64_t size = stored.size();
  const uefi::EfiStatus read =
      uefi::Runtime().GetVariable(kSetupVariableName, &kSetupVariableGuid, nullptr, &size, stored.data());
  if ((read != 0 && read != base::kBufferTooSmall.raw()) || size <= kEncryptionStored) return false;
  if (read != 0) {
    // A longer variable: its first bytes are all that is looked at.
    base::Result<base::Buffer> whole = base::Buffer::Allocate(size);
    if (!whole ||
        uefi::Runtime().GetVariable(kSetupVariableName, &kSetupVariableGuid, nullptr, &size, whole->data()) != 0) {
      return false;
    }
    std::memcpy(stored.data(), whole->data(), stored.size());
  }
  protocols::SetupInterfaceProtocol* setup = LocateBoardSetupInterface();
  void* live = nullptr;
  uint64_t live_size = 0;
  if (setup == nullptr || setup->GetVariableBuffer(kSetupVariableName, &kSetupVariableGuid, &live, &live_size) != 0 ||
      live == nullptr || live_size <= kEncryptionLive) {
    return false;
  }
  return static_cast<const uint8_t*>(live)[kEncryptionLive] == 0 && stored[kEncryptionStored] == 1;
}

}  // namespace

void RegisterToolListBehaviour(ItemBehaviours& behaviours) { behaviours.Register(kind::kToolList, kToolListBehaviour); }

FlashTool* FlashTool::Current() { return running; }

FlashTool::~FlashTool() {
  if (running == this) running = nullptr;
  ReleaseDialogTree(method_.root);
  method_ = {};
  ReleaseDialogTree(page_.root);
  page_ = {};
}

std::u16string FlashTool::Text(uint16_t id) {
  return session_.host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), id);
}

uint8_t FlashTool::Ask(uint16_t title, uint16_t message, uint8_t type) {
  std::u16string said = Text(message);
  for (char16_t& c : said) c = c == u'\n' ? u'/' : c;  // one line in the log
  engine::DebugLine(u"Flash tool: box %s\n", said.c_str());
  uint8_t answer = message_box::kAnswerCancel;
  (void)session_.popups.ShowMessageBoxIds(title, message, type, &answer);
  return answer;
}

uint8_t FlashTool::AskText(uint16_t title, std::u16string_view message, uint8_t type) {
  return Ask(title, box_text_.Set(session_.host, message), type);
}

void FlashTool::Build() {
  ReleaseDialogTree(page_.root);
  using gui::ValueType;
  const auto T = WidgetType::kTextLabel;
  const std::array<PageRow, 26> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kBackground, row::kBackground},
      {0, strings::kFlashTitle, ValueType::kNone, T, row::kRoot, row::kTitle, row::kTitle},
      {0, strings::kFlashRunning, ValueType::kNone, T, row::kRoot, row::kRunning, row::kRunning},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningModel, row::kRunningModel},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningVersion, row::kRunningVersion},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningDate, row::kRunningDate},
      {0, strings::kFlashNewFile, ValueType::kNone, T, row::kRoot, row::kNewFile, row::kNewFile},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kNewModel, row::kNewModel},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kNewVersion, row::kNewVersion},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kNewDate, row::kNewDate},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kPath, row::kPath},
      {0, strings::kFlashDrive, ValueType::kNone, T, row::kRoot, row::kDriveTitle, row::kDriveTitle},
      {0, strings::kFlashFolder, ValueType::kNone, T, row::kRoot, row::kFolderTitle, row::kFolderTitle},
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, row::kRoot, row::kDriveArea, row::kDriveArea},
      {Handler(&OnFlashDriveChosen), 0, ValueType::kOption, WidgetType::kListBox, row::kDriveArea, row::kDriveList,
       row::kDriveList},
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, row::kRoot, row::kFileArea, row::kFileArea},
      {Handler(&OnFlashFileChosen), 0, ValueType::kOption, WidgetType::kListBox, row::kFileArea, row::kFileList,
       row::kFileList},
      {0, strings::kFlashHelpTitle, ValueType::kNone, T, row::kRoot, row::kHelpTitle, row::kHelpTitle},
      {0, strings::kFlashHelp, ValueType::kNone, T, row::kRoot, row::kHelp, row::kHelp},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kProgressText, row::kProgressText},
      {0, 0, ValueType::kI64, WidgetType::kLevelBar, row::kRoot, row::kProgressBar, row::kProgressBar},
      {Handler(&ExitFlashTool), strings::kFlashExit, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kExit,
       row::kExit},
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, row::kRoot, row::kInternetGroup, row::kInternetGroup},
      {Handler(&OnInternetUpdateItem), strings::kInternetButton, ValueType::kNone, WidgetType::kTextButton,
       row::kInternetGroup, row::kInternet, row::kInternet},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kInternetGroup, row::kInternetRule, row::kInternetRule},
  }};
  // Without volumes there are no lists: only Exit and Escape work.
  std::array<PageRow, 26> kept{};
  size_t n = 0;
  for (const PageRow& r : rows) {
    const bool list = r.local_id == row::kDriveArea || r.local_id == row::kDriveList || r.local_id == row::kFileArea ||
                      r.local_id == row::kFileList;
    if (list && !volumes_) continue;
    const bool internet =
        r.local_id == row::kInternetGroup || r.local_id == row::kInternet || r.local_id == row::kInternetRule;
    if (internet && !InternetOffered()) continue;
    kept[n++] = r;
  }
  page_ = BuildPageFromRows(std::span(kept.data(), n), kind::kFlashPage, {KindOf, true}, kStyles.table(),
                            session_.host.Scale());
  if (page_.root == nullptr) return;
  page_.root->active = true;
  for (size_t i = 0; i < page_.count; ++i) page_.nodes[i].active = page_.nodes[i].record != nullptr;
  if (PageItemNode* bar = FindLocal(page_.root, row::kProgressBar)) bar->value_format = gui::ValueFormat::kProgress;
  for (auto [id, lines] : {std::pair{row::kDriveList, &drive_lines_}, std::pair{row::kFileList, &file_lines_}}) {
    PageItemNode* list = FindLocal(page_.root, id);
    if (list == nullptr || list->record == nullptr || !list->record->gui) continue;
    list->record->gui->page_data = reinterpret_cast<uint64_t>(lines);
    list->value_format = gui::ValueFormat::kOptionList;
  }
}

void FlashTool::ShowItems(PageItemNode* node) {
  if (node == nullptr) return;
  ShowDialogItem(*node, session_.host);
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) ShowItems(c);
}

void FlashTool::SetLabel(uint32_t local_id, StringSlot& slot, std::u16string_view text) {
  PageItemNode* node = FindLocal(page_.root, local_id);
  if (node == nullptr || node->record == nullptr || !node->record->gui) return;
  node->record->gui->string_id = slot.Set(session_.host, text);
  ShowDialogItem(*node, session_.host);
}

void FlashTool::SetProgressVisible(bool shown) {
  for (uint32_t id : {row::kProgressBar}) {
    PageItemNode* node = FindLocal(page_.root, id);
    if (node != nullptr && node->view() != nullptr) node->view()->SetVisible(shown);
  }
  for (uint32_t id : {row::kHelpTitle, row::kHelp}) {
    PageItemNode* node = FindLocal(page_.root, id);
    if (node != nullptr && node->view() != nullptr) node->view()->SetVisible(!shown);
  }
}

void FlashTool::ShowTool(bool focus_files) {
  PageItemNode* files = FindLocal(page_.root, row::kFileList);
  PageItemNode* drives = FindLocal(page_.root, row::kDriveList);
  PageItemNode* focus = focus_files ? files : drives;
  session_.host.ShowPage(page_.root, focus != nullptr ? focus->record : nullptr);
  ShowItems(page_.root);
  std::u16string path = Text(strings::kFlashPathPrefix);
  path += folder_;
  SetLabel(row::kPath, path_, path);
  SetProgressVisible(false);
}

void FlashTool::ShowRunningFirmware() {
  base::Result<protocols::FlashProtocol*> resident = uefi::LocateProtocol<protocols::FlashProtocol>();
  if (!resident || (*resident)->data == nullptr) return;
  const protocols::FlashDriverData& d = *(*resident)->data;
  SetLabel(row::kRunningModel, running_model_, Text(strings::kFlashModelPrefix) + Ascii(d.model));
  SetLabel(row::kRunningVersion, running_version_,
           Text(strings::kFlashVersionPrefix) + Ascii(d.version_major) + Ascii(d.version_minor));
  SetLabel(row::kRunningDate, running_date_, Text(strings::kFlashDatePrefix) + Ascii(d.release_date));
}

void FlashTool::ShowNewFirmware(const protocols::FlashProtocol& driver) {
  if (driver.data == nullptr) return;
  const protocols::FlashDriverData& d = *driver.data;
  SetLabel(row::kNewModel, new_model_, Text(strings::kFlashModelPrefix) + Ascii(d.model));
  SetLabel(row::kNewVersion, new_version_,
           Text(strings::kFlashVersionPrefix) + Ascii(d.version_major) + Ascii(d.version_minor));
  SetLabel(row::kNewDate, new_date_, Text(strings::kFlashDatePrefix) + Ascii(d.release_date));
}

bool FlashTool::RefreshFileList(Report report) {
  if (!volumes_) return false;
  const std::u16string_view patterns[] = {u".cap", u".CAP"};
  base::Result<std::vector<DirectoryEntry>> listing = ListDirectory(*volumes_, folder_, patterns);
  if (!listing) {
    engine::DebugLine(u"Flash tool: %s can't be listed: %r\n", folder_.c_str(), listing.status().raw());
    // The folder can't be read: the list stays as it was, and a user who chose it is told.
    if (report == Report::kFailure) {
      (void)AskText(strings::kFlashBoxTitle, Text(strings::kFlashReadFailed), message_box::kOneButton);
    }
    return false;
  }
  listing_ = listing.ReleaseValue();
  engine::DebugLine(u"Flash tool: %s lists %d entries\n", folder_.c_str(), static_cast<uint64_t>(listing_.size()));
  file_lines_.texts.clear();
  for (const DirectoryEntry& e : listing_) file_lines_.texts.push_back(ListingRow(e));
  if (file_lines_.texts.empty()) file_lines_.texts.push_back(u" ");
  ShowTool(true);
  return true;
}

base::Status FlashTool::Start() {
  if (open_) return base::kAlreadyStarted;
  running = this;
  if (SetupSession* visit = SetupSession::Current(); visit != nullptr && visit->items().context().behaviours) {
    RegisterToolListBehaviour(*visit->items().context().behaviours);
    visit->items().context().behaviours->Register(kind::kFlashPage, kFlashPageBehaviour);
  }
  base::Result<VolumeList> volumes = VolumeList::Build();
  volumes_.reset();
  if (volumes && !volumes->volumes().empty()) volumes_ = volumes.ReleaseValue();
  folder_ = u"fs0:\\";
  drive_lines_.texts.clear();
  if (volumes_) {
    for (const Volume& v : volumes_->volumes()) drive_lines_.texts.push_back(v.label);
  }
  file_lines_.texts = {u" "};
  engine::DebugLine(u"Flash tool: %d volumes\n", static_cast<uint64_t>(volumes_ ? volumes_->volumes().size() : 0));
  Build();
  if (page_.root == nullptr) return base::kOutOfResources;
  came_from_ = session_.host.ReturnPage();
  came_from_item_ = session_.host.ReturnItem();
  open_ = true;
  ShowTool(volumes_.has_value());
  ShowRunningFirmware();
  session_.host.SetReturnPage(page_.root, nullptr);
  // The first volume that can be listed, from fs0 on: a volume without a readable root (the platform's own
  // loader volume, say) is passed over without a word.
  for (size_t n = 0; volumes_ && n < volumes_->volumes().size(); ++n) {
    folder_ = VolumeName(n);
    if (RefreshFileList(Report::kQuiet)) break;
  }
  FlashCapsuleInMemory();
  if (InternetOffered() && !FlashBootMode()) ShowMethodPage();
  uint8_t cleared = 0;
  return uefi::ToStatus(uefi::Runtime().SetVariable(kEnterQvUpdateName, &kEnterQvUpdateGuid, kVariableAttributes,
                                                    sizeof cleared, &cleared));
}

void FlashTool::ShowMethodPage() {
  ReleaseDialogTree(method_.root);
  using gui::ValueType;
  const auto B = WidgetType::kTextButton;
  const std::array<PageRow, 10> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kSlidePageContainer, 0, method_row::kRoot, method_row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, method_row::kRoot, method_row::kDim, method_row::kDim},
      {0, 0, ValueType::kNone, WidgetType::kImage, method_row::kRoot, method_row::kEdge, method_row::kEdge},
      {0, 0, ValueType::kNone, WidgetType::kImage, method_row::kRoot, method_row::kFace, method_row::kFace},
      {0, 0, ValueType::kNone, WidgetType::kImage, method_row::kRoot, method_row::kTitleBar, method_row::kTitleBar},
      {0, strings::kFlashMethodTitle, ValueType::kNone, WidgetType::kTextLabel, method_row::kRoot, method_row::kTitle,
       method_row::kTitle},
      {0, strings::kFlashMethodQuestion, ValueType::kNone, WidgetType::kTextLabel, method_row::kRoot,
       method_row::kMessage, method_row::kMessage},
      {Handler(&OnFlashFromStorageItem), strings::kFlashViaStorage, ValueType::kNone, B, method_row::kRoot,
       method_row::kStorage, method_row::kStorage},
      {Handler(&OnFlashFromInternetItem), strings::kFlashViaInternet, ValueType::kNone, B, method_row::kRoot,
       method_row::kInternet, method_row::kInternet},
      {Handler(&OnFlashMethodNext), strings::kFlashMethodNext, ValueType::kNone, B, method_row::kRoot,
       method_row::kNext, method_row::kNext},
  }};
  method_ =
      BuildPageFromRows(rows, kind::kDialogRoot, {MethodKindOf, true}, kMethodStyles.table(), session_.host.Scale());
  if (method_.root == nullptr) return;
  method_.root->active = true;
  for (size_t i = 0; i < method_.count; ++i) method_.nodes[i].active = method_.nodes[i].record != nullptr;
  marked_ = Method::kNone;
  PageItemNode* storage = FindLocal(method_.root, method_row::kStorage);
  session_.host.ShowPage(method_.root, storage != nullptr ? storage->record : nullptr);
  ShowItems(method_.root);
  engine::DebugLine(u"Flash tool: method page shown\n");
}

void FlashTool::MarkMethod(Method method) {
  marked_ = method;
  // The marked button says so in front of its text.
  const std::pair<uint32_t, uint16_t> buttons[] = {{method_row::kStorage, strings::kFlashViaStorage},
                                                   {method_row::kInternet, strings::kFlashViaInternet}};
  for (const auto& [id, text] : buttons) {
    PageItemNode* node = FindLocal(method_.root, id);
    if (node == nullptr || node->record == nullptr || !node->record->gui) continue;
    const bool marked = (id == method_row::kStorage && method == Method::kStorage) ||
                        (id == method_row::kInternet && method == Method::kInternet);
    StringSlot& slot = id == method_row::kStorage ? storage_mark_ : internet_mark_;
    node->record->gui->string_id = marked ? slot.Set(session_.host, u"\u00BB " + Text(text)) : text;
    ShowDialogItem(*node, session_.host);
  }
  engine::DebugLine(u"Flash tool: method %d marked\n", static_cast<uint64_t>(method));
}

void FlashTool::OnMethodChosen(Method method) {
  if (method_.root == nullptr) return;
  if (marked_ != method) {
    MarkMethod(method);
    return;
  }
  if (method == Method::kStorage) {
    MarkMethod(Method::kNone);
    ShowTool(false);
    return;
  }
  // The update over the internet needs the platform's network stack: without it the page stays, or the machine
  // restarts with it turned on.
  if (!session_.internet.EnsureNetworkStackEnabled()) return;
  MarkMethod(Method::kNone);
  session_.internet.Open();
}

void FlashTool::RefreshInternetButton() {
  if (PageItemNode* button = FindLocal(page_.root, row::kInternet)) ShowDialogItem(*button, session_.host);
}

void FlashTool::OnMethodNext() {
  if (marked_ != Method::kNone) OnMethodChosen(marked_);
}

void FlashTool::StartWhenAsked() {
  uint8_t asked = 0;
  uint64_t size = sizeof asked;
  const bool requested =
      uefi::Runtime().GetVariable(kEnterQvUpdateName, &kEnterQvUpdateGuid, nullptr, &size, &asked) == 0 && asked == 1;
  if (!requested && !FlashBootMode()) return;
  (void)Start();
}

void FlashTool::FlashCapsuleInMemory() {
  if (HandOffBootMode() != kBootOnFlashUpdate) return;
  uint64_t address = 0;
  uint64_t length = 0;
  if (FindFlashCapsuleHob(&address, &length) && address != 0 && length != 0) {
    // The capsule stays where the earlier boot left it, from the resident driver's look at it to the flash.
    const base::Bytes capsule(reinterpret_cast<const uint8_t*>(address), length);  // NOLINT(performance-no-int-to-ptr)
    engine::DebugLine(u"Flash tool: capsule of %d bytes in memory\n", length);
    FlashCapsule(capsule, CapsuleSource::kMemory);
  }
  // Whatever failed, the machine stays up and the tool goes on.
  (void)AskText(strings::kFlashDoneTitle, Text(strings::kFlashUpdateFailed), message_box::kOneButton);
  ShowTool(volumes_.has_value());
}

void FlashTool::OnDriveChosen(int64_t n) {
  if (n == kListLeft) {
    Exit();
    return;
  }
  if (!volumes_ || n < 0 || static_cast<uint64_t>(n) >= volumes_->volumes().size()) return;
  folder_ = VolumeName(static_cast<size_t>(n));
  (void)RefreshFileList(Report::kFailure);
}

void FlashTool::OnFileChosen(int64_t n) {
  if (n == kListLeft) {
    Exit();
    return;
  }
  if (!volumes_ || n < 0 || static_cast<uint64_t>(n) >= listing_.size()) return;
  const DirectoryEntry entry = listing_[static_cast<size_t>(n)];
  if (entry.folder) {
    if (std::optional<std::u16string> next = EnterFolder(folder_, entry.name)) folder_ = *next;
    (void)RefreshFileList(Report::kFailure);
    return;
  }
  FlashFile(folder_ + entry.name);
  if (open_) ShowTool(true);
}

void FlashTool::FlashFile(const std::u16string& path) {
  if (EncryptionNoticeDue() &&
      Ask(strings::kFlashNoticeTitle, strings::kFlashEncryptionNotice, message_box::kYesNo) != message_box::kAnswerOk) {
    return;
  }
  if (Ask(strings::kFlashBoxTitle, strings::kFlashReadQuestion, message_box::kYesNo) != message_box::kAnswerOk) return;
  base::Result<VolumeFile> file = OpenVolumeFile(*volumes_, path, uefi::kFileModeRead);
  if (!file) return;  // a file that can't be opened ends the choice without a word
  base::Result<base::Buffer> capsule = ReadWholeFile(**file);
  (void)file->Close();
  if (!capsule || capsule->empty()) {
    (void)Ask(strings::kFlashBoxTitle, strings::kFlashReadFailed, message_box::kOneButton);
    return;
  }
  // The capsule stays in this buffer from the resident driver's look at it to the flash.
  FlashCapsule(capsule->span(), CapsuleSource::kFile);
}

void FlashTool::FlashDownloadedImage(base::Bytes image) {
  if (!open_) return;
  FlashCapsule(image, CapsuleSource::kDownload);
  if (open_) ShowTool(true);
}

void FlashTool::FlashCapsule(base::Bytes capsule, CapsuleSource source) {
  const bool asks = source != CapsuleSource::kMemory;
  FirmwareSectionOpeners openers;
  CapsuleRefusal refusal = CapsuleRefusal::kNotProper;
  base::Result<CapsuleFlashDriver> driver = CapsuleFlashDriver::Start(capsule, openers, &refusal);
  if (!driver) {
    if (asks) {
      (void)Ask(strings::kFlashBoxTitle,
                refusal == CapsuleRefusal::kNotUefi ? strings::kFlashNotUefi : strings::kFlashNotProper,
                message_box::kOneButton);
    }
    return;
  }
  if (!ValidateWithFlashDriver(driver->driver(), capsule)) {
    if (asks) (void)Ask(strings::kFlashBoxTitle, strings::kFlashNotProper, message_box::kOneButton);
    return;
  }
  const protocols::FlashDriverData* d = driver->driver().data;
  if (asks) {
    ShowNewFirmware(driver->driver());
    std::u16string info = Text(strings::kFlashBiosInformation);
    if (source == CapsuleSource::kDownload) info = Text(strings::kUpdateDownloaded) + u"\n" + info;
    if (d != nullptr) {
      info += u"\n  Model: " + Ascii(d->model) + u"\n  Ver. " + Ascii(d->version_major) + Ascii(d->version_minor) +
              u"\n  Date: " + Ascii(d->release_date);
    }
    if (info.size() > kMostConfirmText) info.resize(kMostConfirmText);
    if (AskText(strings::kFlashConfirmTitle, info, message_box::kYesNo) != message_box::kAnswerOk) return;
    ShowTool(true);
    RunOnePass();
  }
  if (d != nullptr && source == CapsuleSource::kFile) {
    SetLabel(row::kPath, canonical_,
             Text(strings::kFlashPathPrefix) + folder_ + Ascii(d->model) + u"-Quor-" + Ascii(d->version_major) +
                 Ascii(d->version_minor) + u".CAP");
  }
  std::u16string error;
  if (!FlashImage(driver->driver(), capsule, error).ok()) {
    SetProgressVisible(false);
    if (!asks) {
      engine::DebugLine(u"Flash tool: the capsule in memory failed: %s\n", error.c_str());
      return;
    }
    engine::DebugLine(u"Flash tool: box %s\n", error.c_str());
    (void)session_.popups.GuiMessageBox(Text(strings::kFlashFailedTitle).c_str(), error.c_str(),
                                        message_box::kOneButton, nullptr);
    RunOnePass();
    return;  // the capsule's driver goes, the resident one comes back
  }
  driver->Keep();
  ResetAfterFlash(session_, strings::kFlashDoneTitle);
}

base::Status FlashTool::FlashImage(protocols::FlashProtocol& driver, base::Bytes capsule, std::u16string& error) {
  error = Text(strings::kFlashUpdatingFailed);
  if (driver.Flash == nullptr || driver.data == nullptr) return base::kNotFound;
  SetLabel(row::kProgressText, progress_text_, Text(strings::kFlashProcessing));
  SetProgressVisible(true);
  RunOnePass();
  progress_counter_ = driver.data->progress;
  progress_start_ = progress_counter_ != nullptr ? *progress_counter_ : 0;
  if (driver.data->mode != nullptr) *driver.data->mode = protocols::kFlashMode;
  const uint32_t result = driver.Flash(capsule.data(), ProgressTick, protocols::kFlashArgument);
  progress_counter_ = nullptr;
  if (result != 0) {
    const std::u16string text = Ascii(driver.data->error_text);
    if (!text.empty()) error = text;
    return base::kUnsupported;
  }
  uefi::Boot().Stall(kSettleMicroseconds);
  return base::kSuccess;
}

void FlashTool::OnProgressTick() {
  if (progress_counter_ == nullptr) return;
  const uint32_t done = progress_start_ - *progress_counter_;
  if (done <= progress_start_) {
    if (PageItemNode* bar = FindLocal(page_.root, row::kProgressBar);
        bar != nullptr && bar->record && bar->record->gui) {
      bar->record->gui->value = done;
      ShowDialogItem(*bar, session_.host);
    }
  }
  PaintOnly();
}

void FlashTool::PaintOnly() {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  visit->gui().deferred().RunPending();
  visit->gui().display().RunRepaintStage();
  visit->gui().display().RunFlushStage();
}

void FlashTool::RunOnePass() {
  gui::Application& app = session_.host.App();
  app.set_single_round(true);
  app.RunModalLoop();
  app.set_single_round(false);
}

void FlashTool::Exit() {
  if (!open_) return;
  if (Ask(strings::kFlashBoxTitle, strings::kFlashLeaveQuestion, message_box::kYesNo) != message_box::kAnswerOk) {
    ShowTool(true);
    return;
  }
  open_ = false;
  session_.host.SetReturnPage(came_from_, came_from_item_);
  session_.host.ShowPage(came_from_, came_from_item_);
  if (HandOffBootMode() == kBootInRecoveryMode) {
    uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
  }
}

uint64_t OnFlashDriveChosen(uint64_t record, uint64_t row) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->OnDriveChosen(static_cast<int64_t>(row));
  return 0;
}

uint64_t OnFlashFileChosen(uint64_t record, uint64_t row) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->OnFileChosen(static_cast<int64_t>(row));
  return 0;
}

uint64_t OnFlashFromStorageItem(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->OnMethodChosen(FlashTool::Method::kStorage);
  return 0;
}

uint64_t OnFlashFromInternetItem(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->OnMethodChosen(FlashTool::Method::kInternet);
  return 0;
}

uint64_t OnFlashMethodNext(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->OnMethodNext();
  return 0;
}

uint64_t OnInternetUpdateItem(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current(); s != nullptr && s->flash.open()) s->internet.Open();
  return 0;
}

uint64_t ExitFlashTool(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (FlashTool* tool = FlashTool::Current()) tool->Exit();
  return 0;
}

}  // namespace setup
