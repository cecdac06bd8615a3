/*
 * Lets the user reorder a list of texts and hands the result to a callback. Open builds a new
 * tree, points its list row at the entries held in the dialog, shows the page and only then sets
 * up the widgets. The button and list handlers are plain functions that reach the dialog through
 * DialogSession::Current() and call Move, OnOk or OnCancel. The order itself lives in the list box
 * until OnOk reads it, and both ways out go through Back.
 */
#include "setup/frontend/order_dialog.h"

#include <array>
#include <utility>

#include "gui/widgets/list_box.h"
#include "gui/widgets/text_button.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"

namespace setup {
namespace {

namespace row {
inline constexpr uint32_t kRoot = 0xA100;
inline constexpr uint32_t kDim = 0xA101;
inline constexpr uint32_t kEdge = 0xA102;
inline constexpr uint32_t kFace = 0xA103;
inline constexpr uint32_t kTitleBar = 0xA104;
inline constexpr uint32_t kTitle = 0xA105;
inline constexpr uint32_t kList = 0xA106;
inline constexpr uint32_t kUp = 0xA107;
inline constexpr uint32_t kDown = 0xA108;
inline constexpr uint32_t kOk = 0xA109;
inline constexpr uint32_t kCancel = 0xA10A;
}  // namespace row

constexpr uint16_t kOkString = 56;
constexpr uint16_t kCancelString = 57;
constexpr char16_t kUpText[] = u"+";
constexpr char16_t kDownText[] = u"-";

// The list under the title; "+" and "-" at the bottom left, "Ok" and "Cancel" at the bottom right.
constexpr DialogBox kBox{.width = theme::dialog::kWidth, .height = 380};

// Computed at compile time. The rows in Open use their local id as style id too, so a new row
// needs its styles here under the same id.
constexpr auto kStyles = [] {
  DialogStyles<160> s;
  s.Panel(row::kRoot, 768, row::kDim, row::kEdge, row::kFace, row::kTitleBar, row::kTitle, kBox);
  s.List(row::kList, kBox.ContentX(), kBox.BodyY(), kBox.ContentWidth(), kBox.BodyHeight());
  s.Button(row::kUp, kBox.ContentX(), kBox.ButtonY());
  s.Button(row::kDown, kBox.ContentX() + theme::dialog::kButtonWidth + theme::dialog::kButtonGap, kBox.ButtonY());
  s.Button(row::kOk, kBox.ButtonX(1), kBox.ButtonY());
  s.Button(row::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

// The dim, edge, face and title bar rows are pure decoration and have no entry.
constexpr RowKind kKinds[] = {
    {row::kRoot, kind::kDialogRoot},   {row::kList, kind::kSelectionList}, {row::kTitle, kind::kStaticText},
    {row::kUp, kind::kStaticText},     {row::kDown, kind::kStaticText},    {row::kOk, kind::kStaticText},
    {row::kCancel, kind::kStaticText},
};

}  // namespace

OrderDialog::~OrderDialog() {
  ReleaseDialogTree(tree_.root);
  tree_ = {};
}

void OrderDialog::Open(std::u16string_view title, std::vector<std::u16string> entries, Done done) {
  // A callback left from an earlier opening is dropped here without being called.
  done_ = std::move(done);
  entries_ = {};
  entries_.texts = std::move(entries);
  ReleaseDialogTree(tree_.root);
  DialogHost& host = session_.host;
  const uint16_t title_id = title_.Set(host, title);
  using gui::ValueType;
  const std::array<PageRow, 11> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kSlidePageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kDim, row::kDim},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kEdge, row::kEdge},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kFace, row::kFace},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kTitleBar, row::kTitleBar},
      {0, title_id, ValueType::kNone, WidgetType::kTextLabel, row::kRoot, row::kTitle, row::kTitle},
      {HandlerData(&setup::OnOrderOk), 0, ValueType::kOption, WidgetType::kListBox, row::kRoot, row::kList, row::kList},
      {HandlerData(&setup::OnOrderUp), 0, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kUp, row::kUp},
      {HandlerData(&setup::OnOrderDown), 0, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kDown,
       row::kDown},
      {HandlerData(&setup::OnOrderOk), kOkString, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kOk,
       row::kOk},
      {HandlerData(&setup::OnOrderCancel), kCancelString, ValueType::kNone, WidgetType::kTextButton, row::kRoot,
       row::kCancel, row::kCancel},
  }};
  // KindByLocalId looks the rows up in kKinds. The list row carries the same handler as "Ok", so
  // confirming in the list ends in OnOk as well.
  RebuildPageFromRows(tree_, rows, kind::kDialogRoot, {KindByLocalId<kKinds>, true}, kStyles.table(), host.Scale());
  if (tree_.root == nullptr) return;
  tree_.root->active = true;  // Escape that no button takes closes the page
  PageItemNode* list = FindLocal(tree_.root, row::kList);
  if (list == nullptr || list->record == nullptr || !list->record->gui) return;
  // The record keeps a bare pointer to the member, so entries_ must stay in place while the tree
  // lives. The deleted copy operations help to keep that true.
  list->record->gui->page_data = reinterpret_cast<uint64_t>(&entries_);
  list->value_format = gui::ValueFormat::kOptionList;
  // The page data and format are set before this call, so they are in place when the page is
  // shown. The labels and list settings below need widgets, so they follow it.
  host.ShowPage(tree_.root, list->record);
  // The two move buttons show their signs, which no language changes.
  for (auto [id, text] : {std::pair{row::kUp, kUpText}, std::pair{row::kDown, kDownText}}) {
    if (PageItemNode* b = FindLocal(tree_.root, id); b != nullptr && b->widget != nullptr) {
      static_cast<gui::TextButton*>(b->widget)->SetLabelText(text);
    }
  }
  if (gui::ListBox* l = List()) {
    // Set on the new list box at each opening, since the tree is built again each time.
    l->reorders = true;
    l->SetCurrent(0);
  }
}

// Null while the row has no widget. The type is tested before the cast because the node holds only
// a general widget pointer.
gui::ListBox* OrderDialog::List() const {
  PageItemNode* list = FindLocal(tree_.root, row::kList);
  if (list == nullptr || list->widget == nullptr || list->widget_type != WidgetType::kListBox) return nullptr;
  return static_cast<gui::ListBox*>(list->widget);
}

std::vector<uint16_t> OrderDialog::order() const {
  const gui::ListBox* l = List();
  return l != nullptr ? l->order() : std::vector<uint16_t>();
}

void OrderDialog::Move(bool toward_top) {
  if (gui::ListBox* l = List()) (void)l->MoveCurrent(toward_top);
}

void OrderDialog::Back() {
  DialogHost& host = session_.host;
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

void OrderDialog::OnOk() {
  // The order is read before Back, while the list box is still there to ask. With entries A, B, C
  // and C moved up twice it is {2, 0, 1}.
  const std::vector<uint16_t> chosen = order();
  // Taken out and cleared before it runs, so a callback that opens this dialog again does not have
  // its new done_ overwritten afterwards. A moved-from std::function has no defined content, hence
  // the explicit nullptr.
  Done done = std::move(done_);
  done_ = nullptr;
  Back();
  // A missing list gives an empty order, which does not match a non-empty list of entries, so the
  // callback is not run. It runs after Back, once the return page has been asked for.
  if (done && chosen.size() == entries_.texts.size()) done(chosen);
}

void OrderDialog::OnCancel() {
  // Dropping the callback is all that cancelling needs: the entries' owner never hears of the
  // moves.
  done_ = nullptr;
  Back();
}

uint64_t OnOrderOk(uint64_t record, uint64_t) {
  // The four handlers share this form: an all-ones record is ignored, and without a current
  // session nothing happens.
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->order.OnOk();
  return 0;
}

uint64_t OnOrderCancel(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->order.OnCancel();
  return 0;
}

uint64_t OnOrderUp(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->order.Move(true);
  return 0;
}

uint64_t OnOrderDown(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->order.Move(false);
  return 0;
}

}  // namespace setup
