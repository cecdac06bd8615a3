#include "setup/frontend/profile_page.h"

#include <array>
#include <cstring>

#include "engine/strings/hii_strings.h"
#include "engine/support/status_report.h"
#include "gui/runtime/application.h"
#include "protocols/flash.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/flash_tool.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/settings_listing.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace setup {
namespace {

ProfilePage* open_page = nullptr;

uint64_t Handler(ItemHandler h) { return reinterpret_cast<uint64_t>(h); }

constexpr std::u16string_view kProfileExtension = u".CMO";
constexpr std::u16string_view kSettingsSuffix = u"_setting.txt";
constexpr uint16_t kEscapeScan = 0x17;
constexpr uint16_t kF2Scan = 0x0C;
constexpr uint16_t kF12Scan = 0x16;

namespace row {
inline constexpr uint32_t kRoot = 0xAB900;
inline constexpr uint32_t kBackground = 0xAB901;
inline constexpr uint32_t kTitle = 0xAB902;
inline constexpr uint32_t kDescription = 0xAB903;
inline constexpr uint32_t kRunning = 0xAB904;
inline constexpr uint32_t kRunningModel = 0xAB905;
inline constexpr uint32_t kRunningVersion = 0xAB906;
inline constexpr uint32_t kRunningDate = 0xAB907;
inline constexpr uint32_t kPath = 0xAB90A;
inline constexpr uint32_t kDriveTitle = 0xAB90B;
inline constexpr uint32_t kFolderTitle = 0xAB90C;
inline constexpr uint32_t kDriveArea = 0xAB913;
inline constexpr uint32_t kFileArea = 0xAB914;
inline constexpr uint32_t kDriveList = 0xAB915;
inline constexpr uint32_t kFileList = 0xAB916;
inline constexpr uint32_t kHelpTitle = 0xAB91D;
inline constexpr uint32_t kHelp = 0xAB91E;
inline constexpr uint32_t kExit = 0xAB923;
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
  s.Text(row::kDescription, 40, 62, 944, 24, kMessage);
  s.With(row::kDescription, a::kTextColor, c::kTextQuiet);
  s.Text(row::kRunning, 40, 98, 944, 26, kHeading);
  s.With(row::kRunning, a::kTextColor, c::kAccent);
  s.Text(row::kRunningModel, 40, 128, 300, 22, kMessage);
  s.Text(row::kRunningVersion, 340, 128, 300, 22, kMessage);
  s.Text(row::kRunningDate, 640, 128, 344, 22, kMessage);
  s.Text(row::kPath, 40, 170, 944, 24, kMessage);
  s.With(row::kPath, a::kTextColor, c::kTextStrong);
  s.Text(row::kDriveTitle, 40, 204, 240, 24, kMessage);
  s.With(row::kDriveTitle, a::kTextColor, c::kAccent);
  s.Text(row::kFolderTitle, 300, 204, 684, 24, kMessage);
  s.With(row::kFolderTitle, a::kTextColor, c::kAccent);
  s.Rectangle(row::kDriveArea, 40, 232, 240, 320, c::kPanel);
  s.Rectangle(row::kFileArea, 300, 232, 684, 320, c::kPanel);
  s.List(row::kDriveList, 0, 0, 240, 320);
  s.List(row::kFileList, 0, 0, 684, 320);
  s.Text(row::kHelpTitle, 40, 570, 944, 24, kMessage);
  s.With(row::kHelpTitle, a::kTextColor, c::kAccent);
  s.Text(row::kHelp, 40, 596, 944, 96, kMessage);
  s.With(row::kHelp, a::kTextColor, c::kTextQuiet);
  s.Button(row::kExit, 984 - theme::dialog::kButtonWidth, 712);
  return s;
}();

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kProfilePage;
    case row::kDriveList:
    case row::kFileList:
      return kind::kToolList;
    case row::kExit:
      return kind::kTextInputButton;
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

std::u16string Ascii(const char* text) {
  constexpr size_t kMost = 64;
  std::u16string out;
  if (text == nullptr) return out;
  for (size_t i = 0; i < kMost && text[i] != 0; ++i) out += static_cast<char16_t>(static_cast<uint8_t>(text[i]));
  return out;
}

// "%s" of a text with one argument.
std::u16string Fill(std::u16string_view format, std::u16string_view argument) {
  std::u16string out(format);
  if (const size_t at = out.find(u"%s"); at != std::u16string::npos) out.replace(at, 2, argument);
  return out;
}

// A failure to create the file: the drive's format or its write protection, not the bytes.
bool CannotCreate(base::Status s) {
  return s == base::kWriteProtected || s == base::kAccessDenied || s == base::kUnsupported || s == base::kNotFound ||
         s == base::kMediaChanged || s == base::kNoMedia;
}

}  // namespace

bool IsProfileName(std::u16string_view name) {
  if (name.empty() || name.size() > kMostProfileName) return false;
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

ProfilePage* ProfilePage::Current() { return open_page; }

ProfilePage::~ProfilePage() {
  if (open_page == this) open_page = nullptr;
  ReleaseDialogTree(page_.root);
  page_ = {};
}

std::u16string ProfilePage::Text(uint16_t id) {
  return session_.host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), id);
}

uint8_t ProfilePage::Say(uint16_t title, std::u16string_view message, uint8_t type) {
  std::u16string said(message);
  for (char16_t& c : said) c = c == u'\n' ? u'/' : c;  // one line in the log
  engine::DebugLine(u"Profiles: box %s\n", said.c_str());
  uint8_t answer = message_box::kAnswerCancel;
  const std::u16string title_text = Text(title);
  const std::u16string text(message);
  (void)session_.popups.GuiMessageBox(title_text.c_str(), text.c_str(), type, &answer);
  return answer;
}

void ProfilePage::Build() {
  ReleaseDialogTree(page_.root);
  using gui::ValueType;
  const auto T = WidgetType::kTextLabel;
  const std::array<PageRow, 18> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kBackground, row::kBackground},
      {0, strings::kProfileTitle, ValueType::kNone, T, row::kRoot, row::kTitle, row::kTitle},
      {0, strings::kProfileDescription, ValueType::kNone, T, row::kRoot, row::kDescription, row::kDescription},
      {0, strings::kProfileRunning, ValueType::kNone, T, row::kRoot, row::kRunning, row::kRunning},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningModel, row::kRunningModel},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningVersion, row::kRunningVersion},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kRunningDate, row::kRunningDate},
      {0, 0, ValueType::kNone, T, row::kRoot, row::kPath, row::kPath},
      {0, strings::kProfileDrive, ValueType::kNone, T, row::kRoot, row::kDriveTitle, row::kDriveTitle},
      {0, strings::kProfileFolder, ValueType::kNone, T, row::kRoot, row::kFolderTitle, row::kFolderTitle},
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, row::kRoot, row::kDriveArea, row::kDriveArea},
      {Handler(&OnProfileDriveChosen), 0, ValueType::kOption, WidgetType::kListBox, row::kDriveArea, row::kDriveList,
       row::kDriveList},
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, row::kRoot, row::kFileArea, row::kFileArea},
      {Handler(&OnProfileFileChosen), 0, ValueType::kOption, WidgetType::kListBox, row::kFileArea, row::kFileList,
       row::kFileList},
      {0, strings::kProfileHelpTitle, ValueType::kNone, T, row::kRoot, row::kHelpTitle, row::kHelpTitle},
      {0, strings::kProfileHelp, ValueType::kNone, T, row::kRoot, row::kHelp, row::kHelp},
      {Handler(&CloseUserProfile), strings::kProfileExit, ValueType::kNone, WidgetType::kTextButton, row::kRoot,
       row::kExit, row::kExit},
  }};
  page_ = BuildPageFromRows(rows, kind::kProfilePage, {KindOf, true}, kStyles.table(), session_.host.Scale());
  if (page_.root == nullptr) return;
  page_.root->active = true;
  for (size_t i = 0; i < page_.count; ++i) page_.nodes[i].active = page_.nodes[i].record != nullptr;
  for (auto [id, lines] : {std::pair{row::kDriveList, &drive_lines_}, std::pair{row::kFileList, &file_lines_}}) {
    PageItemNode* list = FindLocal(page_.root, id);
    if (list == nullptr || list->record == nullptr || !list->record->gui) continue;
    list->record->gui->page_data = reinterpret_cast<uint64_t>(lines);
    list->value_format = gui::ValueFormat::kOptionList;
  }
}

void ProfilePage::ShowItems(PageItemNode* node) {
  if (node == nullptr) return;
  ShowDialogItem(*node, session_.host);
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) ShowItems(c);
}

void ProfilePage::SetLabel(uint32_t local_id, StringSlot& slot, std::u16string_view text) {
  PageItemNode* node = FindLocal(page_.root, local_id);
  if (node == nullptr || node->record == nullptr || !node->record->gui) return;
  node->record->gui->string_id = slot.Set(session_.host, text);
  ShowDialogItem(*node, session_.host);
}

void ProfilePage::ShowPage(bool focus_files) {
  PageItemNode* focus = FindLocal(page_.root, focus_files ? row::kFileList : row::kDriveList);
  session_.host.ShowPage(page_.root, focus != nullptr ? focus->record : nullptr);
  ShowItems(page_.root);
  SetLabel(row::kPath, path_, Text(strings::kProfilePathPrefix) + folder_);
}

void ProfilePage::ShowRunningFirmware() {
  base::Result<protocols::FlashProtocol*> resident = uefi::LocateProtocol<protocols::FlashProtocol>();
  if (!resident || (*resident)->data == nullptr) return;
  const protocols::FlashDriverData& d = *(*resident)->data;
  SetLabel(row::kRunningModel, running_model_, Text(strings::kProfileModelPrefix) + Ascii(d.model));
  SetLabel(row::kRunningVersion, running_version_,
           Text(strings::kProfileVersionPrefix) + Ascii(d.version_major) + Ascii(d.version_minor));
  SetLabel(row::kRunningDate, running_date_, Text(strings::kProfileDatePrefix) + Ascii(d.release_date));
}

bool ProfilePage::ListFolder(Report report) {
  if (!volumes_) return false;
  const std::u16string_view patterns[] = {u".cmo", kProfileExtension};
  base::Result<std::vector<DirectoryEntry>> listing = ListDirectory(*volumes_, folder_, patterns);
  if (!listing) {
    engine::DebugLine(u"Profiles: %s can't be listed: %r\n", folder_.c_str(), listing.status().raw());
    if (report == Report::kFailure)
      (void)Say(strings::kProfileTitle, Text(strings::kProfileListFailed), message_box::kOneButton);
    return false;
  }
  listing_ = listing.ReleaseValue();
  engine::DebugLine(u"Profiles: %s lists %d entries\n", folder_.c_str(), static_cast<uint64_t>(listing_.size()));
  file_lines_.texts.clear();
  for (const DirectoryEntry& e : listing_) {
    engine::DebugLine(u"Profiles: row %d: %s\n", static_cast<uint64_t>(file_lines_.texts.size()), e.name.c_str());
    file_lines_.texts.push_back(ListingRow(e));
  }
  if (file_lines_.texts.empty()) file_lines_.texts.push_back(u" ");
  ShowPage(true);
  return true;
}

base::Status ProfilePage::Launch(protocols::ProfileSerializer serializer) {
  if (open_) return base::kAlreadyStarted;
  if (serializer == nullptr) return base::kInvalidParameter;
  base::Result<VolumeList> volumes = VolumeList::Build();
  volumes_.reset();
  if (!volumes || volumes->usb_count() == 0) {
    engine::DebugLine(u"Profiles: no USB drive\n");
    (void)Say(strings::kProfileNoDriveTitle, Text(strings::kProfileNoDrive), message_box::kOneButton);
    return base::kLoadError;
  }
  volumes_ = volumes.ReleaseValue();
  if (SetupSession* visit = SetupSession::Current(); visit != nullptr && visit->items().context().behaviours) {
    RegisterToolListBehaviour(*visit->items().context().behaviours);
  }
  serializer_ = serializer;
  drive_lines_.texts.clear();
  for (size_t n = 0; n < volumes_->usb_count(); ++n) drive_lines_.texts.push_back(volumes_->usb_label(n));
  file_lines_.texts = {u" "};
  folder_ = VolumeName(volumes_->usb_volume(0));
  Build();
  if (page_.root == nullptr) return base::kOutOfResources;
  came_from_ = session_.host.ReturnPage();
  came_from_item_ = session_.host.ReturnItem();
  open_ = true;
  open_page = this;
  session_.host.SetReturnPage(page_.root, nullptr);
  ShowPage(false);
  ShowRunningFirmware();
  engine::DebugLine(u"Profiles: open on %d USB drives\n", static_cast<uint64_t>(volumes_->usb_count()));
  (void)ListFolder(Report::kFailure);
  // The page's own loop: it ends when the user leaves (Close).
  session_.host.App().RunModalLoop();
  open_ = false;
  open_page = nullptr;
  serializer_ = nullptr;
  volumes_.reset();
  session_.host.SetReturnPage(came_from_, came_from_item_);
  // A profile loaded changes values that the pages below show.
  if (came_from_ != nullptr) {
    session_.host.RefreshItemTreeValues(*came_from_);
    session_.host.RefreshFormRows(*came_from_);
  }
  session_.host.ShowPage(came_from_, came_from_item_);
  ReleaseDialogTree(page_.root);
  page_ = {};
  engine::DebugLine(u"Profiles: closed\n");
  return base::kSuccess;
}

bool ProfilePage::TakeKey(const gui::KeyRecord& key) {
  if (!open_ || key.scan_code == kF12Scan) return false;
  const bool ctrl = (key.shift_state & (uefi::kRightControlPressed | uefi::kLeftControlPressed)) != 0;
  if (key.scan_code == kEscapeScan) {
    Close();
  } else if (key.scan_code == kF2Scan && key.unicode_char == 0) {
    if (ctrl) {
      SaveSettingsText();
    } else {
      SaveProfile();
    }
    if (open_) (void)ListFolder(Report::kQuiet);
  }
  return true;
}

void ProfilePage::OnDriveChosen(int64_t n) {
  if (n == kToolListLeft) {
    Close();
    return;
  }
  if (!volumes_ || n < 0 || static_cast<uint64_t>(n) >= volumes_->usb_count()) return;
  folder_ = VolumeName(volumes_->usb_volume(static_cast<size_t>(n)));
  (void)ListFolder(Report::kFailure);
}

void ProfilePage::OnFileChosen(int64_t n) {
  if (n == kToolListLeft) {
    Close();
    return;
  }
  if (!volumes_ || n < 0 || static_cast<uint64_t>(n) >= listing_.size()) return;
  const DirectoryEntry entry = listing_[static_cast<size_t>(n)];
  if (entry.folder) {
    if (std::optional<std::u16string> next = EnterFolder(folder_, entry.name)) folder_ = *next;
    (void)ListFolder(Report::kFailure);
    return;
  }
  LoadProfile(folder_ + entry.name);
  if (open_) ShowPage(true);
}

void ProfilePage::LoadProfile(const std::u16string& path) {
  if (Say(strings::kProfileTitle, Text(strings::kProfileLoadQuestion), message_box::kYesNo) != message_box::kAnswerOk) {
    return;
  }
  engine::DebugLine(u"Profiles: loading %s\n", path.c_str());
  base::Result<VolumeFile> file = OpenVolumeFile(*volumes_, path, uefi::kFileModeRead);
  if (!file) return;  // a file that can't be opened ends the choice without a word
  base::Result<base::Buffer> image = ReadWholeFile(**file);
  (void)file->Close();
  if (!image || image->empty()) {
    (void)Say(strings::kProfileTitle, Text(strings::kProfileReadFailed), message_box::kOneButton);
    return;
  }
  uint64_t size = image->size();
  void* bytes = image->data();
  const int64_t result = serializer_(protocols::profile::kLoadProfile, &size, &bytes);
  uint16_t message = strings::kProfileUnknownError;
  switch (result) {
    case protocols::profile::kLoaded:
      message = strings::kProfileLoaded;
      break;
    case protocols::profile::kDamaged:
      message = strings::kProfileDamaged;
      break;
    case protocols::profile::kOtherPlatform:
      message = strings::kProfileOtherPlatform;
      break;
    case protocols::profile::kOtherCpuFamily:
      message = strings::kProfileOtherCpu;
      break;
    case protocols::profile::kOtherControlVersion:
      message = strings::kProfileOtherControl;
      break;
    default:
      break;
  }
  (void)Say(strings::kProfileTitle, Text(message), message_box::kOneButton);
}

std::optional<std::u16string> ProfilePage::AskName(uint16_t prompt) {
  std::array<char16_t, kMostProfileName + 1> typed{};
  engine::DebugLine(u"Profiles: asking for a name\n");
  session_.popups.RunTextInputDialog(reinterpret_cast<uint64_t>(engine::kEngineStrings), strings::kProfileTitle, prompt,
                                     typed.data(), kMostProfileName);
  ShowPage(true);
  const std::u16string name(typed.data());
  if (name.empty()) return std::nullopt;
  if (!IsProfileName(name)) {
    (void)Say(strings::kProfileTitle, Text(strings::kProfileBadName), message_box::kOneButton);
    return std::nullopt;
  }
  return name;
}

base::Result<void> ProfilePage::WriteFile(const std::u16string& path, base::Bytes bytes) {
  base::Result<void> written = ReplaceVolumeFile(*volumes_, path, bytes);
  engine::DebugLine(u"Profiles: %s of %d bytes written: %r\n", path.c_str(), static_cast<uint64_t>(bytes.size()),
                    written.ok() ? uint64_t{0} : written.status().raw());
  return written;
}

void ProfilePage::ReportWrite(const std::u16string& path, base::Status written) {
  if (written.ok()) {
    (void)Say(strings::kProfileSavedTitle, Fill(Text(strings::kProfileSavedAs), path), message_box::kOneButton);
  } else if (CannotCreate(written)) {
    (void)Say(strings::kProfileTitle, Text(strings::kProfileNtfs), message_box::kOneButton);
  } else {
    (void)Say(strings::kProfileTitle, Text(strings::kProfileSaveFailed), message_box::kOneButton);
  }
}

void ProfilePage::SaveProfile() {
  std::optional<std::u16string> name = AskName(strings::kProfileSavePrompt);
  if (!name) return;
  const std::u16string path = folder_ + *name + std::u16string(kProfileExtension);
  uint64_t size = 0;
  void* image = nullptr;
  (void)serializer_(protocols::profile::kSaveProfile, &size, &image);
  if (image == nullptr || size == 0) {
    (void)Say(strings::kProfileTitle, Text(strings::kProfileSaveFailed), message_box::kOneButton);
    return;
  }
  const base::Result<void> written = WriteFile(path, base::Bytes(static_cast<const uint8_t*>(image), size));
  ReportWrite(path, written.ok() ? base::kSuccess : written.status());
}

void ProfilePage::SaveSettingsText() {
  std::optional<std::u16string> name = AskName(strings::kProfileListingPrompt);
  if (!name) return;
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  const std::vector<std::u16string> lines = ListSettings(visit->engine());
  engine::DebugLine(u"Profiles: %d settings listed\n", static_cast<uint64_t>(lines.size()));
  if (lines.empty()) return;
  uefi::Time now{};
  (void)uefi::Runtime().GetTime(&now, nullptr);
  const std::u16string text = SettingsText(now, lines);
  const std::u16string path = folder_ + *name + std::u16string(kSettingsSuffix);
  // UTF-16LE: the characters as they lie in memory.
  const base::Result<void> written =
      WriteFile(path, base::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size() * sizeof(char16_t)));
  ReportWrite(path, written.ok() ? base::kSuccess : written.status());
}

void ProfilePage::Close() {
  if (!open_) return;
  if (Say(strings::kProfileLeaveQuestion, u"", message_box::kYesNo) != message_box::kAnswerOk) {
    ShowPage(true);
    return;
  }
  session_.host.App().QuitModal();
}

uint64_t OnProfileDriveChosen(uint64_t record, uint64_t row) {
  if (record == ~uint64_t{0}) return 0;
  if (ProfilePage* page = ProfilePage::Current()) page->OnDriveChosen(static_cast<int64_t>(row));
  return 0;
}

uint64_t OnProfileFileChosen(uint64_t record, uint64_t row) {
  if (record == ~uint64_t{0}) return 0;
  if (ProfilePage* page = ProfilePage::Current()) page->OnFileChosen(static_cast<int64_t>(row));
  return 0;
}

uint64_t CloseUserProfile(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (ProfilePage* page = ProfilePage::Current()) page->Close();
  return 0;
}

}  // namespace setup
