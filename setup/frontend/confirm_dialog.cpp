#include "setup/frontend/confirm_dialog.h"

#include <algorithm>
#include <array>

#include "gui/runtime/application.h"
#include "gui/widgets/text_label.h"
#include "setup/frontend/dialog_look.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/start_pages.h"

namespace setup {
namespace {

// Local ids of the rows, which are also their style ids.
namespace row {
inline constexpr uint32_t kRoot = 62;
inline constexpr uint32_t kDim = 63;
inline constexpr uint32_t kEdge = 60;  // the panel's hairline, behind its face
inline constexpr uint32_t kFace = 64;
inline constexpr uint32_t kTitleBar = 61;
inline constexpr uint32_t kTitle = 65;
inline constexpr uint32_t kMessage = 66;
inline constexpr uint32_t kOk = 67;
inline constexpr uint32_t kCancel = 68;
inline constexpr uint32_t kOkAlone = 69;  // the style of "Ok" when it is the only button
}  // namespace row

constexpr DialogBox kBox{.width = theme::dialog::kWidth, .height = 300};

constexpr auto kStyles = [] {
  DialogStyles<160> s;
  s.Panel(row::kRoot, 768, row::kDim, row::kEdge, row::kFace, row::kTitleBar, row::kTitle, kBox);
  s.Text(row::kMessage, kBox.ContentX(), kBox.BodyY(), kBox.ContentWidth(), kBox.BodyHeight(),
         theme::dialog::kMessageType);
  s.With(row::kMessage, gui::attr::kVAlign, 0);  // a long message starts at the top of its box
  s.Button(row::kOk, kBox.ButtonX(1), kBox.ButtonY());
  s.Button(row::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  s.Button(row::kOkAlone, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

uint32_t KindOf(const PageRow& r) {
  if (r.local_id == row::kRoot) return kind::kDialogRoot;
  return r.local_id >= row::kTitle ? kind::kStaticText : 0;
}

ItemRecord* RecordOf(uint64_t record) {
  if (record == ~uint64_t{0} || record == 0) return nullptr;
  return reinterpret_cast<ItemRecord*>(record);  // NOLINT(performance-no-int-to-ptr)
}

ConfirmCode CodeOf(const ItemRecord* record) {
  if (record == nullptr || !record->gui) return ConfirmCode::kNone;
  return static_cast<ConfirmCode>(record->gui->value);
}

void SetText(PageItemNode& node, uint16_t string_id, ConfirmCode code) {
  if (node.record == nullptr || !node.record->gui) return;
  node.record->gui->string_id = string_id;
  node.record->gui->value = static_cast<uint32_t>(code);
  RaiseDirty(node.dirty, DirtyLevel::kValue);
}

}  // namespace

void ConfirmDialog::Build() {
  ReleaseDialogTree(two_.root);
  ReleaseDialogTree(one_.root);
  const std::array<PageRow, 9> rows = {{
      {0, 0, gui::ValueType::kNone, WidgetType::kSlidePageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, row::kRoot, row::kDim, row::kDim},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, row::kRoot, row::kEdge, row::kEdge},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, row::kRoot, row::kFace, row::kFace},
      {0, 0, gui::ValueType::kNone, WidgetType::kImage, row::kRoot, row::kTitleBar, row::kTitleBar},
      {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, row::kRoot, row::kTitle, row::kTitle},
      {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, row::kRoot, row::kMessage, row::kMessage},
      {HandlerData(&OnConfirmOk), dialog_string::kOk, gui::ValueType::kNone, WidgetType::kTextButton, row::kRoot,
       row::kOk, row::kOk},
      {HandlerData(&OnConfirmCancel), dialog_string::kCancel, gui::ValueType::kNone, WidgetType::kTextButton,
       row::kRoot, row::kCancel, row::kCancel},
  }};
  const ScaleFactors scale = session_.host.Scale();
  RebuildPageFromRows(two_, rows, kind::kDialogRoot, {KindOf, true}, kStyles.table(), scale);
  // The one-button form: the rows up to "Ok", which takes the place of "Cancel".
  std::array<PageRow, 8> alone;
  std::copy_n(rows.begin(), alone.size(), alone.begin());
  alone.back().style_id = row::kOkAlone;
  RebuildPageFromRows(one_, alone, kind::kDialogRoot, {KindOf, true}, kStyles.table(), scale);
  // The roots report too: Escape that no button takes closes the dialog.
  for (PageTree* t : {&two_, &one_}) {
    if (t->root != nullptr) t->root->active = true;
  }
}

void ConfirmDialog::Release() {
  ReleaseDialogTree(two_.root);
  ReleaseDialogTree(one_.root);
  two_ = {};
  one_ = {};
}

void ConfirmDialog::Set(const question::Template& t, ConfirmCode code, Buttons form) {
  PageItemNode* root = Tree(form).root;
  if (root == nullptr || root->record == nullptr || root->record->kind != kind::kDialogRoot) return;
  for (PageItemNode* c = root->first_child; c != nullptr; c = c->next) {
    switch (c->local_id) {
      case row::kTitle:
        SetText(*c, t.title, code);
        break;
      case row::kMessage:
        SetText(*c, t.text, code);
        break;
      case row::kOk:
        SetText(*c, dialog_string::kOk, code);
        break;
      case row::kCancel:
        SetText(*c, dialog_string::kCancel, code);
        break;
    }
  }
}

void ConfirmDialog::SetButtons(uint16_t ok_text, uint16_t cancel_text, ConfirmCode code) {
  if (two_.root == nullptr) return;
  for (PageItemNode* c = two_.root->first_child; c != nullptr; c = c->next) {
    if (c->local_id == row::kOk) SetText(*c, ok_text, code);
    if (c->local_id == row::kCancel) SetText(*c, cancel_text, code);
  }
}

void ConfirmDialog::Ask(const question::Template& t, ConfirmCode code) {
  if (two_.root == nullptr) return;
  Set(t, code);
  session_.host.ShowPage(two_.root, nullptr);
  Fit(Buttons::kTwo);
}

void ConfirmDialog::Fit(Buttons form) {
  PageItemNode* root = Tree(form).root;
  PageItemNode* message = FindLocal(root, row::kMessage);
  if (root == nullptr || root->view() == nullptr || message == nullptr || message->widget == nullptr) return;
  auto* label = static_cast<gui::TextLabel*>(message->widget);
  gui::View* v = label->view();
  if (label->label() == nullptr || v == nullptr) return;
  const ScaleFactors scale = session_.host.Scale();
  // The message's box shrinks to its lines (the longest message keeps the whole body).
  const int32_t lines = label->label()->MeasureHeight(v->width());
  const int32_t most = static_cast<int32_t>(static_cast<float>(kBox.BodyHeight()) * scale.y);
  v->SetHeight(std::clamp(lines, 1, std::max(most, 1)));
  static constexpr uint32_t kButtons[] = {row::kOk, row::kCancel};
  FitDialogPanel(*root, {row::kDim, row::kEdge, row::kFace, kButtons}, DesignBottomOf(*root->view(), *v, scale), scale);
}

bool ConfirmDialog::OnPage(MainPage which) {
  PageItemNode* page = session_.host.Page(which);
  return page != nullptr && session_.host.CurrentPage() == page;
}

void ConfirmDialog::Back() {
  DialogHost& host = session_.host;
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

void ConfirmDialog::BackToAdvancedOrReturn() {
  DialogHost& host = session_.host;
  PageItemNode* advanced = host.Page(MainPage::kAdvanced);
  if (advanced != nullptr && host.ReturnPage() == advanced) {
    host.ShowPage(advanced, host.AdvancedReturnItem());
    return;
  }
  Back();
}

void ConfirmDialog::ShowStartPage() {
  // The start page gives its tiles their ids as it is shown.
  if (StartPages* pages = StartPages::Current()) {
    pages->ShowStartPage();
    return;
  }
  DialogHost& host = session_.host;
  PageItemNode* start = host.Page(MainPage::kStart);
  if (start == nullptr) return;
  host.SetReturnPage(start, start->record);
  host.ShowPage(start, start->record);
}

bool ConfirmDialog::Save() {
  SetupActions& actions = session_.actions;
  const base::Status saved = actions.SaveChanges();
  if (!saved.ok()) {
    // Setup stays with the edits in place. A refused submit check has already said why; any other failure is
    // said here.
    if (saved == base::kAborted) {
      Back();
    } else {
      Ask(question::kSaveFailed, ConfirmCode::kNotice);
    }
    return false;
  }
  // The favourites are no setting of the forms, so a save writes them on its own. They are optional: without a
  // list there is nothing to write.
  (void)actions.SaveFavourites();
  return true;
}

bool ConfirmDialog::SaveAndQuit(bool reset) {
  if (!Save()) return false;
  session_.actions.set_saved_since_entry(true);
  if (reset) session_.actions.set_reset_on_exit(true);
  session_.host.App().Quit();
  return true;
}

void ConfirmDialog::Discard(ConfirmCode code) {
  SetupActions& actions = session_.actions;
  if (!actions.saved_since_entry()) actions.set_reset_on_exit(false);
  (void)actions.ReloadSavedValues();
  RefreshMainPages();
  if (code == ConfirmCode::kLeaveAdvanced && session_.host.Page(MainPage::kStart) != nullptr) {
    actions.DiscardBoardState();
    actions.set_saved_since_entry(false);
    ShowStartPage();
    return;
  }
  // Leaving the Advanced Mode page with no start page to go to leaves setup, as "Exit Without Saving" does.
  actions.set_saved_since_entry(false);
  session_.host.App().Quit();
}

void ConfirmDialog::OnOk(ConfirmCode code) {
  SetupActions& actions = session_.actions;
  switch (code) {
    case ConfirmCode::kSaveAndExit:
      SaveAndQuit(false);
      return;
    case ConfirmCode::kSaveAndReset:
      SaveAndQuit(true);
      return;
    case ConfirmCode::kExit:
    case ConfirmCode::kLeaveAdvanced:
      Discard(code);
      return;
    case ConfirmCode::kSaveValues:
      if (!Save()) return;
      actions.RememberLanguageAtSave();
      actions.set_saved_since_entry(true);
      Back();
      return;
    case ConfirmCode::kLoadPrevious:
      (void)actions.ReloadSavedValues();
      RefreshMainPages();
      BackToAdvancedOrReturn();
      return;
    case ConfirmCode::kLoadDefaults:
      actions.LoadDefaults();
      RefreshMainPages();
      BackToAdvancedOrReturn();
      return;
    case ConfirmCode::kSaveUserDefaults:
      actions.StoreUserDefaults();
      actions.RememberLanguageAtSave();
      Back();
      return;
    case ConfirmCode::kRestoreUserDefaults:
      actions.ApplyUserDefaults();
      RefreshMainPages();
      BackToAdvancedOrReturn();
      return;
    case ConfirmCode::kReset:
      actions.set_reset_on_exit(true);
      actions.set_saved_since_entry(false);
      session_.host.App().Quit();
      return;
    case ConfirmCode::kSaveBootOrder:
      if (!pending_boot_order.empty()) {
        (void)actions.WriteBootOrder(pending_boot_order);
        pending_boot_order = base::Buffer();
      }
      ShowStartPage();
      return;
    case ConfirmCode::kClearPassword:
      if (session_.password.ClearBoundPassword()) {
        if (PageItemNode* page = session_.host.ReturnPage()) session_.host.RefreshFormRows(*page);
        Back();
      }
      return;
    case ConfirmCode::kPasswordRetry:
      session_.password.Reopen();
      return;
    case ConfirmCode::kMessageBox:
      session_.popups.AnswerMessageBox(0);
      if (PageItemNode* page = session_.host.ReturnPage()) session_.host.RefreshFormRows(*page);
      Back();
      return;
    case ConfirmCode::kLeaveBbsPage:
      ShowStartPage();
      return;
    case ConfirmCode::kNotice:
    case ConfirmCode::kNoFile:
    case ConfirmCode::kNone:
      Back();
      return;
  }
  Back();
}

void ConfirmDialog::OnCancel(ConfirmCode code) {
  DialogHost& host = session_.host;
  switch (code) {
    case ConfirmCode::kSaveBootOrder:
      if (PageItemNode* boot = host.Page(MainPage::kBoot)) host.ShowPage(boot, boot->record);
      return;
    case ConfirmCode::kLeaveBbsPage:
      if (PageItemNode* bbs = host.Page(MainPage::kBbs)) host.ShowPage(bbs, bbs->record);
      return;
    case ConfirmCode::kClearPassword:
      session_.password.Reopen();
      return;
    case ConfirmCode::kMessageBox:
      session_.popups.AnswerMessageBox(1);
      Back();
      return;
    default:
      Back();
      return;
  }
}

void ConfirmDialog::OnEscapeKey() {
  if (OnPage(MainPage::kAdvanced)) {
    Ask(question::kExit, ConfirmCode::kLeaveAdvanced);
    return;
  }
  Back();
}

void ConfirmDialog::OnHelpKey() {
  if (OnPage(MainPage::kAdvanced)) Ask(question::kHelp, ConfirmCode::kNotice);
}

void ConfirmDialog::OnPreviousValuesKey() {
  if (OnPage(MainPage::kAdvanced)) AskLoadPreviousValues();
}

void ConfirmDialog::OnDefaultsKey() {
  if (OnPage(MainPage::kAdvanced) || OnPage(MainPage::kQv)) AskLoadDefaults();
}

void ConfirmDialog::OnSaveAndExitKey() {
  if (OnPage(MainPage::kAdvanced) || OnPage(MainPage::kQv)) session_.summary.Show();
}

void ConfirmDialog::RefreshMainPages() {
  DialogHost& host = session_.host;
  for (MainPage which : {MainPage::kAdvanced, MainPage::kQv, MainPage::kFanControl, MainPage::kFavourites}) {
    if (PageItemNode* page = host.Page(which)) host.RefreshItemTreeValues(*page);
  }
}

namespace {

void StartFlashTool(DialogSession& s) { (void)s.actions.RunFlashTool(); }

}  // namespace

const ExitActionEntry kExitActionTable[] = {
    {0x27, &StartFlashTool},
    {1, [](DialogSession& s) { s.confirm.AskSaveAndExit(); }},
    {2, [](DialogSession& s) { s.confirm.AskExitWithoutSaving(); }},
    {9, [](DialogSession& s) { s.summary.Show(); }},
    {10, [](DialogSession& s) { s.confirm.AskResetWithoutSaving(); }},
    {3, [](DialogSession& s) { s.confirm.AskSaveChanges(); }},
    {4, [](DialogSession& s) { s.confirm.AskLoadPreviousValues(); }},
    {5, [](DialogSession& s) { s.confirm.AskLoadDefaults(); }},
    {6, [](DialogSession& s) { s.confirm.AskSaveUserDefaults(); }},
    {7, [](DialogSession& s) { s.confirm.AskRestoreUserDefaults(); }},
    {kExitActionEnd, nullptr},
};

bool RunExitAction(DialogSession& session, uint16_t value) {
  for (const ExitActionEntry& e : kExitActionTable) {
    if (e.id == kExitActionEnd) break;
    if ((e.id & 0xFF) != (value & 0xFF)) continue;
    e.handler(session);
    return true;
  }
  return false;
}

uint64_t OnConfirmOk(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  const ItemRecord* r = RecordOf(record);
  if (s == nullptr || r == nullptr) return 0;
  s->confirm.OnOk(CodeOf(r));
  return 0;
}

uint64_t OnConfirmCancel(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  const ItemRecord* r = RecordOf(record);
  if (s == nullptr || r == nullptr) return 0;
  s->confirm.OnCancel(CodeOf(r));
  return 0;
}

}  // namespace setup
