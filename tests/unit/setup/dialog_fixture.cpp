#include "tests/unit/setup/dialog_fixture.h"

#include <array>

#include "engine/strings/hii_strings.h"
#include "gui/runtime/application.h"
#include "gui/runtime/focus.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/view.h"

namespace setup::testing {
namespace {

DialogTest* running = nullptr;

const uint64_t kEngine = reinterpret_cast<uint64_t>(engine::kEngineStrings);

uint32_t AdvancedKind(const PageRow& r) { return r.parent_id == 0 ? kind::kFormPage : kind::kStaticText; }

constexpr StyleEntry kAdvancedStyles[] = {
    {1, 301, 0},  {1, 302, 0},           {1, 303, 1024}, {1, 304, 768}, {1, 306, 0xFF1B1D21}, {1, 0, 0},
    {2, 301, 60}, {2, 302, 80},          {2, 303, 600},  {2, 304, 40},  {2, 305, 0xFFE0E0E0}, {2, 310, 24},
    {2, 0, 0},    {3, 301, 60},          {3, 302, 160},  {3, 303, 300}, {3, 304, 40},         {3, 305, 0xFFFFFFFF},
    {3, 394, 1},  {3, 1000, 0xFFAAAAAA}, {3, 0, 0},      {0, 0, 0},
};

bool Focusable(WidgetType t) {
  return t == WidgetType::kTextButton || t == WidgetType::kListBox || t == WidgetType::kEditBox;
}

void ShowItems(PageItemNode& node, DialogHost& host) {
  if (node.dirty != DirtyLevel::kClean) ShowDialogItem(node, host);
  node.dirty = DirtyLevel::kClean;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ShowItems(*c, host);
}

void RegisterFocus(PageItemNode& node) {
  if (node.widget != nullptr && node.active && Focusable(node.widget_type)) {
    node.widget->SetFocusable(true);
    node.widget->RegisterFocus();
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) RegisterFocus(*c);
}

}  // namespace

void DialogTest::SetUp() {
  WidgetTest::SetUp();
  running = this;
  session->app().set_pointer_source(this);
  factory_.main_view = main();
  factory_.on_item_event = &OnItemEvent;
  for (const auto& [id, text] : std::initializer_list<std::pair<uint16_t, const char16_t*>>{
           {56, u"Ok"},
           {57, u"Cancel"},
           {58, u"Yes"},
           {59, u"No"},
           {40, u"Save & Exit Setup"},
           {42, u"Save configuration and exit?"},
           {48, u"Exit Without Saving"},
           {49, u"Quit without saving?"},
           {71, u"ERROR"},
           {75, u"Choose one of the entries below."},
           {120, u"Select a File System"},
           {176, u"No Valid File Available in the Selected File System"},
           {strings::kSaveFailed, u"The settings could not be saved."},
           {19, u"Enter Password"},
           {20, u"Invalid Password"},
           {67, u"Enter Current Password"},
           {68, u"Create New Password"},
           {69, u"Confirm New Password"},
           {70, u"Clear Old Password. Continue?"},
           {72, u"WARNING"},
           {175, u"Invalid Current Password. Retry?"},
           {strings::kPasswordNotStored, u"The password could not be stored."},
           {200, u"Advanced"},
           {201, u"A setting"},
       }) {
    strings[{kEngine, id}] = text;
  }
  const std::array<PageRow, 3> rows = {{
      {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, 0, 1, 1},
      {0, 200, gui::ValueType::kNone, WidgetType::kTextLabel, 1, 2, 2},
      {1, 201, gui::ValueType::kNone, WidgetType::kTextButton, 1, 3, 3},
  }};
  advanced = BuildPageFromRows(rows, kind::kFormPage, {AdvancedKind, true}, kAdvancedStyles, {});
  advanced_item = advanced.nodes[2].record;
  SetReturnPage(advanced.root, advanced_item);
  dialogs = std::make_unique<DialogSession>(*this, actions);
  dialogs->Build();
  ShowPage(advanced.root, advanced_item);
}

void DialogTest::TearDown() {
  dialogs.reset();
  ReleaseDialogTree(advanced.root);
  running = nullptr;
  WidgetTest::TearDown();
}

PageItemNode* DialogTest::Page(MainPage which) {
  if (which == MainPage::kAdvanced) return advanced.root;
  if (which == MainPage::kStart) return start_page;
  return nullptr;
}

void DialogTest::ShowPage(PageItemNode* root, ItemRecord* focus) {
  if (root == nullptr) return;
  shown.push_back(root);
  current_ = root;
  CreateItemTreeWidgets(*root, factory_);
  UpdateItemTreeWidgets(*root, TreeUpdate::kBind, factory_);
  ShowItems(*root, *this);
  gui::View* v = root->view();
  if (v == nullptr) return;
  v->SetVisible(true);
  v->BringToFront();
  session->focus().Clear();
  RegisterFocus(*root);
  PageItemNode* target = focus != nullptr ? FindItemByRecord(focus, *root) : nullptr;
  if (target != nullptr && target->view() != nullptr) {
    session->focus().SetFocus(target->view());
  } else {
    session->focus().FocusFirst();
  }
}

std::u16string DialogTest::GetString(uint64_t hii_handle, uint16_t id) {
  auto it = strings.find({hii_handle, id});
  return it == strings.end() ? std::u16string() : it->second;
}

uint16_t DialogTest::SetEngineString(uint16_t id, std::u16string_view text) {
  if (id == 0) {
    id = next_string_++;
    ++strings_made;
  }
  strings[{kEngine, id}] = std::u16string(text);
  return id;
}

bool DialogTest::Quits(const std::function<void()>& action) {
  bool quit = false;
  Then([&] {
    action();
    quit = session->app().quitting();
  });
  Run(1);
  return quit;
}

void DialogTest::PressKey(gui::KeyActionCode action, char16_t ch) {
  gui::KeyRecord k;
  k.unicode_char = ch;
  k.rest[0] = action;
  keys.queue.push_back(k);
}

gui::Bitmap DialogTest::Painted() {
  gui::Bitmap b = gui::Bitmap::Create(1024, 768).ReleaseValue();
  session->display().RenderFull(b);
  return b;
}

std::u16string DialogTest::Shown(const PageItemNode* node) {
  if (node == nullptr || node->widget == nullptr) return u"(none)";
  if (node->widget_type == WidgetType::kTextButton) {
    auto* b = static_cast<gui::TextButton*>(node->widget);
    return std::u16string(b->label()->text());
  }
  if (node->widget_type == WidgetType::kTextLabel) {
    return std::u16string(static_cast<gui::TextLabel*>(node->widget)->shown_text());
  }
  return u"(not text)";
}

PageItemNode* DialogTest::Find(PageItemNode* root, uint32_t local_id) {
  if (root == nullptr) return nullptr;
  if (root->local_id == local_id) return root;
  for (PageItemNode* c = root->first_child; c != nullptr; c = c->next) {
    if (PageItemNode* f = Find(c, local_id)) return f;
  }
  return nullptr;
}

base::Status DialogTest::ReadState(gui::PointerState& s) {
  if (!steps_.empty()) {
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }
  return pointer.ReadState(s);
}

// What the item events do for the dialogs: an active item's activation runs its row's handler with the detail.
void DialogTest::OnItemEvent(uint64_t context, uint32_t code, void* detail) {
  if (running == nullptr || context == 0 || context == ~uint64_t{0}) return;
  auto* record = reinterpret_cast<ItemRecord*>(context);  // NOLINT(performance-no-int-to-ptr)
  PageItemNode* password = running->dialogs->password.root();
  if (record->kind == kind::kControlCell && password != nullptr && FindItemByRecord(record, *password) != nullptr) {
    if (code < 25 && detail != nullptr)
      running->dialogs->password.Key(*record, static_cast<char16_t>(*static_cast<uint32_t*>(detail)), code);
    return;
  }
  if (code != gui::cb::kActivated || !record->gui) return;
  if (record->gui->handler_or_data == 0) return;
  auto handler = reinterpret_cast<ItemHandler>(record->gui->handler_or_data);  // NOLINT(performance-no-int-to-ptr)
  handler(context, reinterpret_cast<uint64_t>(detail));
}

}  // namespace setup::testing
