#include "setup/frontend/item_events.h"

#include <cstring>
#include <string_view>

#include "engine/boot/boot_entries.h"
#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_callbacks.h"
#include "engine/forms/question_fields.h"
#include "engine/variables/variable_cache.h"
#include "gui/runtime/application.h"
#include "gui/widgets/view.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/hot_keys.h"

namespace setup {
namespace {

using engine::EngineKind;
using engine::FormControl;

constexpr uint32_t kDeleteBootOptionVariable = 9;
constexpr uint32_t kDeleteDriverOptionVariable = 25;
constexpr uint16_t kNoPage = 0xFFFF;
constexpr uint16_t kScreenshotScanCode = 0x16;  // F12
constexpr uint32_t kBackspace = 12;
constexpr uint32_t kExitWithoutSaving = 2;  // the confirm dialog's actions
constexpr uint32_t kLeaveSetup = 16;
constexpr uint16_t kFavoritesFormId = 10003;
constexpr uint8_t kStorageBits = 0x30;
// Lists of the dialogs that Escape leaves.
constexpr uint32_t kListRoot = 0x1001B;
constexpr uint32_t kActionList = 0x1001C;
constexpr uint32_t kChangeList = 0x1002A;

ItemContext* g_context = nullptr;
int g_event_depth = 0;

bool HasCallback(const FormControl& control) { return (control.record().flags & engine::control_flag::kCallback) != 0; }

base::Status CallChanging(ItemContext& context, ItemRecord& record) {
  const std::optional<uint32_t> index = ControlIndexOf(context, record);
  if (!index) return base::kNotFound;
  return context.engine->questions().CallQuestionCallback(*index, engine::CallbackAction::kChanging);
}

void SaveNoOldValue(ItemContext& context) { context.engine->questions().SaveOldValue(nullptr); }

void SaveOldValueOf(ItemContext& context, ItemRecord& record) {
  const std::optional<uint32_t> index = ControlIndexOf(context, record);
  context.engine->questions().SaveOldValue(index ? &*index : nullptr);
}

void ShowReturnPage(ItemContext& context) {
  PageState* state = context.state;
  if (context.pages == nullptr || state == nullptr || state->return_page == nullptr) return;
  (void)context.pages->ShowPage(*state->return_page, state->return_item);
}

// The selection pop-up's state is the toolkit's, which the pop-up's own run sets.
bool PopupModalActive() { return gui::Host().Popup().modal_active; }

void EndPopupWithoutChoice(ItemContext& context) {
  gui::Host().Popup().confirmed = false;
  if (context.app != nullptr) context.app->QuitModal();
}

// Escape that no widget took, at the root of the "Advanced Mode" page: back to where the open form came from.
void EscapeAtAdvancedRoot(ItemContext& context) {
  PageState* state = context.state;
  if (state == nullptr || context.pages == nullptr || state->current_form_page == nullptr ||
      state->current_form_page->record == nullptr || !context.engine->has_tables()) {
    return;
  }
  base::Result<engine::SetupPage*> page =
      context.engine->tables().GetPageRecord(state->current_form_page->record->page_index);
  if (!page.ok()) return;
  const uint16_t parent = (*page)->parent_index;
  if (parent == 0) {
    if (PopupModalActive()) EndPopupWithoutChoice(context);
    ShowReturnPage(context);
  }
  state->going_back = true;
  if (state->favorites_navigation && state->favorites_depth == 1) {
    if (std::optional<uint32_t> favorites = context.pages->FindPageByFormId(kFavoritesFormId)) {
      (void)context.pages->OpenFormPage(*favorites);
      return;
    }
  }
  if (parent > 1) {
    (void)context.pages->OpenFormPage(parent);
    return;
  }
  (void)context.pages->ShowConfirmDialog(kExitWithoutSaving);
}

void OnCancel(ItemContext& context, ItemRecord& record) {
  if (record.origin == ItemOrigin::kEngine) {
    const FormControl* control = ControlOf(context, record);
    if (control != nullptr &&
        (control->record().kind == EngineKind::kDate || control->record().kind == EngineKind::kTime)) {
      RefreshAfterEvent(context, record);
    }
  }
  if (record.kind == kind::kAdvancedRoot) {
    EscapeAtAdvancedRoot(context);
    return;
  }
  // The roots of dialogs and lists: a popup's modal loop ends, else the page they were shown over comes back.
  if (record.kind == kind::kDialogRoot || record.kind == kind::kPasswordRoot || record.kind == kind::kSelectionList ||
      record.kind == kListRoot || record.kind == kActionList || record.kind == kChangeList) {
    if (PopupModalActive()) {
      EndPopupWithoutChoice(context);
    } else {
      ShowReturnPage(context);
    }
    return;
  }
  BehaviourOf(context, record).OnEvent(context, record, gui::cb::kClosed, nullptr);
}

void OnTick(ItemContext& context, ItemRecord& record, void* detail) {
  PageState* state = context.state;
  if (state == nullptr) return;
  if (detail != nullptr) {
    const uint32_t what = *static_cast<const uint32_t*>(detail);
    if (what == gui::cb::kResumeRefresh) state->refresh_ticks_allowed = true;
    if (what == gui::cb::kPauseRefresh) state->refresh_ticks_allowed = false;
  }
  if (record.kind == kind::kAdvancedRoot && context.pages != nullptr) {
    if (state->return_page != nullptr && state->refresh_ticks_allowed && state->current_form_page != nullptr &&
        context.pages->TickItemRefresh(*state->current_form_page)) {
      context.pages->ApplyItemDirtyLevels(*state->return_page);
    }
    return;
  }
  // A dialog that follows a clock (the date and time dialog) has its root's handler run.
  if (record.kind == kind::kDialogRoot) {
    RunPayloadHandler(record, detail);
    return;
  }
  BehaviourOf(context, record).OnEvent(context, record, gui::cb::kTick, detail);
}

void OnLabelClicked(ItemContext& context, ItemRecord& record) {
  PageState* state = context.state;
  if (record.origin != ItemOrigin::kEngine || state == nullptr || state->return_page == nullptr ||
      context.pages == nullptr) {
    return;
  }
  PageItemNode* node = FindItemByRecord(&record, *state->return_page);
  if (node == nullptr || node->parent == nullptr || node->parent->record == nullptr ||
      node->parent->record->kind != kind::kSetupRow || node->view() == nullptr) {
    return;
  }
  if (gui::View* next = gui::View::FindNextFocusable(node->view())) context.pages->SetFocus(next);
}

// A key that no widget took.
void OnKey(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) {
  const FormControl* control = ControlOf(context, record);
  const bool popup = PopupModalActive();
  const bool screenshot = context.app != nullptr && context.app->current_key().scan_code == kScreenshotScanCode;
  if (control != nullptr && control->record().kind == EngineKind::kPassword) {
    PasswordKey(context, code, detail);
  } else if (!popup && !screenshot && context.app != nullptr) {
    gui::KeyRecord key = context.app->current_key();
    RunGuiHotKey(context, key);
  }
  // A screen capture works everywhere, even in a popup.
  if (screenshot) {
    gui::KeyRecord key = context.app->current_key();
    RunGuiHotKey(context, key);
  }
}

void SetLanguageFromCache(ItemContext& context) {
  engine::VariableCache* cache = context.engine->variables().current();
  if (context.engine->tables().variable_count() <= 1 || cache == nullptr || cache->size() <= 1) return;
  const base::Buffer& data = (*cache)[engine::var_index::kLanguage].data;
  // The cache holds the ASCII code; it is read only up to its terminator or the end of the entry.
  size_t length = 0;
  while (length < data.size() && data[length] != 0) ++length;
  const std::string_view code(reinterpret_cast<const char*>(data.data()), length);
  if (code.empty() || code == context.engine->strings().engine_language()) return;
  context.engine->strings().SetEngineLanguage(code);
  if (context.state != nullptr) context.state->language_change_pending = true;
}

void NoteResetRequired(ItemContext& context, const FormControl& control) {
  if ((control.record().flags & engine::control_flag::kResetRequired) != 0) context.engine->post().reset_on_exit = 1;
}

}  // namespace

void SetItemEventContext(ItemContext* context) { g_context = context; }
ItemContext* GetItemEventContext() { return g_context; }

bool ItemEventRunning() { return g_event_depth > 0; }

void OnItemEvent(uint64_t context_value, uint32_t code, void* detail) {
  ItemContext* context = g_context;
  if (context == nullptr || context_value == ~uint64_t{0} || context_value == 0) return;
  ItemRecord& record = *reinterpret_cast<ItemRecord*>(context_value);
  // An event raised while another is handled (the focus that a page gives as it opens, say) shares its state:
  // loading the pages' copy again would undo what the outer reaction has done so far.
  const bool synced = context->pages != nullptr && context->state != nullptr && g_event_depth == 0;
  if (synced) context->pages->LoadPageState(*context->state);
  ++g_event_depth;
  DispatchItemEvent(*context, record, code, detail);
  --g_event_depth;
  // The pages learn where the reaction left them, unless it ended the visit's items.
  if (synced && g_context == context) context->pages->StorePageState(*context->state);
}

void DispatchItemEvent(ItemContext& context_ref, ItemRecord& record, uint32_t code, void* detail) {
  ItemContext* context = &context_ref;
  switch (code) {
    case 1:
    case 2:
      return;
    case gui::cb::kRowFocus:
    case gui::cb::kActivated:
      BehaviourOf(*context, record).OnEvent(*context, record, code, detail);
      return;
    case gui::cb::kClosed:
      OnCancel(*context, record);
      return;
    case gui::cb::kTick:
      OnTick(*context, record, detail);
      return;
    case gui::cb::kFocusEntered:
      if (context->state != nullptr) context->state->return_item = static_cast<ItemRecord*>(detail);
      return;
    case gui::cb::kLabelClicked:
      // An action row is all label: a click on it runs the action, as Enter does.
      if (const FormControl* control = ControlOf(*context, record);
          control != nullptr && control->record().kind == EngineKind::kAction) {
        BehaviourOf(*context, record).OnEvent(*context, record, gui::cb::kActivated, detail);
        return;
      }
      OnLabelClicked(*context, record);
      return;
    case gui::cb::kFocusGained:
    case gui::cb::kFocusLost:
    case gui::cb::kPointerIn:
    case gui::cb::kPointerOut:
    case gui::cb::kBeforeEdit:
      BehaviourOf(*context, record).OnEvent(*context, record, code, detail);
      return;
    default:
      OnKey(*context, record, code, detail);
      return;
  }
}

namespace {

// Buttons of the frames and tools whose activation runs the payload's action handler when they have one.
bool RunsActionHandler(uint32_t item_kind) {
  switch (item_kind) {
    case 0x10003:
    case 0x10004:
    case 0x1000A:
    case 0x1000B:
    case 0x1000C:
    case 0x1000D:
    case 0x10015:
    case 0x10018:
    case 0x10026:
    case 0x10038:
    case 0x10054:
      return true;
    default:
      return false;
  }
}

}  // namespace

void RunPayloadHandler(ItemRecord& record, void* detail) {
  if (!record.gui) return;
  uint64_t handler = record.gui->handler_or_data;
  if (RunsActionHandler(record.kind) && record.gui->action_handler != 0) handler = record.gui->action_handler;
  if (handler == 0) return;
  reinterpret_cast<ItemHandler>(handler)(reinterpret_cast<uint64_t>(&record), reinterpret_cast<uint64_t>(detail));
}

void MarkItemForReread(ItemContext& context, ItemRecord& record) {
  if (context.state == nullptr || context.state->return_page == nullptr) return;
  if (PageItemNode* node = FindItemByRecord(&record, *context.state->return_page)) {
    RaiseDirty(node->dirty, DirtyLevel::kValue);
  }
}

void RefreshAfterEvent(ItemContext& context, ItemRecord& record) {
  if (context.pages == nullptr) return;
  if (context.state != nullptr) context.state->item_event_in_progress = true;
  context.pages->RefreshAfterItemEvent(record);
  if (context.state != nullptr) context.state->item_event_in_progress = false;
}

bool IsPasswordKeyCode(uint32_t code) {
  return code < 25 && code != 1 && code != 2 && code != gui::cb::kRowFocus && code != gui::cb::kActivated &&
         code != gui::cb::kClosed && code != gui::cb::kTick;
}

void PasswordKey(ItemContext& context, uint32_t code, void* detail) {
  if (detail == nullptr) return;
  char16_t& typed = *static_cast<char16_t*>(detail);
  if ((typed >= 0x20 && typed <= 0x7E) || code == kBackspace) {
    if (context.pages != nullptr) (void)context.pages->PasswordDialogKey(typed);
    return;
  }
  typed = u'\u2000';
}

void ActivateSubmenu(ItemContext& context, ItemRecord& record) {
  const bool handled = DoSpecialControlAction(context, record);
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr || context.pages == nullptr) return;
  const uint16_t destination = control->record().destination_page;
  if (destination == kNoPage) return;
  SaveNoOldValue(context);
  if (HasCallback(*control)) {
    (void)context.pages->RebuildPopupPage(record);
    const base::Status status = CallChanging(context, record);
    // The callback may have rebuilt the tables: the control is looked up again.
    const FormControl* after = ControlOf(context, record);
    if (status.ok() || status == base::kUnsupported) {
      (void)context.pages->OpenFormPage(destination);
    } else if (after != nullptr) {
      (void)context.pages->OpenFormPage(after->record().page_index);
    }
    return;
  }
  if (!handled) (void)context.pages->OpenFormPage(destination);
}

void ActivateAction(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return;
  (void)context.engine->forms().walk().RouteActionConfig(control);
  if (HasCallback(*control)) {
    SaveNoOldValue(context);
    (void)CallChanging(context, record);
  }
}

void ChooseOneOf(ItemContext& context, ItemRecord& record, const void* detail) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr || detail == nullptr) return;
  if (!record.options && BuildItemOptionList(context, record).IsError()) return;
  uint32_t index = 0;
  std::memcpy(&index, detail, sizeof index);
  if (index >= record.options->entries.size()) return;
  const uint64_t value = record.options->entries[index].value;
  uint8_t bytes[8] = {};
  std::memcpy(bytes, &value, 8);
  const QuestionPlace place = PlaceOf(context, *control);
  if (place.width == 0 || place.width > 8) return;
  if (BehaviourOf(context, record).WriteValue(context, record, base::Bytes(bytes, place.width)).IsError()) return;
  if (HasCallback(*control) && CallChanging(context, record).IsError()) {
    MarkItemForReread(context, record);
    return;
  }
  control = ControlOf(context, record);
  if (control == nullptr) return;
  NoteResetRequired(context, *control);
  const uint32_t variable = control->record().variable_index;
  if (variable == engine::var_index::kLanguage) {
    const uint16_t language = static_cast<uint16_t>(index);
    (void)context.engine->variables().SetCachedOrderValue(engine::var_index::kLanguage, 0, 2,
                                                          reinterpret_cast<const uint8_t*>(&language));
    SetLanguageFromCache(context);
  }
  PageState* state = context.state;
  if ((variable == kDeleteBootOptionVariable || variable == kDeleteDriverOptionVariable) && index > 0) {
    const uint16_t number = static_cast<uint16_t>(value);
    if (variable == kDeleteBootOptionVariable) {
      (void)engine::DeleteBootOption(*context.engine, number);
    } else {
      (void)engine::DeleteDriverOption(*context.engine, number);
    }
    if (state != nullptr && state->return_page != nullptr && state->return_page->record != nullptr) {
      OpenLinkedForm(context, *state->return_page, state->return_page->record->page_index);
    }
  }
  if (context.pages == nullptr || state == nullptr) return;
  if (state->language_change_pending) {
    context.pages->RefreshBasePages();
    if (state->return_page != nullptr) context.pages->ApplyItemDirtyLevels(*state->return_page);
  } else if (state->current_form_page != nullptr) {
    context.pages->RefreshItemTreeValues(*state->current_form_page);
    context.pages->ApplyItemDirtyLevels(*state->current_form_page);
  }
}

base::Status WriteDateTime(ItemContext& context, ItemRecord& record, base::Bytes value, bool date) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return base::kNotFound;
  engine::PageWalk& walk = context.engine->forms().walk();
  // The fields not given keep what the question's own storage holds now.
  base::Result<uefi::Time> now = walk.GetDateTimeQuestionValue(*control);
  uefi::Time time = now.ok() ? *now : uefi::Time{};
  if (date) {
    if (value.size() < 4) return base::kInvalidParameter;
    time.Year = static_cast<uint16_t>(value[0] | (value[1] << 8));
    time.Month = value[2];
    time.Day = value[3];
  } else {
    if (value.size() < 7) return base::kInvalidParameter;
    time.Hour = value[4];
    time.Minute = value[5];
    time.Second = value[6];
  }
  SaveOldValueOf(context, record);
  return walk.SetDateTimeQuestionValue(*control, time);
}

void ChangeDateTime(ItemContext& context, ItemRecord& record, const void* detail, bool date) {
  if (detail == nullptr) {
    RefreshAfterEvent(context, record);
    return;
  }
  const base::Bytes value(static_cast<const uint8_t*>(detail), date ? 4 : sizeof(uefi::Time));
  if (WriteDateTime(context, record, value, date).IsError()) {
    RefreshAfterEvent(context, record);
    return;
  }
  const FormControl* control = ControlOf(context, record);
  if (control != nullptr && HasCallback(*control)) {
    const base::Bytes op = control->question_opcode();
    const bool date_or_time = !op.empty() && (op[0] == engine::ifr::kDate || op[0] == engine::ifr::kTime);
    if (date_or_time && op.size() > engine::question::kHeaderEnd &&
        (op[engine::question::kHeaderEnd] & kStorageBits) == 0 && CallChanging(context, record).IsError()) {
      MarkItemForReread(context, record);
    }
  }
  RefreshAfterEvent(context, record);
}

bool DoSpecialControlAction(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return false;
  // Only entries of expanded special controls name an entry; the others have nothing special to do.
  const std::optional<SpecialEntry> entry = SpecialEntryOf(context, record);
  if (!entry) return false;
  return RunSpecialEntry(context, record, *entry);
}

void OpenLinkedForm(ItemContext& context, PageItemNode& form_page, uint32_t page_index) {
  PageState* state = context.state;
  if (state == nullptr || context.pages == nullptr) return;
  state->return_page = &form_page;
  state->return_item = form_page.record;
  context.engine->tables().current_page_index = page_index;
  if (form_page.first_child != nullptr) (void)context.pages->RefreshFormRows(*form_page.first_child);
  RefreshSpecialRows(context, form_page, page_index);
  base::Result<engine::SetupPage*> page = context.engine->tables().GetPageRecord(page_index);
  if (page.ok() && form_page.first_child != nullptr) {
    if (PageItemNode* links = FindItemByStyleId(*form_page.first_child, 0x1003)) {
      for (PageItemNode* link = links->first_child; link != nullptr; link = link->next) {
        if (link->record != nullptr && link->record->form_id == (*page)->form_id) {
          state->return_item = link->record;
          break;
        }
      }
    }
  }
  (void)context.pages->ShowPage(form_page, state->return_item);
}

void OpenLinkedFormByKey(ItemContext& context, uint32_t page_index) {
  if (context.state == nullptr || !context.engine->has_tables()) return;
  for (PageItemNode* node : context.state->form_page_links) {
    if (node == nullptr || node->record == nullptr || node->record->page_index != page_index) continue;
    base::Result<engine::SetupPage*> page = context.engine->tables().GetPageRecord(page_index);
    if (!page.ok() || (*page)->hii_handle == 0 || (*page)->hii_handle == engine::kRemovedPageHandle) continue;
    OpenLinkedForm(context, *node, page_index);
    return;
  }
}

base::Status LeaveCurrentForm(ItemContext& context) {
  if (context.state == nullptr || context.pages == nullptr || !context.engine->has_tables()) return base::kUnsupported;
  engine::FormTables& tables = context.engine->tables();
  const uint32_t current = tables.current_page_index;
  for (PageItemNode* node : context.state->form_page_links) {
    if (node == nullptr || node->record == nullptr || node->record->page_index != current) continue;
    base::Result<engine::SetupPage*> page = tables.GetPageRecord(current);
    if (!page.ok() || (*page)->hii_handle == 0 || (*page)->hii_handle == engine::kRemovedPageHandle) continue;
    if ((*page)->parent_index > 1) {
      OpenLinkedFormByKey(context, (*page)->parent_index);
      return base::kUnsupported;
    }
    (void)context.pages->ShowConfirmDialog(kLeaveSetup);
    return base::kSuccess;
  }
  return base::kUnsupported;
}

uint8_t DaysInMonth(uint16_t year, uint8_t month) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void ChangeDateRecord(DateRecord& record, DateField field, uint16_t value) {
  auto clamp = [](uint16_t v, uint16_t low, uint16_t high) -> uint16_t {
    return v < low ? low : (v > high ? high : v);
  };
  switch (field) {
    case DateField::kYear:
      record.year = clamp(value, 1998, 2097);
      break;
    case DateField::kMonth:
      record.month = static_cast<uint8_t>(clamp(value, 1, 12));
      break;
    case DateField::kDay:
      record.day = static_cast<uint8_t>(clamp(value, 1, DaysInMonth(record.year, record.month)));
      return;
    case DateField::kHour:
      record.hour = value > 23 ? 0 : static_cast<uint8_t>(value);
      return;
    case DateField::kMinute:
      record.minute = value > 59 ? 0 : static_cast<uint8_t>(value);
      return;
    case DateField::kSecond:
      record.second = value > 59 ? 0 : static_cast<uint8_t>(value);
      return;
  }
  // A new month or year: a day past the month's end becomes its last day.
  const uint8_t last = DaysInMonth(record.year, record.month);
  if (record.day > last) record.day = last;
}

}  // namespace setup
