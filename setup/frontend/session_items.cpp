#include "setup/frontend/session_items.h"

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_fields.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/timing_cells.h"

namespace setup {
namespace {

void RaiseValues(PageItemNode& node) {
  if (node.record != nullptr) RaiseDirty(node.dirty, DirtyLevel::kValue);
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) RaiseValues(*c);
}

}  // namespace

// What the items ask of the visit's pages, display and dialogs; a form page opens through the visit's "Advanced
// Mode" page, and answers EFI_UNSUPPORTED while there is none.
class SessionItems::Services final : public PageServices {
 public:
  explicit Services(SetupSession& session) : session_(session) {}

  base::Status ShowPage(PageItemNode& page, ItemRecord* focus) override {
    session_.display().ShowPage(&page, focus);
    return base::kSuccess;
  }
  void ApplyItemDirtyLevels(PageItemNode& page) override { session_.display().ApplyItemDirtyLevels(page); }
  void RefreshItemTreeValues(PageItemNode& page) override { RaiseValues(page); }
  // Every main page reads its values again (after a change of language, every text): the one shown applies them
  // when asked, the others when they are next shown.
  void RefreshBasePages() override {
    if (PageItemNode* advanced = session_.pages().advanced_root()) RaiseValues(*advanced);
    if (QvVisit* qv = session_.pages().qv(); qv != nullptr && qv->page() != nullptr && qv->page()->root()) {
      RaiseValues(*qv->page()->root());
    }
    if (PageItemNode* form = session_.pages().current_form_page) RaiseValues(*form);
  }
  void RefreshAfterItemEvent(ItemRecord&) override {
    PageItemNode* page = session_.pages().current_form_page;
    if (page == nullptr) page = session_.pages().return_page;
    if (page == nullptr) return;
    RaiseValues(*page);
    session_.display().ApplyItemDirtyLevels(*page);
  }
  void MarkNumericItemsStale(PageItemNode& cell) override { RaiseDirty(cell.dirty, DirtyLevel::kValue); }
  bool TickItemRefresh(PageItemNode& form_page) override {
    AdvancedModePage* advanced = AdvancedModePage::Current();
    const bool on_main_page = advanced != nullptr && session_.pages().return_page == &advanced->root();
    return session_.display().TickItemRefresh(form_page, on_main_page);
  }
  std::optional<uint32_t> FindPageByFormId(uint16_t form_id) override {
    return session_.pages().FindPageByFormId(form_id);
  }
  base::Status OpenFormPage(uint32_t page_index) override {
    AdvancedModePage* advanced = AdvancedModePage::Current();
    if (advanced == nullptr) return base::kUnsupported;
    return advanced->OpenFormPage(page_index) ? base::kSuccess : base::kNotFound;
  }
  base::Status ShowConfirmDialog(uint32_t code) override {
    ConfirmDialog& confirm = session_.dialogs().confirm;
    switch (static_cast<ConfirmCode>(code)) {
      case ConfirmCode::kExit:
        confirm.AskExitWithoutSaving();
        return base::kSuccess;
      case ConfirmCode::kLeaveAdvanced:
        confirm.Ask(question::kExit, ConfirmCode::kLeaveAdvanced);
        return base::kSuccess;
      case ConfirmCode::kSaveAndReset:
        confirm.Ask(question::kSaveAndReset, ConfirmCode::kSaveAndReset);
        return base::kSuccess;
      case ConfirmCode::kSaveAndExit:
        confirm.AskSaveAndExit();
        return base::kSuccess;
      default:
        return base::kUnsupported;
    }
  }
  base::Status RunExitAction(uint32_t index) override {
    return setup::RunExitAction(session_.dialogs(), static_cast<uint16_t>(index)) ? base::kSuccess : base::kUnsupported;
  }
  base::Status ShowPasswordDialog(ItemRecord& record) override {
    session_.dialogs().password.Open(record);
    return base::kSuccess;
  }
  base::Status PasswordDialogKey(char16_t key) override {
    session_.dialogs().password.KeyInFocusedField(key);
    return base::kSuccess;
  }
  base::Status RebuildPopupPage(ItemRecord& record) override {
    PopupDialogs& popups = session_.dialogs().popups;
    if (popups.popup_root() == nullptr) return base::kNotReady;
    popups.SetPopupListControl(*popups.popup_root(), record);
    return base::kSuccess;
  }
  void SetFocus(gui::View* view) override { session_.gui().focus().SetFocus(view); }
  bool PointerBusy() override {
    protocols::PointerDevice* pointer = session_.pointer();
    return pointer != nullptr && pointer->IsBusy != nullptr && pointer->IsBusy(pointer) != 0;
  }
  void LoadPageState(PageState& state) override {
    SetupPages& pages = session_.pages();
    state.current_page = session_.display().current_page();
    state.return_page = pages.return_page;
    state.return_item = pages.return_item;
    state.current_form_page = pages.current_form_page;
    state.current_form_id = pages.current_form_id;
  }
  void StorePageState(const PageState& state) override {
    SetupPages& pages = session_.pages();
    pages.return_page = state.return_page;
    pages.return_item = state.return_item;
    pages.current_form_page = state.current_form_page;
    pages.current_form_id = state.current_form_id;
  }
  void OnSaveAndExitKey() override { session_.dialogs().confirm.OnSaveAndExitKey(); }
  void OnPreviousValuesKey() override { session_.dialogs().confirm.OnPreviousValuesKey(); }
  void OnDefaultsKey() override { session_.dialogs().confirm.OnDefaultsKey(); }
  void OnHelpKey() override { session_.dialogs().confirm.OnHelpKey(); }
  void OnEscapeKey() override { session_.dialogs().confirm.OnEscapeKey(); }

 private:
  SetupSession& session_;
};

// The display code reads values, controls and data records through the items' behaviours.
class SessionItems::Reader final : public ItemReader {
 public:
  explicit Reader(ItemContext& context) : context_(context) {}

  std::optional<base::Buffer> ReadValue(ItemRecord& record) override {
    if (context_.pages != nullptr && context_.state != nullptr && !ItemEventRunning()) {
      context_.pages->LoadPageState(*context_.state);
    }
    std::optional<ItemValue> value = GetItemValue(context_, record);
    if (!value) return std::nullopt;
    return std::move(value->bytes);
  }
  std::optional<Control> ControlOf(const ItemRecord& record) override {
    const engine::FormControl* control = setup::ControlOf(context_, record);
    if (control == nullptr) return std::nullopt;
    Control out;
    out.engine_kind = static_cast<uint16_t>(control->record().kind);
    out.read_only = (control->record().flags & engine::control_flag::kReadOnly) != 0;
    out.condition = context_.engine->forms().conditions().EvaluateConditions(*control);
    return out;
  }
  std::unique_ptr<gui::DataRecord> WidgetData(PageItemNode& node) override { return BuildWidgetData(context_, node); }
  Refreshed RefreshItem(ItemRecord& record, bool callbacks_allowed) override {
    if (context_.pages != nullptr && context_.state != nullptr) context_.pages->LoadPageState(*context_.state);
    Refreshed out;
    if (const engine::FormControl* control = setup::ControlOf(context_, record)) {
      const uint32_t value = (control->record().flags & engine::control_flag::kRefreshPeriodMask) >> 8;
      out.next_countdown = NextRefreshCountdown(control->record().kind, value, record.refresh_period);
    } else {
      out.next_countdown = record.refresh_period;
    }
    const ItemBehaviour::TickResult tick = BehaviourOf(context_, record).Tick(context_, record, callbacks_allowed);
    out.read = tick.read;
    out.change = tick.change;
    out.reread = tick.reread;
    return out;
  }

 private:
  ItemContext& context_;
};

// Form pages build their rows with the one row builder.
class SessionItems::Rows final : public FormRowSource {
 public:
  explicit Rows(ItemContext& context) : context_(context) {}

  void AppendControlRows(PageItemNode& list, uint32_t page_index, uint32_t position, RowFocusHandler focus) override {
    RowOptions options;
    options.row_focus = focus;
    PageItemNode* row =
        BuildControlRow(context_, list, context_.engine->tables().HandleAt(page_index, position), options);
    // The memory pages' timing settings show what the memory controller runs with beside them.
    base::Result<engine::SetupPage*> page = context_.engine->tables().GetPageRecord(page_index);
    if (row != nullptr && page.ok()) AddMemoryTimingCells(context_, *row, (*page)->form_id);
  }
  std::u16string HelpOf(const ItemRecord& row) override {
    ItemRecord& record = const_cast<ItemRecord&>(row);
    std::optional<ItemValue> help = ReadHelp(context_, record);
    if (!help) return {};
    return std::u16string(gui::TextOf(help->bytes));
  }
  uint64_t IdentityOf(const ItemRecord& row) override {
    // The form and question: what stays the same when the tables are rebuilt.
    const engine::FormControl* control = setup::ControlOf(context_, row);
    if (control == nullptr || !context_.engine->has_tables()) return 0;
    base::Result<engine::SetupPage*> page = context_.engine->tables().GetPageRecord(control->record().page_index);
    if (!page.ok()) return 0;
    const uint64_t question =
        control->record().question_id != 0 ? control->record().question_id : 0x10000u + row.control.position;
    return (uint64_t{(*page)->form_id} << 32) | question;
  }

 private:
  ItemContext& context_;
};

SessionItems::SessionItems(SetupSession& session)
    : services_(std::make_unique<Services>(session)),
      reader_(std::make_unique<Reader>(context_)),
      rows_(std::make_unique<Rows>(context_)) {
  context_.engine = &session.engine();
  context_.app = &session.gui().app();
  context_.pages = services_.get();
  context_.state = &state_;
  context_.behaviours = &behaviours_;
  SetItemEventContext(&context_);
}

ItemReader& SessionItems::reader() { return *reader_; }
FormRowSource& SessionItems::rows() { return *rows_; }

SessionItems::~SessionItems() {
  if (GetItemEventContext() == &context_) SetItemEventContext(nullptr);
}

}  // namespace setup
