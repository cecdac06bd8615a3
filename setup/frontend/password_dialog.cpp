#include "setup/frontend/password_dialog.h"

#include <algorithm>

#include "gui/runtime/focus.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/dialog_look.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"

namespace setup {
namespace {

namespace row {
inline constexpr uint32_t kRoot = 24;
inline constexpr uint32_t kDim = 25;
inline constexpr uint32_t kEdge = 23;
inline constexpr uint32_t kFace = 26;
inline constexpr uint32_t kTitleBar = 22;
inline constexpr uint32_t kTitle = 27;
inline constexpr uint32_t kFields = 28;
inline constexpr uint32_t kCurrentRow = 29;
inline constexpr uint32_t kCurrentLabel = 30;
inline constexpr uint32_t kCurrent = 31;
inline constexpr uint32_t kNewRow = 32;
inline constexpr uint32_t kNewLabel = 33;
inline constexpr uint32_t kNew = 34;
inline constexpr uint32_t kConfirmRow = 35;
inline constexpr uint32_t kConfirmLabel = 36;
inline constexpr uint32_t kConfirm = 37;
inline constexpr uint32_t kOk = 38;
inline constexpr uint32_t kCancel = 39;
}  // namespace row

constexpr uint32_t kFieldIds[3] = {row::kCurrent, row::kNew, row::kConfirm};
constexpr uint32_t kBackspace = 12;
constexpr char16_t kBackspaceChar = 0x08;

// Three rows of a label and a field under the title, the buttons at the bottom right.
constexpr DialogBox kBox{.width = theme::dialog::kWideWidth, .height = 300};
constexpr int32_t kLabelWidth = 250;
constexpr int32_t kFieldRowHeight = 44;

constexpr auto kStyles = [] {
  namespace a = gui::attr;
  namespace d = theme::dialog;
  const int32_t w = kBox.ContentWidth();
  DialogStyles<256> s;
  s.Panel(row::kRoot, 768, row::kDim, row::kEdge, row::kFace, row::kTitleBar, row::kTitle, kBox);
  s.Place(row::kFields, kBox.ContentX(), kBox.BodyY(), w, 3 * kFieldRowHeight);
  for (uint32_t r : {row::kCurrentRow, row::kNewRow, row::kConfirmRow}) {
    s.Place(r, 0, -1, w, kFieldRowHeight);
    s.With(r, a::kLayoutFirst + 4, 10);  // column spacing
  }
  for (uint32_t l : {row::kCurrentLabel, row::kNewLabel, row::kConfirmLabel}) {
    s.Text(l, -1, -1, kLabelWidth, d::kFieldHeight, theme::type::kRow);
    s.With(l, a::kVAlign, 1);
  }
  for (uint32_t f : kFieldIds) s.Field(f, -1, -1, w - kLabelWidth - 10);
  s.Button(row::kOk, kBox.ButtonX(1), kBox.ButtonY());
  s.Button(row::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

constexpr RowKind kKinds[] = {
    {row::kRoot, kind::kPasswordRoot},   {row::kCurrent, kind::kPasswordField},
    {row::kNew, kind::kPasswordField},   {row::kConfirm, kind::kPasswordField},
    {row::kTitle, kind::kStaticText},    {row::kCurrentLabel, kind::kStaticText},
    {row::kNewLabel, kind::kStaticText}, {row::kConfirmLabel, kind::kStaticText},
    {row::kOk, kind::kStaticText},       {row::kCancel, kind::kStaticText},
};

std::unique_ptr<ItemRecord> CopyOf(const ItemRecord& control) {
  auto copy = ItemRecord::Engine(kind::kControlCell, control.control);
  copy->control_copy = control.control_copy;
  copy->page_index = control.page_index;
  copy->form_id = control.form_id;
  return copy;
}

void UpperCase(std::u16string& s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
}

}  // namespace

PasswordDialog::~PasswordDialog() {
  Wipe();
  ReleaseDialogTree(tree_.root);
  tree_ = {};
}

void PasswordDialog::Wipe() {
  for (std::u16string& t : texts_) {
    std::fill(t.begin(), t.end(), u'\0');
    t.clear();
  }
}

void PasswordDialog::Open(const ItemRecord& control) {
  bound_ = CopyOf(control);
  Wipe();
  ReleaseDialogTree(tree_.root);
  using gui::ValueType;
  const std::array<PageRow, 18> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kSlidePageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kDim, row::kDim},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kEdge, row::kEdge},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kFace, row::kFace},
      {0, 0, ValueType::kNone, WidgetType::kImage, row::kRoot, row::kTitleBar, row::kTitleBar},
      {0, 19, ValueType::kNone, WidgetType::kTextLabel, row::kRoot, row::kTitle, row::kTitle},
      {0, 0, ValueType::kNone, WidgetType::kVerticalList, row::kRoot, row::kFields, row::kFields},
      {0, 0, ValueType::kNone, WidgetType::kRowContainer, row::kFields, row::kCurrentRow, row::kCurrentRow},
      {0, 67, ValueType::kNone, WidgetType::kTextLabel, row::kCurrentRow, row::kCurrentLabel, row::kCurrentLabel},
      {0, 0, ValueType::kPassword, WidgetType::kEditBox, row::kCurrentRow, row::kCurrent, row::kCurrent},
      {0, 0, ValueType::kNone, WidgetType::kRowContainer, row::kFields, row::kNewRow, row::kNewRow},
      {0, 68, ValueType::kNone, WidgetType::kTextLabel, row::kNewRow, row::kNewLabel, row::kNewLabel},
      {0, 0, ValueType::kPassword, WidgetType::kEditBox, row::kNewRow, row::kNew, row::kNew},
      {0, 0, ValueType::kNone, WidgetType::kRowContainer, row::kFields, row::kConfirmRow, row::kConfirmRow},
      {0, 69, ValueType::kNone, WidgetType::kTextLabel, row::kConfirmRow, row::kConfirmLabel, row::kConfirmLabel},
      {0, 0, ValueType::kPassword, WidgetType::kEditBox, row::kConfirmRow, row::kConfirm, row::kConfirm},
      {HandlerData(&setup::OnPasswordOk), 56, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kOk,
       row::kOk},
      {HandlerData(&setup::OnPasswordCancel), 57, ValueType::kNone, WidgetType::kTextButton, row::kRoot, row::kCancel,
       row::kCancel},
  }};
  RebuildPageFromRows(tree_, rows, kind::kPasswordRoot, {KindByLocalId<kKinds>, true}, kStyles.table(),
                      session_.host.Scale());
  if (tree_.root == nullptr) return;
  tree_.root->active = true;
  Bind(control);
  PageItemNode* first = nullptr;
  for (uint32_t id : kFieldIds) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f != nullptr && f->dirty != DirtyLevel::kClean && first == nullptr) first = f;
  }
  session_.host.ShowPage(tree_.root, first != nullptr ? first->record : tree_.root->record);
  // The fields show a mask of what is typed, as long as the store takes.
  const std::optional<SetupActions::PasswordLimits> limits = session_.actions.PasswordLimitsOf(control);
  for (uint32_t id : kFieldIds) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f == nullptr || f->widget == nullptr || !limits) continue;
    base::Result<base::Buffer> empty = gui::TextValue(u"");
    if (!empty) continue;
    f->widget->SetData(std::make_unique<gui::TextLimits>(0, static_cast<uint16_t>(limits->width / 2)));
    f->widget->SetValueType(gui::ValueType::kPassword);
    f->widget->SetValue(empty.ReleaseValue());
  }
  // Without a password there is no current one to give: its row is not shown.
  if (PageItemNode* current_row = FindLocal(tree_.root, row::kCurrentRow);
      current_row != nullptr && current_row->dirty == DirtyLevel::kClean && current_row->widget != nullptr &&
      !session_.actions.PasswordIsSet(control)) {
    current_row->widget->SetState(gui::WidgetState::kHidden);
    if (PageItemNode* field = FindLocal(tree_.root, row::kCurrent); field != nullptr && field->widget != nullptr) {
      field->widget->SetState(gui::WidgetState::kHidden);
      field->widget->RegisterFocus();
    }
  }
  // The panel ends below the rows it shows.
  PageItemNode* fields = FindLocal(tree_.root, row::kFields);
  if (tree_.root->view() == nullptr || fields == nullptr || fields->view() == nullptr) return;
  const ScaleFactors scale = session_.host.Scale();
  int32_t shown = 0;
  for (uint32_t id : {row::kCurrentRow, row::kNewRow, row::kConfirmRow}) {
    const PageItemNode* r = FindLocal(tree_.root, id);
    if (r != nullptr && r->view() != nullptr && r->view()->visible()) ++shown;
  }
  const int32_t top = DesignBottomOf(*tree_.root->view(), *fields->view(), scale) - 3 * kFieldRowHeight;
  static constexpr uint32_t kButtons[] = {row::kOk, row::kCancel};
  FitDialogPanel(*tree_.root, {row::kDim, row::kEdge, row::kFace, kButtons}, top + shown * kFieldRowHeight, scale);
}

void PasswordDialog::Bind(const ItemRecord& control) {
  const bool is_set = session_.actions.PasswordIsSet(control);
  for (uint32_t id : kFieldIds) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f == nullptr) continue;
    f->Own(CopyOf(control));
    f->active = true;
    f->value_format = gui::ValueFormat::kTextLengths;
    RaiseDirty(f->dirty, DirtyLevel::kFull);
  }
  if (!is_set) {
    for (uint32_t id : {row::kCurrentRow, row::kCurrentLabel, row::kCurrent}) {
      if (PageItemNode* n = FindLocal(tree_.root, id)) {
        n->dirty = DirtyLevel::kClean;
        if (n->record != nullptr) n->record->condition = ConditionState::kHidden;
      }
    }
  }
}

int PasswordDialog::FieldOf(const ItemRecord& record) const {
  for (int i = 0; i < 3; ++i) {
    const PageItemNode* f = FindLocal(tree_.root, kFieldIds[i]);
    if (f != nullptr && f->record == &record) return i;
  }
  return -1;
}

void PasswordDialog::Key(const ItemRecord& field, char16_t c, uint32_t action) {
  const int i = FieldOf(field);
  if (i < 0 || !bound_) return;
  std::u16string& text = texts_[i];
  if (action == kBackspace) {
    if (!text.empty()) {
      text.back() = u'\0';
      text.pop_back();
    }
    return;
  }
  const std::optional<SetupActions::PasswordLimits> limits = session_.actions.PasswordLimitsOf(*bound_);
  if (!limits || c < 0x20 || c > 0x7E) return;
  if (text.size() >= limits->width / 2) return;  // a field holds what the store holds, no more
  text.reserve(limits->width / 2);               // one buffer for the field's life: nothing typed is copied
  text.push_back(c);
}

void PasswordDialog::KeyInFocusedField(char16_t c) {
  // The view that holds the keyboard focus: the field's row records itself as the last focus notice, so that is
  // not where the key was typed.
  gui::View* focused = gui::Env().focus != nullptr ? gui::Env().focus->focused() : nullptr;
  for (uint32_t id : kFieldIds) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f == nullptr || f->record == nullptr || f->view() == nullptr ||
        (f->view() != focused && !f->view()->IsAncestorOf(focused))) {
      continue;
    }
    Key(*f->record, c, c == kBackspaceChar ? kBackspace : 0);
    return;
  }
}

PasswordCheck PasswordDialog::Check() {
  if (!bound_) return PasswordCheck::kNothing;
  SetupActions& actions = session_.actions;
  const std::optional<SetupActions::PasswordLimits> limits = actions.PasswordLimitsOf(*bound_);
  if (!limits) return PasswordCheck::kNothing;
  std::array<std::u16string, 3> t = texts_;
  if (limits->upper_case) {
    for (std::u16string& s : t) UpperCase(s);
  }
  auto wipe = [&t] {
    for (std::u16string& s : t) std::fill(s.begin(), s.end(), u'\0');
  };
  auto rules_hold = [&] {
    const size_t n = t[1].size();
    return n >= limits->minimum && n <= limits->maximum && t[1] == t[2] && t[2].size() == n;
  };
  PasswordCheck result;
  if (!t[0].empty()) {
    if (!actions.PasswordMatches(*bound_, t[0])) {
      result = PasswordCheck::kWrongCurrent;
    } else if (t[1].empty() && t[2].empty() && !limits->drive) {
      result = PasswordCheck::kClearRequest;
    } else {
      result = rules_hold() ? PasswordCheck::kStored : PasswordCheck::kInvalid;
    }
  } else if (actions.PasswordIsSet(*bound_)) {
    result = PasswordCheck::kInvalid;  // the current password is always asked for when one is set
  } else {
    result = rules_hold() ? PasswordCheck::kStored : PasswordCheck::kInvalid;
  }
  if (result == PasswordCheck::kStored && !actions.StorePassword(*bound_, t[2]).ok())
    result = PasswordCheck::kNotStored;
  wipe();
  return result;
}

void PasswordDialog::Back() {
  DialogHost& host = session_.host;
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

void PasswordDialog::OnOk() {
  const PasswordCheck result = Check();
  ConfirmDialog& confirm = session_.confirm;
  switch (result) {
    case PasswordCheck::kNothing:
      return;
    case PasswordCheck::kStored:
      Wipe();
      if (PageItemNode* page = session_.host.ReturnPage()) session_.host.RefreshFormRows(*page);
      Back();
      return;
    case PasswordCheck::kClearRequest:
      Wipe();
      confirm.Ask(question::kClearPassword, ConfirmCode::kClearPassword);
      return;
    case PasswordCheck::kInvalid:
      Wipe();
      confirm.Ask(question::kInvalidPassword, ConfirmCode::kPasswordRetry);
      return;
    case PasswordCheck::kWrongCurrent:
      Wipe();
      confirm.Ask(question::kInvalidCurrentPassword, ConfirmCode::kPasswordRetry);
      return;
    case PasswordCheck::kNotStored:
      Wipe();
      confirm.Ask(question::kPasswordNotStored, ConfirmCode::kPasswordRetry);
      return;
  }
}

void PasswordDialog::OnCancel() {
  Wipe();
  Back();
}

bool PasswordDialog::ClearBoundPassword() {
  if (!bound_) return false;
  if (session_.actions.StorePassword(*bound_, u"").ok()) return true;
  session_.confirm.Ask(question::kPasswordNotStored, ConfirmCode::kNotice);
  return false;
}

void PasswordDialog::Reopen() {
  if (!bound_) {
    Back();
    return;
  }
  const std::unique_ptr<ItemRecord> control = CopyOf(*bound_);
  Open(*control);
}

uint64_t OnPasswordOk(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->password.OnOk();
  return 0;
}

uint64_t OnPasswordCancel(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->password.OnCancel();
  return 0;
}

}  // namespace setup
