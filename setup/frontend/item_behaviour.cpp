#include "setup/frontend/item_behaviour.h"

#include "engine/core/engine.h"

namespace setup {

// --- What the other parts supply: until they do, nothing happens ---

base::Status PageServices::ShowPage(PageItemNode&, ItemRecord*) { return base::kUnsupported; }
void PageServices::ApplyItemDirtyLevels(PageItemNode&) {}
void PageServices::RefreshItemTreeValues(PageItemNode&) {}
void PageServices::RefreshBasePages() {}
void PageServices::RefreshAfterItemEvent(ItemRecord&) {}
void PageServices::MarkNumericItemsStale(PageItemNode&) {}
bool PageServices::TickItemRefresh(PageItemNode&) { return false; }
base::Status PageServices::OpenFormPage(uint32_t) { return base::kUnsupported; }
base::Status PageServices::RefreshFormRows(PageItemNode&) { return base::kUnsupported; }
void PageServices::OnAdvancedPageTick(ItemRecord&) {}
std::optional<uint32_t> PageServices::FindPageByFormId(uint16_t) { return std::nullopt; }
base::Status PageServices::ShowConfirmDialog(uint32_t) { return base::kUnsupported; }
base::Status PageServices::RunExitAction(uint32_t) { return base::kUnsupported; }
base::Status PageServices::ShowPasswordDialog(ItemRecord&) { return base::kUnsupported; }
base::Status PageServices::PasswordDialogKey(char16_t) { return base::kUnsupported; }
base::Status PageServices::RebuildPopupPage(ItemRecord&) { return base::kUnsupported; }
void PageServices::SetFocus(gui::View*) {}
bool PageServices::PointerBusy() { return false; }
void PageServices::LoadPageState(PageState&) {}
void PageServices::StorePageState(const PageState&) {}
void PageServices::OnSaveAndExitKey() {}
void PageServices::OnPreviousValuesKey() {}
void PageServices::OnDefaultsKey() {}
void PageServices::OnHelpKey() {}
void PageServices::OnEscapeKey() {}

// --- Defaults of a behaviour: no value, nothing written, no reaction, nothing to refresh ---

std::optional<ItemValue> ItemBehaviour::ReadValue(ItemContext&, ItemRecord&) const { return std::nullopt; }
base::Status ItemBehaviour::WriteValue(ItemContext&, ItemRecord&, base::Bytes) const { return base::kUnsupported; }
void ItemBehaviour::OnEvent(ItemContext&, ItemRecord&, uint32_t, void*) const {}
bool ItemBehaviour::Refresh(ItemContext&, ItemRecord&) const { return false; }
ItemBehaviour::TickResult ItemBehaviour::Tick(ItemContext& context, ItemRecord& record, bool) const {
  return {Refresh(context, record), false, false};
}

CellKind ControlBehaviour::ControlCell(ItemContext&, const engine::FormControl&) const { return {}; }
std::unique_ptr<gui::DataRecord> ControlBehaviour::WidgetData(ItemContext&, PageItemNode&) const { return nullptr; }

// --- The registry of GUI kinds ---

void ItemBehaviours::Register(uint32_t kind, const ItemBehaviour& behaviour) {
  for (Entry& entry : entries_) {
    if (entry.kind != kind) continue;
    entry.behaviour = &behaviour;
    return;
  }
  entries_.push_back({kind, &behaviour});
}

const ItemBehaviour* ItemBehaviours::Find(uint32_t kind) const {
  for (const Entry& entry : entries_) {
    if (entry.kind == kind) return entry.behaviour;
  }
  return nullptr;
}

// --- Controls behind engine items ---

engine::FormControl* ControlOf(const ItemContext& context, const ItemRecord& record) {
  if (record.origin != ItemOrigin::kEngine) return nullptr;
  if (record.control_copy != nullptr) return record.control_copy;
  if (context.engine == nullptr || !context.engine->has_tables()) return nullptr;
  base::Result<engine::FormControl*> found = context.engine->tables().Resolve(record.control);
  return found.ok() ? *found : nullptr;
}

std::optional<uint32_t> ControlIndexOf(const ItemContext& context, const ItemRecord& record) {
  if (record.origin != ItemOrigin::kEngine || context.engine == nullptr || !context.engine->has_tables()) {
    return std::nullopt;
  }
  base::Result<uint32_t> index = context.engine->tables().ResolveIndex(record.control);
  if (!index.ok()) return std::nullopt;
  return *index;
}

}  // namespace setup
