// Special controls: a template stands for one row per entry of one of the engine's lists (boot options, driver
// options, languages). Each entry gets its own copy of the template, whose condition tests the entry's index, and
// is matched to its template by the handle that its rows keep.
#include <cstring>

#include "engine/boot/boot_choices.h"
#include "engine/boot/boot_entries.h"
#include "engine/boot/launch.h"
#include "engine/core/engine.h"
#include "engine/driver_health/driver_health.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/strings/hii_strings.h"
#include "engine/variables/variable_cache.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/form_pages.h"
#include "setup/frontend/style_table.h"

namespace setup {
namespace {

using engine::FormControl;
namespace special_kind = engine::special_kind;

constexpr uint16_t kTemplateValue = 0xFFFF;
constexpr uint32_t kExitActions = 2;       // the list kind whose entries are the exit questions
constexpr uint16_t kPopupExitAction = 12;  // exit actions that open the selection pop-up
constexpr uint16_t kPopupExitActionAlternate = 13;
constexpr uint32_t kConfirmSaveAndReset = 9;  // the confirm dialog's action
constexpr uint32_t kRoomForOptions = 64;      // generated choices that a copy's code has room for

bool IsOneOf(const FormControl& control) {
  const base::Bytes op = control.question_opcode();
  return !op.empty() && op[0] == engine::ifr::kOneOf;
}

// The EQ_ID_VAL (or first EQ_ID_VAL_LIST value) of the copy's governing condition, in the copy's own code.
uint8_t* TestedValue(ItemContext& context, FormControl& copy) {
  engine::PageWalk& walk = context.engine->forms().walk();
  const std::optional<engine::ConditionProbe> probe = walk.FindConditionOpcode(copy, walk.FindConditionVarIndex(copy));
  if (!probe) return nullptr;
  const base::Bytes op = engine::OpcodeBytes(probe->opcode);
  const size_t at = !op.empty() && op[0] == engine::ifr::kEqIdVal ? 4 : 6;
  if (op.size() < at + 2) return nullptr;
  return const_cast<uint8_t*>(probe->opcode) + at;
}

void SetQuestionOffset(FormControl& copy, uint16_t offset) {
  const base::Bytes op = copy.question_opcode();
  if (op.size() < engine::question::kVarOffset + 2) return;
  uint8_t* at = const_cast<uint8_t*>(op.data()) + engine::question::kVarOffset;
  at[0] = static_cast<uint8_t>(offset);
  at[1] = static_cast<uint8_t>(offset >> 8);
}

void SetPromptId(FormControl& copy, uint16_t id) {
  const base::Bytes op = copy.question_opcode();
  if (op.size() < 4) return;
  uint8_t* at = const_cast<uint8_t*>(op.data()) + engine::question::kPrompt;
  at[0] = static_cast<uint8_t>(id);
  at[1] = static_cast<uint8_t>(id >> 8);
  copy.record().prompt = id;
}

// The string for an entry's prompt: the id the replaced row had, else the one this entry got before in this boot,
// else a new one, which is remembered.
uint16_t PromptString(ItemContext& context, const FormControl& copy, uint16_t entry, std::u16string_view text,
                      uint16_t reuse) {
  engine::FormsState& state = context.engine->tables().state;
  const engine::SetupControl& r = copy.record();
  size_t known = state.entry_strings.size();
  for (size_t i = 0; i < state.entry_strings.size(); ++i) {
    const engine::EntryString& e = state.entry_strings[i];
    if (e.formset == r.hii_handle && e.question_id == r.question_id && e.entry == entry) known = i;
  }
  if (reuse == 0 && known < state.entry_strings.size()) reuse = state.entry_strings[known].string_id;
  std::u16string terminated(text);
  const uint16_t id =
      context.engine->forms().walk().SetStringInAllLanguages(engine::HandleOf(r.hii_handle), reuse, terminated.c_str());
  if (id != engine::kNoStringId && id != 0) {
    if (known < state.entry_strings.size()) {
      state.entry_strings[known].string_id = id;
    } else {
      (void)state.entry_strings.Append(engine::EntryString{r.hii_handle, r.question_id, entry, id});
    }
  }
  return id;
}

// A copy of the template that still reads the template's code; it gets code of its own (OwnCode) before anything
// in it changes.
std::unique_ptr<FormControl> ShareTemplate(const FormControl& source) {
  base::Result<FormControl> made = FormControl::Create(source.bytes());
  if (!made.ok()) return nullptr;
  auto copy = std::make_unique<FormControl>(std::move(*made));
  copy->set_package(source.package());
  return copy;
}

// The copy's condition tests `index`, in code of its own.
bool TestIndex(ItemContext& context, FormControl& copy, uint16_t index) {
  uint8_t* tested = TestedValue(context, copy);
  if (tested == nullptr) return false;
  tested[0] = static_cast<uint8_t>(index);
  tested[1] = static_cast<uint8_t>(index >> 8);
  return true;
}

// A copy of the template with its own code (the question without its options), its condition testing `index`.
std::unique_ptr<FormControl> CopyTemplate(ItemContext& context, const FormControl& source, uint16_t index) {
  std::unique_ptr<FormControl> copy = ShareTemplate(source);
  if (!copy || !context.engine->forms().walk().CloneControlOpcodes(kRoomForOptions, *copy).ok()) return nullptr;
  if (!TestIndex(context, *copy, index)) return nullptr;
  return copy;
}

uint16_t ListCount(ItemContext& context, const SpecialDescriptor& descriptor) {
  if (descriptor.kind == special_kind::kLanguages) return 1;
  engine::VariableCaches& caches = context.engine->variables();
  // The health lists are counted as they are now: the drivers here, the controllers when their driver was chosen.
  if (descriptor.kind == special_kind::kHealthDrivers) (void)engine::WriteDriverHealthCount();
  if (descriptor.variable == engine::var_index::kFormLinks || descriptor.kind == special_kind::kHealthDrivers ||
      descriptor.kind == special_kind::kHealthEntries) {
    (void)caches.RefreshCachedVariable(descriptor.variable);
  }
  uint8_t bytes[2] = {};
  if (caches.ReadCachedValue(descriptor.variable, 0, 2, bytes, engine::Defaults::kCurrent).IsError()) return 0;
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The i-th formset linked under the dynamic parent: its first page (the top page of its forms).
std::optional<uint32_t> LinkedFormsetPage(ItemContext& context, uint16_t index) {
  engine::FormTables& tables = context.engine->tables();
  uint16_t seen = 0;
  for (uint32_t p = 1; p < tables.page_count(); ++p) {
    const engine::SetupPage& page = **tables.GetPageRecord(p);
    if ((page.flags & engine::page_flag::kUnderDynamicParent) == 0 || page.hii_handle == 0 ||
        page.hii_handle == engine::kRemovedPageHandle) {
      continue;
    }
    if (seen++ == index) return p;
  }
  return std::nullopt;
}

// The prompt of a submenu entry: a boot entry is named by its option, a formset link by its formset's top page,
// which the link then opens. False when the entry has nothing to stand for.
bool NameSubmenuEntry(ItemContext& context, FormControl& copy, const SpecialDescriptor& descriptor, uint16_t index,
                      uint16_t reuse) {
  if (descriptor.kind == special_kind::kFormsetLinks) {
    const std::optional<uint32_t> page = LinkedFormsetPage(context, index);
    if (!page) return false;
    const engine::SetupPage& target = **context.engine->tables().GetPageRecord(*page);
    copy.record().hii_handle = target.hii_handle;
    copy.record().destination_page = static_cast<uint16_t>(*page);
    SetPromptId(copy, target.title);
    (void)reuse;
    return true;
  }
  std::u16string name;
  if (descriptor.kind == special_kind::kBootEntries) {
    const char16_t* text = engine::GetBootEntryName(*context.engine, index, true);
    if (text == nullptr) return true;
    name = text;
  } else if (descriptor.kind == special_kind::kDriveSecurity) {
    // The drive's label ("P0:model"), its record loaded into the page's copy first.
    engine::Engine& engine = *context.engine;
    engine.hdd().current_index = index;
    engine::RefreshHddSecurityPage(engine);
    const uefi::StringId label = engine::UpdateHddSecurityVariable(engine, index);
    engine::HddDriveEntry* drive = engine::GetHddDrive(engine, index);
    if (label == 0 || drive == nullptr) return false;
    base::Result<base::Text> text = engine.strings().GetHiiString(drive->strings, label);
    if (!text.ok()) return false;
    name.assign(text->c_str(), text->length());
  } else if (descriptor.kind == special_kind::kHealthDrivers) {
    base::Result<base::Text> text = engine::GetDriverHealthName(*context.engine, index);
    if (!text.ok()) return false;
    name.assign(text->c_str(), text->length());
  } else if (descriptor.kind == special_kind::kHealthEntries) {
    engine::DriverHealthState& health = context.engine->health();
    if (index >= health.nodes.size()) return false;
    base::Result<base::Text> text = engine::GetControllerHealthName(*context.engine, health.nodes[index]);
    if (!text.ok()) return false;
    name.assign(text->c_str(), text->length());
  } else {
    return true;
  }
  const uint16_t id = PromptString(context, copy, index, name, reuse);
  if (id != engine::kNoStringId) SetPromptId(copy, id);
  return true;
}

// An order question's entry: its choices, "<prompt> n", and its place in the order. The copy shares the template's
// code on entry: the choices are made from the template's first option into code of the copy's own, which the
// rest then changes. False when the copy could not get code of its own.
bool BuildOrderEntry(ItemContext& context, const FormControl& source, FormControl& copy,
                     const SpecialDescriptor& descriptor, uint16_t index, uint16_t number, uint16_t reuse) {
  const uint32_t own_variable = copy.record().variable_index;
  base::Status choices = base::kUnsupported;
  if (descriptor.kind == special_kind::kBootEntries && own_variable == engine::var_index::kBootOrder) {
    choices = context.engine->choices().BuildOptionChoices(engine::ChoiceList::kBoot, copy, index);
  } else if (descriptor.kind == special_kind::kDriverEntries && own_variable == engine::var_index::kDriverOrder) {
    choices = context.engine->choices().BuildOptionChoices(engine::ChoiceList::kDriver, copy, index);
  } else if (descriptor.kind == special_kind::kLanguages) {
    choices = engine::BuildLanguageChoices(*context.engine, copy);
  }
  if (choices.IsError() && !context.engine->forms().walk().CloneControlOpcodes(kRoomForOptions, copy).ok()) {
    return false;
  }
  if (!TestIndex(context, copy, index)) return false;
  // The language's choices took its prompt into the engine's package with them; it has no number.
  if (descriptor.kind != special_kind::kLanguages || choices.IsError()) {
    std::u16string prompt = u" ";
    const uint16_t prompt_id = engine::GetQuestionPrompt(source.question_opcode());
    if (prompt_id != 0) {
      base::Result<base::Text> text =
          context.engine->strings().GetHiiString(engine::HandleOf(source.record().hii_handle), prompt_id);
      if (text.ok() && !text->empty()) prompt.assign(text->c_str(), text->length());
    }
    const uint16_t id = PromptString(context, copy, index, NumberedPrompt(prompt, number), reuse);
    if (id != engine::kNoStringId) SetPromptId(copy, id);
  }
  // An entry of the boot or driver order stands for its place in the order: its copy reads and writes that word.
  if (own_variable == engine::var_index::kBootOrder || own_variable == engine::var_index::kDriverOrder) {
    SetQuestionOffset(copy, static_cast<uint16_t>(index * 2));
  }
  return true;
}

// The rows of a form page: the page's item list (the page itself when it is one).
PageItemNode* ItemListOf(PageItemNode& node) {
  if (node.record != nullptr && node.record->kind == kind::kFormItemList) return &node;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = ItemListOf(*c)) return found;
  }
  return nullptr;
}

bool IsEntryOf(const ItemRecord* record, const engine::ControlHandle& handle) {
  return record != nullptr && record->owned_copy && record->control.page == handle.page &&
         record->control.position == handle.position;
}

}  // namespace

std::u16string NumberedPrompt(std::u16string_view prompt, uint32_t number) {
  std::u16string out;
  const size_t at = prompt.find(u"%d");
  if (at == std::u16string_view::npos) return std::u16string(prompt);
  out.assign(prompt.substr(0, at));
  char16_t digits[12];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0 && n < sizeof digits / sizeof digits[0]);
  while (n > 0) out.push_back(digits[--n]);
  out.append(prompt.substr(at + 2));
  return out;
}

std::optional<SpecialDescriptor> DescribeSpecial(ItemContext& context, const FormControl& control) {
  if (context.engine == nullptr || control.condition_code().empty()) return std::nullopt;
  engine::PageWalk& walk = context.engine->forms().walk();
  engine::SpecialVariableRecord special;
  if (walk.GetConditionValue(control, special) != kTemplateValue) return std::nullopt;
  switch (special.kind) {
    case special_kind::kBootEntries:
    case special_kind::kDriverEntries:
    case special_kind::kLanguages:
    case special_kind::kFormsetLinks:
    case special_kind::kDriveSecurity:
    case special_kind::kHealthDrivers:
    case special_kind::kHealthEntries:
      return SpecialDescriptor{special.kind, special.flags, walk.FindConditionVarIndex(control)};
    default:
      return std::nullopt;
  }
}

std::optional<SpecialEntry> SpecialEntryOf(ItemContext& context, const ItemRecord& record) {
  if (record.origin != ItemOrigin::kEngine || !context.engine->has_tables()) return std::nullopt;
  if (record.control_copy == nullptr) {
    // A control of its own that names an entry by the value its condition tests (the exit actions).
    base::Result<FormControl*> control = context.engine->tables().Resolve(record.control);
    if (!control.ok() || (*control)->condition_code().empty()) return std::nullopt;
    engine::PageWalk& walk = context.engine->forms().walk();
    engine::SpecialVariableRecord special;
    const uint16_t index = walk.GetConditionValue(**control, special);
    if (special.kind != kExitActions || index == engine::PageWalk::kNoConditionValue || index == kTemplateValue) {
      return std::nullopt;
    }
    return SpecialEntry{index, {special.kind, special.flags, walk.FindConditionVarIndex(**control)}};
  }
  base::Result<FormControl*> source = context.engine->tables().Resolve(record.control);
  if (!source.ok()) return std::nullopt;
  const std::optional<SpecialDescriptor> descriptor = DescribeSpecial(context, **source);
  if (!descriptor) return std::nullopt;
  const uint16_t index = context.engine->forms().walk().GetConditionValue(*record.control_copy);
  if (index == engine::PageWalk::kNoConditionValue || index == kTemplateValue) return std::nullopt;
  return SpecialEntry{index, *descriptor};
}

bool RunSpecialEntry(ItemContext& context, ItemRecord& record, const SpecialEntry& entry) {
  if ((entry.descriptor.flags & special_flag::kEntryAction) == 0) return false;
  if (entry.descriptor.kind == kExitActions) {
    if (context.pages == nullptr) return true;
    // The two pop-up actions list their choices over the page they were chosen on: the page is shown again and
    // the selection pop-up is made anew for this row before its action runs.
    if (entry.index == kPopupExitAction || entry.index == kPopupExitActionAlternate) {
      PageState* state = context.state;
      if (state != nullptr && state->return_page != nullptr) {
        (void)context.pages->ShowPage(*state->return_page, state->return_item);
      }
      (void)context.pages->RebuildPopupPage(record);
    }
    // The exit question of the entry's value; an action nothing answers still counts as handled, so that the row's
    // link is not followed.
    (void)context.pages->RunExitAction(entry.index);
    return true;
  }
  // The drive and health entries act and then follow their row's link to the page that shows the result.
  switch (entry.descriptor.kind) {
    case special_kind::kDriveSecurity:
      context.engine->hdd().current_index = entry.index;
      engine::RefreshHddSecurityPage(*context.engine);
      return false;
    case special_kind::kHealthDrivers:
      (void)engine::RebuildDriverHealthList(*context.engine, entry.index);
      return false;
    case special_kind::kHealthEntries: {
      engine::SetupControl* control = record.control_copy != nullptr ? &record.control_copy->record() : nullptr;
      engine::ProcessDriverHealthNode(*context.engine, control, entry.index);
      return false;
    }
    default:
      break;
  }
  if (entry.descriptor.kind != special_kind::kBootEntries) return false;
  if (context.engine->post().reset_on_exit != 0) {
    if (context.pages != nullptr) (void)context.pages->ShowConfirmDialog(kConfirmSaveAndReset);
    return true;
  }
  (void)engine::BootEntryByIndex(*context.engine, entry.index);
  // Back from the boot (failed or finished): the page is shown again as it is now.
  PageState* state = context.state;
  if (context.pages != nullptr && state != nullptr && state->return_page != nullptr) {
    context.pages->RefreshItemTreeValues(*state->return_page);
    context.pages->ApplyItemDirtyLevels(*state->return_page);
    (void)context.pages->ShowPage(*state->return_page, state->return_item);
  }
  (void)record;
  return true;
}

size_t ExpandSpecialControl(ItemContext& context, PageItemNode& parent, engine::ControlHandle template_handle,
                            const RowOptions& options, std::span<const uint16_t> reuse) {
  base::Result<FormControl*> found = context.engine->tables().Resolve(template_handle);
  if (!found.ok()) return 0;
  const FormControl& source = **found;
  const std::optional<SpecialDescriptor> descriptor = DescribeSpecial(context, source);
  if (!descriptor) return 0;
  const uint16_t count = ListCount(context, *descriptor);
  const bool one_of = IsOneOf(source);
  // Other drivers' formsets hang under the page that lists them.
  if (descriptor->kind == special_kind::kFormsetLinks) {
    context.engine->tables().state.dynamic_parent_page = source.record().page_index;
  }
  RowOptions place = options;
  size_t made = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const bool boot_list = descriptor->variable == engine::var_index::kBootOptionCount ||
                           descriptor->variable == engine::var_index::kBootMenuCount;
    if (boot_list && !one_of && engine::IsBootEntryDisabled(*context.engine, i, true, true)) continue;
    std::unique_ptr<FormControl> copy = one_of ? ShareTemplate(source) : CopyTemplate(context, source, i);
    if (!copy) continue;
    const uint16_t reused = made < reuse.size() ? reuse[made] : 0;
    if (one_of) {
      if (!BuildOrderEntry(context, source, *copy, *descriptor, i, static_cast<uint16_t>(i + 1), reused)) continue;
    } else if (!NameSubmenuEntry(context, *copy, *descriptor, i, reused)) {
      continue;
    }
    PageItemNode* row = BuildControlRow(context, parent, template_handle, place, std::move(copy));
    if (row == nullptr) continue;
    ++made;
    place.after = row;
    place.at_head = false;
  }
  return made;
}

void RefreshSpecialRows(ItemContext& context, PageItemNode& form_page, uint32_t page_index) {
  if (!context.engine->has_tables()) return;
  PageItemNode* found = ItemListOf(form_page);
  if (found == nullptr) return;
  PageItemNode& list = *found;
  base::Result<engine::FormPage*> page = context.engine->tables().GetPage(page_index);
  if (!page.ok()) return;
  bool replaced = false;
  for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
    const engine::ControlHandle handle = context.engine->tables().HandleAt(page_index, position);
    base::Result<FormControl*> control = context.engine->tables().Resolve(handle);
    if (!control.ok() || !DescribeSpecial(context, **control)) continue;
    // The run of rows of this template: their prompts' strings are used again, the rows go.
    PageItemNode* before = nullptr;
    bool at_head = false;
    std::vector<uint16_t> prompts;
    RowFocusHandler focus = nullptr;
    for (PageItemNode* row = list.first_child; row != nullptr;) {
      PageItemNode* next = row->next;
      if (IsEntryOf(row->record, handle)) {
        if (prompts.empty()) {
          before = row->prev;
          at_head = before == nullptr;
          focus = row->record->row_focus;
        }
        prompts.push_back(row->record->control_copy->record().prompt);
        DropOwnedChild(list, *row);
      }
      row = next;
    }
    if (prompts.empty()) continue;
    RowOptions options;
    options.after = before;
    options.at_head = at_head;
    options.row_focus = focus;
    ExpandSpecialControl(context, list, handle, options, prompts);
    replaced = true;
  }
  if (!replaced) return;
  // The new rows look as the ones they replace.
  const gui::WidgetHost* host = gui::Env().host;
  ApplyStyleTable(list, FormPages::Styles(),
                  host != nullptr ? ScaleFactors{host->ScaleX(), host->ScaleY()} : ScaleFactors{});
  RaiseDirty(form_page.dirty, DirtyLevel::kRebuild);
}

}  // namespace setup
