#include "setup/tools/screen_capture.h"

#include <array>
#include <cstring>

#include "engine/strings/hii_strings.h"
#include "engine/support/status_report.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/flash_tool.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/tools/screen_capture_file.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

ScreenCapture* running = nullptr;

uint64_t Handler(ItemHandler h) { return reinterpret_cast<uint64_t>(h); }

namespace row {
inline constexpr uint32_t kRoot = 0xAC000;
inline constexpr uint32_t kDim = 0xAC001;
inline constexpr uint32_t kEdge = 0xAC002;
inline constexpr uint32_t kFace = 0xAC003;
inline constexpr uint32_t kTitleBar = 0xAC004;
inline constexpr uint32_t kTitle = 0xAC005;
inline constexpr uint32_t kList = 0xAC006;
inline constexpr uint32_t kCancel = 0xAC007;
}  // namespace row

constexpr DialogBox kBox{theme::dialog::kWideWidth, 330};

constexpr auto kStyles = [] {
  DialogStyles<128> s;
  s.Place(row::kRoot, 0, 0, 1024, 768);
  s.Dim(row::kDim);
  s.Frame(row::kEdge, row::kFace, kBox);
  s.TitleBar(row::kTitleBar, kBox);
  s.Title(row::kTitle, kBox);
  s.List(row::kList, kBox.ContentX(), kBox.BodyY(), kBox.ContentWidth(), kBox.BodyHeight());
  s.Button(row::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kDialogRoot;
    case row::kList:
      return kind::kToolList;
    case row::kTitle:
    case row::kCancel:
      return kind::kStaticText;
    default:
      return 0;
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

void ShowItems(PageItemNode* node, DialogHost& host) {
  if (node == nullptr) return;
  ShowDialogItem(*node, host);
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) ShowItems(c, host);
}

std::u16string Text(DialogHost& host, uint16_t id) {
  return host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), id);
}

}  // namespace

ScreenCapture* ScreenCapture::Current() { return running; }

ScreenCapture::~ScreenCapture() {
  if (running == this) running = nullptr;
  ReleaseDialogTree(dialog_.root);
  dialog_ = {};
}

void ScreenCapture::Report(uint16_t title, std::u16string_view text) {
  engine::DebugLine(u"Screen capture: box %s\n", std::u16string(text).c_str());
  uint8_t answer = 0;
  (void)session_.popups.ShowMessageBoxIds(title, box_text_.Set(session_.host, text), message_box::kOneButton, &answer);
}

void ScreenCapture::BackToPage() {
  session_.host.SetReturnPage(came_from_, came_from_item_);
  session_.host.ShowPage(came_from_, came_from_item_);
}

void ScreenCapture::OnKey() {
  DialogHost& host = session_.host;
  if (busy_ || (dialog_.root != nullptr && host.CurrentPage() == dialog_.root)) return;
  running = this;
  came_from_ = host.CurrentPage();
  came_from_item_ = host.ReturnItem();
  PageItemNode* return_page = host.ReturnPage();
  // The screen as it is now, before the dialog or a box is drawn over it.
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  const gui::Bitmap& screen = visit->gui().display().screen_bitmap();
  volumes_.reset();
  base::Result<VolumeList> volumes = VolumeList::Build();
  if (!volumes || volumes->usb_count() == 0) {
    busy_ = true;
    Report(strings::kCaptureFailed, Text(host, strings::kCaptureNoDrive));
    busy_ = false;
    session_.host.SetReturnPage(return_page, came_from_item_);
    session_.host.ShowPage(came_from_, came_from_item_);
    return;
  }
  volumes_ = volumes.ReleaseValue();
  width_ = static_cast<uint32_t>(screen.width());
  height_ = static_cast<uint32_t>(screen.height());
  copy_ = base::Buffer();
  base::Result<base::Buffer> copy = base::Buffer::Allocate(size_t{width_} * height_ * sizeof(gui::Pixel));
  if (copy) {
    copy_ = copy.ReleaseValue();
    for (uint32_t y = 0; y < height_; ++y) {
      std::memcpy(copy_.data() + size_t{y} * width_ * sizeof(gui::Pixel), screen.row(static_cast<int32_t>(y)),
                  size_t{width_} * sizeof(gui::Pixel));
    }
  }
  drive_lines_.texts.clear();
  for (size_t i = 0; i < volumes_->usb_count(); ++i) drive_lines_.texts.push_back(volumes_->usb_label(i));
  engine::DebugLine(u"Screen capture: %d USB drives\n", static_cast<uint64_t>(volumes_->usb_count()));

  if (SetupSession* v = SetupSession::Current(); v != nullptr && v->items().context().behaviours) {
    RegisterToolListBehaviour(*v->items().context().behaviours);
  }
  ReleaseDialogTree(dialog_.root);
  using gui::ValueType;
  const std::array<PageRow, 8> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kSlidePageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kDim, row::kDim},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kEdge, row::kEdge},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kFace, row::kFace},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kTitleBar, row::kTitleBar},
      {0, strings::kCaptureChooseDrive, ValueType::kNone, WidgetType::kTextLabel, row::kRoot, row::kTitle, row::kTitle},
      {Handler(&OnScreenshotDriveChosen), 0, ValueType::kOption, WidgetType::kListBox, row::kRoot, row::kList,
       row::kList},
      {Handler(&CloseScreenshotDialog), 57, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kCancel,
       row::kCancel},
  }};
  dialog_ = BuildPageFromRows(rows, kind::kDialogRoot, {KindOf, true}, kStyles.table(), host.Scale());
  if (dialog_.root == nullptr) return;
  dialog_.root->active = true;
  PageItemNode* list = FindLocal(dialog_.root, row::kList);
  if (list != nullptr && list->record != nullptr && list->record->gui) {
    list->active = true;
    list->record->gui->page_data = reinterpret_cast<uint64_t>(&drive_lines_);
    list->value_format = gui::ValueFormat::kOptionList;
  }
  if (PageItemNode* cancel = FindLocal(dialog_.root, row::kCancel)) cancel->active = true;
  // Escape and Cancel come back to the page F12 was pressed on.
  host.SetReturnPage(came_from_, came_from_item_);
  host.ShowPage(dialog_.root, list != nullptr ? list->record : nullptr);
  ShowItems(dialog_.root, host);
}

void ScreenCapture::OnDriveChosen(int64_t n) {
  DialogHost& host = session_.host;
  if (n == kToolListLeft) {
    Close();
    return;
  }
  if (!volumes_ || n < 0 || static_cast<uint64_t>(n) >= volumes_->usb_count()) return;
  uefi::Time now{};
  (void)uefi::Runtime().GetTime(&now, nullptr);
  const Volume& volume = volumes_->volumes()[volumes_->usb_volume(static_cast<size_t>(n))];
  const std::u16string path = CaptureFileName(volume.name, now);
  BackToPage();
  base::Result<VolumeFile> file = CreateVolumeFile(*volumes_, path);
  if (!file) {
    Report(strings::kCaptureFailed, Text(host, strings::kCaptureNtfs));
  } else {
    base::Result<void> written =
        copy_.empty() ? base::Result<void>(base::kOutOfResources) : WriteBmpFile(**file, copy_.span(), width_, height_);
    const base::Status closed = file->Close();
    if (!written || !closed.ok()) {
      Report(strings::kCaptureFailed, Text(host, strings::kCaptureNoRoom));
    } else {
      Report(strings::kCaptureSaved, Text(host, strings::kCaptureSavedIn) + u" " + path);
    }
  }
  volumes_.reset();
  copy_ = base::Buffer();
  BackToPage();
}

void ScreenCapture::Close() {
  volumes_.reset();
  copy_ = base::Buffer();
  BackToPage();
}

uint64_t OnScreenshotDriveChosen(uint64_t record, uint64_t row) {
  if (record == ~uint64_t{0}) return 0;
  if (ScreenCapture* tool = ScreenCapture::Current()) tool->OnDriveChosen(static_cast<int64_t>(row));
  return 0;
}

uint64_t CloseScreenshotDialog(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (ScreenCapture* tool = ScreenCapture::Current()) tool->Close();
  return 0;
}

}  // namespace setup
