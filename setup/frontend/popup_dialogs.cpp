#include "setup/frontend/popup_dialogs.h"

#include <algorithm>
#include <array>

#include "engine/popups/post_menu.h"
#include "engine/strings/hii_strings.h"
#include "gui/runtime/application.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/dialog_look.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

const uint64_t kEnginePackage = reinterpret_cast<uint64_t>(engine::kEngineStrings);

// The selection pop-up.
namespace popup_row {
inline constexpr uint32_t kRoot = 17;
inline constexpr uint32_t kDim = 18;
inline constexpr uint32_t kEdge = 16;
inline constexpr uint32_t kFace = 19;
inline constexpr uint32_t kTitleBar = 29;
inline constexpr uint32_t kTitle = 20;
inline constexpr uint32_t kList = 21;
inline constexpr uint32_t kOk = 22;
inline constexpr uint32_t kCancel = 23;
inline constexpr uint32_t kColumn = 24;
inline constexpr uint32_t kListArea = 25;
inline constexpr uint32_t kRule = 26;
inline constexpr uint32_t kMessage = 27;
inline constexpr uint32_t kButtons = 28;
inline constexpr uint16_t kDefaultTitle = 120;  // "Select a File System"
inline constexpr uint16_t kDefaultMessage = 75;
}  // namespace popup_row

// The panel holds one column: the title on the title bar, the message, a rule, and the list with the buttons under
// it.
constexpr DialogBox kPopupBox{.width = theme::dialog::kWidth, .height = 440};
constexpr int32_t kPopupSpacing = 20;
constexpr int32_t kPopupListArea = kPopupBox.height - theme::dialog::kTitleHeight - 3 * kPopupSpacing - 24 - 10;
constexpr int32_t kPopupButtonsY = kPopupListArea - theme::dialog::kPadding - theme::dialog::kButtonHeight + 4;
constexpr int32_t kPopupListHeight = kPopupButtonsY - 16;

constexpr auto kPopupStyles = [] {
  namespace a = gui::attr;
  namespace d = theme::dialog;
  const int32_t w = kPopupBox.ContentWidth();
  DialogStyles<192> s;
  s.Panel(popup_row::kRoot, 786, popup_row::kDim, popup_row::kEdge, popup_row::kFace, popup_row::kTitleBar, 0,
          kPopupBox);
  s.Place(popup_row::kColumn, kPopupBox.X(), kPopupBox.Y(), kPopupBox.width, kPopupBox.height);
  s.With(popup_row::kColumn, a::kLayoutFirst + 2, d::kPadding);  // left margin
  s.With(popup_row::kColumn, a::kLayoutFirst + 3, 7);            // top margin: the title centred on its bar
  s.With(popup_row::kColumn, a::kLayoutFirst + 5, kPopupSpacing);
  s.TitleText(popup_row::kTitle, w);
  s.Text(popup_row::kMessage, -1, -1, w, 24, d::kMessageType);
  s.Place(popup_row::kRule, -1, -1, w, 10);
  s.With(popup_row::kRule, a::kTextColor, d::kRule);
  s.Place(popup_row::kListArea, 0, 0, w, kPopupListArea);
  s.List(popup_row::kList, 0, 0, w, kPopupListHeight);
  s.Place(popup_row::kButtons, 0, kPopupButtonsY, w, d::kButtonHeight);
  s.Button(popup_row::kOk, w - 2 * d::kButtonWidth - d::kButtonGap, 0);
  s.Button(popup_row::kCancel, w - d::kButtonWidth, 0);
  return s;
}();

constexpr RowKind kPopupKinds[] = {
    {popup_row::kRoot, kind::kPopupRoot},   {popup_row::kList, kind::kSelectionList},
    {popup_row::kTitle, kind::kStaticText}, {popup_row::kMessage, kind::kStaticText},
    {popup_row::kOk, kind::kStaticText},    {popup_row::kCancel, kind::kStaticText},
};

// The progress box.
namespace progress_row {
inline constexpr uint32_t kRoot = 69;
inline constexpr uint32_t kDim = 70;
inline constexpr uint32_t kEdge = 68;
inline constexpr uint32_t kFace = 71;
inline constexpr uint32_t kTitleBar = 67;
inline constexpr uint32_t kTitle = 72;
inline constexpr uint32_t kMessage = 73;
inline constexpr uint32_t kPercentage = 74;
inline constexpr uint32_t kBar = 75;
inline constexpr uint16_t kTitleString = 118;
inline constexpr uint16_t kMessageString = 119;
}  // namespace progress_row

constexpr DialogBox kProgressBox{.width = theme::dialog::kWidth, .height = 250};

constexpr auto kProgressStyles = [] {
  namespace d = theme::dialog;
  const DialogBox& b = kProgressBox;
  DialogStyles<96> s;
  s.Panel(progress_row::kRoot, 768, progress_row::kDim, progress_row::kEdge, progress_row::kFace,
          progress_row::kTitleBar, progress_row::kTitle, b);
  s.Text(progress_row::kMessage, b.ContentX(), b.BodyY(), b.ContentWidth(), 84, d::kMessageType);
  s.With(progress_row::kMessage, gui::attr::kVAlign, 0);
  s.Text(progress_row::kPercentage, b.ContentX(), b.Bottom() - d::kPadding - 46, b.ContentWidth(), 24, d::kMessageType);
  s.With(progress_row::kPercentage, gui::attr::kTextColor, theme::color::kTextQuiet);
  s.Place(progress_row::kBar, b.ContentX(), b.Bottom() - d::kPadding - 14, b.ContentWidth(), 14);
  s.With(progress_row::kBar, gui::attr::kBackgroundColor, d::kTrack);
  s.With(progress_row::kBar, gui::attr::kLevelColor, theme::color::kAccent);
  return s;
}();

constexpr RowKind kProgressKinds[] = {
    {progress_row::kRoot, kind::kProgressRoot},     {progress_row::kBar, kind::kProgressBar},
    {progress_row::kTitle, kind::kStaticText},      {progress_row::kMessage, kind::kStaticText},
    {progress_row::kPercentage, kind::kStaticText},
};

// The text question.
namespace input_row {
inline constexpr uint32_t kRoot = 0x9000;
inline constexpr uint32_t kDim = 0x9001;
inline constexpr uint32_t kEdge = 0x9003;
inline constexpr uint32_t kFace = 0x9002;
inline constexpr uint32_t kTitleBar = 0x9009;
inline constexpr uint32_t kTitle = 0x9004;
inline constexpr uint32_t kPrompt = 0x9005;
inline constexpr uint32_t kField = 0x9006;
inline constexpr uint32_t kOk = 0x9007;
inline constexpr uint32_t kCancel = 0x9008;
inline constexpr uint16_t kDefaultTitle = 503;
inline constexpr uint16_t kDefaultPrompt = 504;
}  // namespace input_row

constexpr DialogBox kInputBox{.width = theme::dialog::kWidth, .height = 240};

constexpr auto kInputStyles = [] {
  namespace a = gui::attr;
  namespace d = theme::dialog;
  const DialogBox& b = kInputBox;
  DialogStyles<160> s;
  s.Panel(input_row::kRoot, 786, input_row::kDim, input_row::kEdge, input_row::kFace, input_row::kTitleBar,
          input_row::kTitle, b);
  s.Text(input_row::kPrompt, b.ContentX(), b.BodyY(), b.ContentWidth(), b.BodyHeight() - d::kFieldHeight - 12,
         d::kMessageType);
  s.With(input_row::kPrompt, a::kVAlign, 0);
  s.Field(input_row::kField, b.ContentX(), b.BodyY() + b.BodyHeight() - d::kFieldHeight, b.ContentWidth());
  s.Button(input_row::kOk, b.ButtonX(1), b.ButtonY());
  s.Button(input_row::kCancel, b.ButtonX(0), b.ButtonY());
  return s;
}();

uint32_t InputKind(const PageRow& r) {
  switch (r.local_id) {
    case input_row::kRoot:
      return kind::kDialogRoot;
    case input_row::kField:
      return kind::kTextInputField;
    case input_row::kOk:
    case input_row::kCancel:
      return kind::kTextInputButton;
    default:
      return r.string_id != 0 ? kind::kRowText : 0;
  }
}

bool Unselectable(const engine::ListBoxItem& e) {
  return e.type == engine::ListItemType::kHotKeyOnly || e.type == engine::ListItemType::kInactive;
}

gui::PopupState& Popup() { return gui::Host().Popup(); }

}  // namespace

PopupDialogs::~PopupDialogs() { Release(); }

void PopupDialogs::Release() {
  for (PageTree* t : {&popup_, &progress_, &text_input_}) {
    ReleaseDialogTree(t->root);
    *t = {};
  }
}

void PopupDialogs::Build() {
  BuildPopupPage();
  BuildProgressPage();
}

void PopupDialogs::FitPopup() {
  PageItemNode* root = popup_.root;
  PageItemNode* list = FindLocal(root, popup_row::kList);
  PageItemNode* area = FindLocal(root, popup_row::kListArea);
  PageItemNode* buttons = FindLocal(root, popup_row::kButtons);
  if (root == nullptr || root->view() == nullptr || list == nullptr || list->widget == nullptr || area == nullptr ||
      area->view() == nullptr || buttons == nullptr || buttons->view() == nullptr) {
    return;
  }
  auto* box = static_cast<gui::ListBox*>(list->widget);
  gui::View* v = box->view();
  if (v == nullptr || box->content() == nullptr) return;
  const ScaleFactors scale = session_.host.Scale();
  auto y_of = [&](int32_t design) { return static_cast<int32_t>(static_cast<float>(design) * scale.y); };
  // The list as high as its rows, up to its full height; the buttons under it, and the panel ending there.
  v->SetHeight(std::clamp(box->content()->height() + 8, 1, std::max(y_of(kPopupListHeight), 1)));
  buttons->view()->SetY(v->y() + v->height() + y_of(theme::dialog::kContentGap));
  area->view()->SetHeight(buttons->view()->y() + buttons->view()->height());
  FitDialogPanel(*root, {popup_row::kDim, popup_row::kEdge, popup_row::kFace, {}},
                 DesignBottomOf(*root->view(), *v, scale), scale);
}

void PopupDialogs::ShowReturnPage() {
  DialogHost& host = session_.host;
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

// The selection pop-up.

void PopupDialogs::BuildPopupPage() {
  ReleaseDialogTree(popup_.root);
  const std::array<PageRow, 14> rows = {{
      {0, 0, gui::ValueType::kNone, WidgetType::kSlidePageContainer, 0, popup_row::kRoot, popup_row::kRoot},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, popup_row::kRoot, popup_row::kDim, popup_row::kDim},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, popup_row::kRoot, popup_row::kEdge, popup_row::kEdge},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, popup_row::kRoot, popup_row::kFace, popup_row::kFace},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, popup_row::kRoot, popup_row::kTitleBar, popup_row::kTitleBar},
      {0, 0, gui::ValueType::kNone, WidgetType::kRowContainer, popup_row::kRoot, popup_row::kColumn,
       popup_row::kColumn},
      {0, popup_row::kDefaultTitle, gui::ValueType::kNone, WidgetType::kTextLabel, popup_row::kColumn,
       popup_row::kTitle, popup_row::kTitle},
      {0, popup_row::kDefaultMessage, gui::ValueType::kNone, WidgetType::kTextLabel, popup_row::kColumn,
       popup_row::kMessage, popup_row::kMessage},
      {0, 0, gui::ValueType::kNone, WidgetType::kSeparator, popup_row::kColumn, popup_row::kRule, popup_row::kRule},
      {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, popup_row::kColumn, popup_row::kListArea,
       popup_row::kListArea},
      {0, 0, gui::ValueType::kOption, WidgetType::kListBox, popup_row::kListArea, popup_row::kList, popup_row::kList},
      {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, popup_row::kListArea, popup_row::kButtons,
       popup_row::kButtons},
      {HandlerData(&setup::OnPopupOk), 56, gui::ValueType::kNone, WidgetType::kTextButton, popup_row::kButtons,
       popup_row::kOk, popup_row::kOk},
      {HandlerData(&setup::OnPopupCancel), 57, gui::ValueType::kNone, WidgetType::kTextButton, popup_row::kButtons,
       popup_row::kCancel, popup_row::kCancel},
  }};
  RebuildPageFromRows(popup_, rows, kind::kPopupRoot, {KindByLocalId<kPopupKinds>, true}, kPopupStyles.table(),
                      session_.host.Scale());
  // Every node of the pop-up takes part in its events.
  for (size_t i = 0; i < popup_.count; ++i) {
    popup_.nodes[i].active = true;
    popup_.nodes[i].value_format = gui::ValueFormat::kOptionList;
  }
}

void PopupDialogs::SetPopupListControl(PageItemNode& node, const ItemRecord& control) {
  PageItemNode* list = FindLocal(&node, popup_row::kList);
  if (list == nullptr) return;
  auto copy = std::make_unique<ItemRecord>();
  copy->origin = ItemOrigin::kEngine;
  copy->kind = kind::kControlCell;
  copy->control = control.control;
  copy->control_copy = control.control_copy;
  copy->page_index = control.page_index;
  copy->form_id = control.form_id;
  auto kept = std::make_unique<ItemRecord>();
  kept->origin = copy->origin;
  kept->kind = copy->kind;
  kept->control = copy->control;
  kept->control_copy = copy->control_copy;
  kept->page_index = copy->page_index;
  kept->form_id = copy->form_id;
  list->Own(std::move(copy));
  RaiseDirty(list->dirty, DirtyLevel::kFull);
  calling_control_ = std::move(kept);
}

void PopupDialogs::SetPopupTexts(uint16_t title, uint16_t message) {
  PageItemNode* root = popup_.root;
  if (root == nullptr || root->record == nullptr || root->record->kind != kind::kPopupRoot) return;
  SetNodeText(FindLocal(root, popup_row::kTitle), title);
  SetNodeText(FindLocal(root, popup_row::kMessage), message);
}

uint16_t PopupDialogs::RunPopupList(uint64_t hii_handle, const PopupRecord& record) {
  DialogHost& host = session_.host;
  gui::PopupState& popup = Popup();
  entry_ids_.clear();
  // Each run starts without an answer: one left from an earlier pop-up must not come back from this one.
  popup.confirmed = false;
  if (record.entries.empty() || record.unselectable >= record.entries.size()) {
    session_.confirm.Ask(question::kNoFile, ConfirmCode::kNoFile);
    return static_cast<uint16_t>(popup.chosen_index);
  }
  const size_t count = record.entries.size() - record.unselectable;
  for (size_t i = 0; i < count; ++i) entry_ids_.push_back(record.entries[i].string_id);
  string_package_ = hii_handle;

  popup.chosen_index = 0;
  popup.modal_active = true;
  BuildPopupPage();
  const WidgetFactoryContext& factory = host.Factory();
  CreateItemTreeWidgets(*popup_.root, factory);
  UpdateItemTreeWidgets(*popup_.root, TreeUpdate::kBind, factory);
  if (calling_control_) SetPopupListControl(*popup_.root, *calling_control_);
  if (PageItemNode* list = FindLocal(popup_.root, popup_row::kList); list != nullptr && list->record != nullptr) {
    auto options = std::make_unique<ItemOptionList>();
    options->hii_handle = hii_handle;
    for (size_t i = 0; i < entry_ids_.size(); ++i) options->entries.push_back({entry_ids_[i], i});
    list->record->options = std::move(options);
  }

  auto text_of = [&](uint16_t id) { return id == 0xFFFF ? std::u16string() : host.GetString(hii_handle, id); };
  const uint16_t title = popup_title_.Set(host, text_of(record.title));
  const uint16_t message = popup_message_.Set(host, text_of(record.message));
  SetPopupTexts(title, message);

  host.ShowPage(popup_.root, nullptr);
  FitPopup();
  gui::Application& app = host.App();
  app.clear_left_held();
  app.RunModalLoop();
  popup.modal_active = false;
  // A chosen row and Escape end the loop with the pop-up still shown (its buttons put the page back themselves).
  if (popup.confirmed || host.CurrentPage() == popup_.root) ShowReturnPage();
  return static_cast<uint16_t>(popup.chosen_index);
}

uefi::EfiStatus PopupDialogs::GuiPopupMenu(uint64_t hii_handle, uint16_t title, uint16_t message,
                                           engine::ListBoxItem* entries, uint16_t count, uint16_t* answer) {
  if (answer == nullptr || entries == nullptr) return base::kInvalidParameter.raw();
  PopupRecord record;
  record.title = title;
  record.message = message;
  if (!record.entries.Reserve(count).ok()) return base::kOutOfResources.raw();
  // The entries that can be chosen first, in the caller's order; an entry of the hot-key-only string is made a
  // hot-key-only one in the caller's own array. Then those that cannot be chosen.
  for (uint16_t i = 0; i < count; ++i) {
    if (Unselectable(entries[i])) continue;
    if (entries[i].string_id == engine::kHotKeyOnlyString) {
      entries[i].type = engine::ListItemType::kHotKeyOnly;
      continue;
    }
    (void)record.entries.Append(entries[i]);
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (!Unselectable(entries[i])) continue;
    (void)record.entries.Append(entries[i]);
    ++record.unselectable;
  }
  const uint16_t row = RunPopupList(hii_handle == 0 ? kEnginePackage : hii_handle, record);
  uint16_t position = row;
  if (row < record.entries.size()) {
    const uint16_t id = record.entries[row].string_id;
    for (uint16_t i = 0; i < count; ++i) {
      if (entries[i].string_id != id) continue;
      position = i;
      break;
    }
  }
  *answer = position;
  return Popup().confirmed ? base::kSuccess.raw() : base::kUnsupported.raw();
}

void PopupDialogs::OnPopupOk() {
  entry_ids_.clear();
  gui::PopupState& popup = Popup();
  popup.chosen_index = 0;
  if (popup.modal_active) {
    popup.confirmed = false;
    session_.host.App().QuitModal();
  }
  session_.host.ShowPage(session_.host.ReturnPage(), nullptr);
}

void PopupDialogs::OnPopupCancel() {
  entry_ids_.clear();
  gui::PopupState& popup = Popup();
  popup.chosen_index = 0;
  if (popup.modal_active) {
    popup.confirmed = false;
    session_.host.App().QuitModal();
  }
  popup.modal_active = false;
  DialogHost& host = session_.host;
  PageItemNode* back = host.ReturnPage();
  host.ShowPage(back, back != nullptr && back == host.Page(MainPage::kAdvanced) ? host.AdvancedReturnItem() : nullptr);
}

// The message box.

uint32_t PopupDialogs::RunGuiMessageBox(const engine::MessageBoxTemplate& t, uint8_t type) {
  DialogHost& host = session_.host;
  ConfirmDialog& dialog = session_.confirm;
  gui::PopupState& popup = Popup();
  const bool was_modal = popup.modal_active;
  popup.modal_active = true;
  message_box_answer_ = message_box::kAnswerCancel;
  ConfirmDialog::Buttons form = ConfirmDialog::Buttons::kTwo;
  if (type == message_box::kOneButton) form = ConfirmDialog::Buttons::kOne;
  dialog.Set(t, ConfirmCode::kMessageBox, form);
  if (type == message_box::kYesNo) dialog.SetButtons(dialog_string::kYes, dialog_string::kNo, ConfirmCode::kMessageBox);
  PageItemNode* root = dialog.root(form);
  if (root == nullptr) {
    popup.modal_active = was_modal;
    return message_box_answer_;
  }
  host.ShowPage(root, nullptr);
  dialog.Fit(form);
  gui::Application& app = host.App();
  app.clear_left_held();
  app.RunModalLoop();
  popup.modal_active = was_modal;
  ShowReturnPage();
  return message_box_answer_;
}

void PopupDialogs::AnswerMessageBox(uint32_t answer) {
  message_box_answer_ = answer;
  session_.host.App().QuitModal();
}

uefi::EfiStatus PopupDialogs::ShowMessageBoxIds(uint16_t title, uint16_t message, uint8_t type, uint8_t* answer) {
  engine::MessageBoxTemplate t{};
  t.title = title;
  t.text = message;
  const uint32_t result = RunGuiMessageBox(t, type);
  if (answer != nullptr) *answer = static_cast<uint8_t>(result);
  return base::kSuccess.raw();
}

uefi::EfiStatus PopupDialogs::ShowMessageBoxIdText(uint16_t title, const char16_t* message, uint8_t type,
                                                   uint8_t* answer) {
  const uint16_t text = message != nullptr ? box_message_.Set(session_.host, message) : 0;
  return ShowMessageBoxIds(title, text, type, answer);
}

uefi::EfiStatus PopupDialogs::GuiMessageBox(const char16_t* title, const char16_t* message, uint8_t type,
                                            uint8_t* answer) {
  const uint16_t title_id = title != nullptr ? box_title_.Set(session_.host, title) : 0;
  return ShowMessageBoxIdText(title_id, message, type, answer);
}

// The progress box.

void PopupDialogs::BuildProgressPage() {
  ReleaseDialogTree(progress_.root);
  const std::array<PageRow, 9> rows = {{
      {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, 0, progress_row::kRoot, progress_row::kRoot},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, progress_row::kRoot, progress_row::kDim, progress_row::kDim},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, progress_row::kRoot, progress_row::kEdge, progress_row::kEdge},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, progress_row::kRoot, progress_row::kFace, progress_row::kFace},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, progress_row::kRoot, progress_row::kTitleBar,
       progress_row::kTitleBar},
      {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, progress_row::kRoot, progress_row::kTitle,
       progress_row::kTitle},
      {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, progress_row::kRoot, progress_row::kMessage,
       progress_row::kMessage},
      {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, progress_row::kRoot, progress_row::kPercentage,
       progress_row::kPercentage},
      {0, 0, gui::ValueType::kI64, WidgetType::kLevelBar, progress_row::kRoot, progress_row::kBar, progress_row::kBar},
  }};
  RebuildPageFromRows(progress_, rows, kind::kProgressRoot, {KindByLocalId<kProgressKinds>, true},
                      kProgressStyles.table(), session_.host.Scale());
  if (PageItemNode* bar = FindLocal(progress_.root, progress_row::kBar))
    bar->value_format = gui::ValueFormat::kProgress;
}

void PopupDialogs::SetProgressTexts(uint16_t title, uint16_t message, uint16_t percentage) {
  PageItemNode* root = progress_.root;
  if (root == nullptr || root->record == nullptr || root->record->kind != kind::kProgressRoot) return;
  SetNodeText(FindLocal(root, progress_row::kTitle), title);
  SetNodeText(FindLocal(root, progress_row::kMessage), message);
  SetNodeText(FindLocal(root, progress_row::kPercentage), percentage);
}

uefi::EfiStatus PopupDialogs::ShowProgress(ProgressAction action, const char16_t* title, const char16_t* message,
                                           uint64_t percentage, uint8_t* result) {
  DialogHost& host = session_.host;
  gui::PopupState& popup = Popup();
  if (action == ProgressAction::kClose) {
    host.SetPointerShown(true);
    popup.modal_active = false;
    ShowReturnPage();
    return base::kSuccess.raw();
  }
  if (action != ProgressAction::kOpen && action != ProgressAction::kUpdate) return base::kSuccess.raw();
  if (progress_.root == nullptr) return base::kNotReady.raw();

  PageItemNode* bar = FindLocal(progress_.root, progress_row::kBar);
  if (bar != nullptr) RaiseDirty(bar->dirty, DirtyLevel::kFull);
  // The progress box always shows its title and message under the engine's two fixed ids.
  const uint16_t title_id = host.SetEngineString(progress_row::kTitleString, title != nullptr ? title : u" ");
  const uint16_t message_id = host.SetEngineString(progress_row::kMessageString, message != nullptr ? message : u" ");
  if (action == ProgressAction::kUpdate && result == nullptr) return base::kUnsupported.raw();
  progress_percent_ = static_cast<uint32_t>(std::min<uint64_t>(percentage, 100));
  if (bar != nullptr && bar->record != nullptr && bar->record->gui) bar->record->gui->value = progress_percent_;

  uint16_t percentage_id = 0;
  if (action == ProgressAction::kOpen) {
    host.SetPointerShown(false);
  } else {
    std::u16string text = u"Progress: ";
    const uint64_t shown = std::min<uint64_t>(percentage, 99);
    if (shown >= 10) text += static_cast<char16_t>(u'0' + shown / 10);
    text += static_cast<char16_t>(u'0' + shown % 10);
    text += u'%';
    if (percentage >= 100) {
      text.append(progress_dots_, u'.');
      progress_dots_ = static_cast<uint8_t>((progress_dots_ + 1) % 4);
    }
    percentage_id = progress_text_.Set(host, text);
  }
  SetProgressTexts(title_id, message_id, percentage_id);

  popup.modal_active = true;
  host.ShowPage(progress_.root, nullptr);
  gui::Application& app = host.App();
  app.set_single_round(true);
  app.RunModalLoop();
  app.set_single_round(popup.single_step);
  popup.modal_active = false;
  return base::kSuccess.raw();
}

uefi::EfiStatus PopupDialogs::GuiProgressBox(uint8_t action, const char16_t* title, const char16_t* message,
                                             uint64_t percentage, uint8_t* result) {
  if (uefi::Fw().system == nullptr || uefi::Fw().system->ConOut == nullptr) return base::kNotReady.raw();
  gui::PopupState& popup = Popup();
  popup.single_step = true;
  const uefi::EfiStatus status = ShowProgress(static_cast<ProgressAction>(action), title, message, percentage, result);
  popup.single_step = false;
  session_.host.App().set_single_round(false);
  return status;
}

void PopupDialogs::PaintProgress(uint64_t percentage) {
  if (progress_.root == nullptr) return;
  DialogHost& host = session_.host;
  progress_percent_ = static_cast<uint32_t>(std::min<uint64_t>(percentage, 100));
  if (PageItemNode* bar = FindLocal(progress_.root, progress_row::kBar);
      bar != nullptr && bar->record != nullptr && bar->record->gui) {
    bar->record->gui->value = progress_percent_;
    ShowDialogItem(*bar, host);
  }
  if (PageItemNode* line = FindLocal(progress_.root, progress_row::kPercentage);
      line != nullptr && line->record != nullptr && line->record->gui) {
    std::u16string text = u"Progress: ";
    const uint64_t shown = std::min<uint64_t>(percentage, 99);
    if (shown >= 10) text += static_cast<char16_t>(u'0' + shown / 10);
    text += static_cast<char16_t>(u'0' + shown % 10);
    text += u'%';
    line->record->gui->string_id = progress_text_.Set(host, text);
    ShowDialogItem(*line, host);
  }
}

// The text question.

void PopupDialogs::BuildTextInputPage() {
  ReleaseDialogTree(text_input_.root);
  const std::array<PageRow, 10> rows = {{
      {0, 0, gui::ValueType::kNone, WidgetType::kSlidePageContainer, 0, input_row::kRoot, input_row::kRoot},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, input_row::kRoot, input_row::kDim, input_row::kDim},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, input_row::kRoot, input_row::kEdge, input_row::kEdge},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, input_row::kRoot, input_row::kFace, input_row::kFace},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, input_row::kRoot, input_row::kTitleBar, input_row::kTitleBar},
      {0, input_title_.id(), gui::ValueType::kNone, WidgetType::kTextLabel, input_row::kRoot, input_row::kTitle,
       input_row::kTitle},
      {0, input_prompt_.id(), gui::ValueType::kNone, WidgetType::kTextLabel, input_row::kRoot, input_row::kPrompt,
       input_row::kPrompt},
      {HandlerData(&setup::OnTextInputEntered), 0, gui::ValueType::kText, WidgetType::kEditBox, input_row::kRoot,
       input_row::kField, input_row::kField},
      {HandlerData(&setup::OnTextInputOk), 56, gui::ValueType::kNone, WidgetType::kTextButton, input_row::kRoot,
       input_row::kOk, input_row::kOk},
      {HandlerData(&setup::OnTextInputCancel), 57, gui::ValueType::kNone, WidgetType::kTextButton, input_row::kRoot,
       input_row::kCancel, input_row::kCancel},
  }};
  RebuildPageFromRows(text_input_, rows, kind::kDialogRoot, {InputKind, true}, kInputStyles.table(),
                      session_.host.Scale());
  if (PageItemNode* field = FindLocal(text_input_.root, input_row::kField)) {
    field->value_format = gui::ValueFormat::kTextLengths;
    // The field's payload value is the longest text it takes.
    if (field->record != nullptr && field->record->gui) field->record->gui->value = text_input_max_;
  }
  if (text_input_.root != nullptr) text_input_.root->active = true;
}

void PopupDialogs::RunTextInputDialog(uint64_t hii_handle, uint16_t title, uint16_t prompt, char16_t* result,
                                      uint16_t max_length) {
  DialogHost& host = session_.host;
  gui::PopupState& popup = Popup();
  text_input_result_ = result;
  text_input_max_ = max_length;
  popup.modal_active = true;
  const uint64_t package = hii_handle == 0 ? kEnginePackage : hii_handle;
  input_title_.Set(host, host.GetString(package, hii_handle == 0 ? input_row::kDefaultTitle : title));
  input_prompt_.Set(host, host.GetString(package, hii_handle == 0 ? input_row::kDefaultPrompt : prompt));
  BuildTextInputPage();
  PageItemNode* field = FindLocal(text_input_.root, input_row::kField);
  host.ShowPage(text_input_.root, field != nullptr ? field->record : nullptr);
  gui::Application& app = host.App();
  app.clear_left_held();
  app.RunModalLoop();
  ShowReturnPage();
  popup.modal_active = false;
  text_input_result_ = nullptr;
}

void PopupDialogs::TakeTextInput(std::u16string_view text) {
  if (text_input_result_ != nullptr) {
    const size_t n = std::min<size_t>(text.size(), text_input_max_);
    std::copy_n(text.begin(), n, text_input_result_);
    text_input_result_[n] = u'\0';
  }
  OnTextInputCancel();
}

void PopupDialogs::OnTextInputOk() {
  PageItemNode* field = FindLocal(text_input_.root, input_row::kField);
  // The field reports its text on Enter, which copies it and closes the dialog.
  if (field != nullptr && field->widget != nullptr) {
    gui::Ref<gui::Widget> keep(field->widget);
    field->widget->OnKey(gui::key::kEnter);
  }
  if (Popup().modal_active) OnTextInputCancel();
}

void PopupDialogs::OnTextInputCancel() {
  gui::PopupState& popup = Popup();
  if (popup.modal_active) {
    popup.modal_active = false;
    session_.host.App().QuitModal();
  }
  ShowReturnPage();
}

// The POST services' members while the GUI runs: they carry no context, so they find the running visit.

namespace {

uefi::EfiStatus EFIAPI LentMessageBox(const char16_t* title, const char16_t* message, uint8_t type, uint8_t* result) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr) return base::kNotReady.raw();
  return s->popups.GuiMessageBox(title, message, type, result);
}

uefi::EfiStatus EFIAPI LentPopupMenu(void* hii_handle, uint16_t title_id, uint16_t help_id, void* items, uint16_t count,
                                     uint16_t* selection) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr) return base::kNotReady.raw();
  return s->popups.GuiPopupMenu(reinterpret_cast<uint64_t>(hii_handle), title_id, help_id,
                                static_cast<engine::ListBoxItem*>(items), count, selection);
}

uefi::EfiStatus EFIAPI LentProgressBox(uint8_t action, const char16_t* title, const char16_t* message, const char16_t*,
                                       uint64_t value, void**, uint8_t* result) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr) return base::kNotReady.raw();
  return s->popups.GuiProgressBox(action, title, message, value, result);
}

// The text-mode progress bar has nothing to draw on while the GUI owns the screen.
uefi::EfiStatus EFIAPI QuietProgressOpen(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t) {
  return base::kSuccess.raw();
}
uefi::EfiStatus EFIAPI QuietProgressStep() { return base::kSuccess.raw(); }

}  // namespace

PostServicesLoan::PostServicesLoan(protocols::PostServicesProtocol& services) : services_(services), saved_(services) {
  services_.MessageBox = &LentMessageBox;
  services_.PopupMenu = &LentPopupMenu;
  services_.ProgressBox = &LentProgressBox;
  services_.ProgressOpen = &QuietProgressOpen;
  services_.ProgressStep = &QuietProgressStep;
}

PostServicesLoan::~PostServicesLoan() {
  services_.MessageBox = saved_.MessageBox;
  services_.PopupMenu = saved_.PopupMenu;
  services_.ProgressBox = saved_.ProgressBox;
  services_.ProgressOpen = saved_.ProgressOpen;
  services_.ProgressStep = saved_.ProgressStep;
}

// Row handlers.

uint64_t OnBackButton(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) {
    DialogHost& host = s->host;
    host.ShowPage(host.ReturnPage(), host.ReturnItem());
  }
  return 0;
}

uint64_t OnPopupOk(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) s->popups.OnPopupOk();
  return 0;
}

uint64_t OnPopupCancel(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->popups.OnPopupCancel();
  return 0;
}

uint64_t OnTextInputOk(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) s->popups.OnTextInputOk();
  return 0;
}

uint64_t OnTextInputEntered(uint64_t, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr) return 0;
  if (detail != 0 && detail != ~uint64_t{0}) {
    s->popups.TakeTextInput(reinterpret_cast<const char16_t*>(detail));  // NOLINT(performance-no-int-to-ptr)
  } else {
    s->popups.OnTextInputCancel();
  }
  return 0;
}

uint64_t OnTextInputCancel(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) s->popups.OnTextInputCancel();
  return 0;
}

}  // namespace setup
