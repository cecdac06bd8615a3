#include "engine/forms/form_updates.h"

#include <new>

#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/question_callbacks.h"
#include "engine/support/status_report.h"
#include "uefi/firmware.h"

namespace engine {

using base::Status;

namespace {

// The one engine whose notifications are registered; the HII Database's notify function carries no context.
FormUpdates* watching = nullptr;

constexpr uint64_t kWatchedTypes[] = {uefi::hii_notify::kNewPack, uefi::hii_notify::kRemovePack,
                                      uefi::hii_notify::kAddPack};
constexpr uint32_t kDynamicPageCountAttributes = uefi::kVariableBootService;

}  // namespace

FormUpdates::~FormUpdates() {
  StopWatchingFormsPackages();
  DiscardPendingUpdates();
  CloseRefreshEvents();
}

void FormUpdates::CloseRefreshEvents() {
  for (RefreshEntry& entry : refresh_) {
    if (entry.event != nullptr) uefi::Boot().CloseEvent(entry.event);
    entry.event = nullptr;
  }
  refresh_.Clear();
  refresh_contexts_.Clear();
}

// --- Notifications ---

Status FormUpdates::WatchFormsPackages() {
  TRY(engine_.strings().LocateHiiProtocols());
  uefi::HiiDatabase* database = engine_.strings().database();
  if (database == nullptr) return base::kNotFound;
  StopWatchingFormsPackages();
  watching = this;
  for (size_t i = 0; i < std::size(kWatchedTypes); ++i) {
    const Status status = uefi::ToStatus(database->RegisterPackageNotify(
        database, uefi::hii_package::kForms, nullptr, &FormUpdates::OnNotify, kWatchedTypes[i], &notify_handles_[i]));
    if (status.IsError()) {
      StopWatchingFormsPackages();
      return status;
    }
  }
  return base::kSuccess;
}

void FormUpdates::StopWatchingFormsPackages() {
  uefi::HiiDatabase* database = engine_.strings().database();
  for (uefi::Handle& handle : notify_handles_) {
    if (handle != nullptr && database != nullptr) database->UnregisterPackageNotify(database, handle);
    handle = nullptr;
  }
  if (watching == this) watching = nullptr;
}

uefi::EfiStatus EFIAPI FormUpdates::OnNotify(uint8_t, const uefi::Guid*, const uefi::HiiPackageHeader*,
                                             uefi::HiiHandle handle, uint64_t notify_type) {
  if (watching == nullptr) return 0;
  return watching->OnFormsPackage(handle, notify_type).raw();
}

Status FormUpdates::OnFormsPackage(uefi::HiiHandle handle, uint64_t type) {
  PendingUpdate* node = new (std::nothrow) PendingUpdate();
  if (node == nullptr) return base::kOutOfResources;
  node->handle = handle;
  node->type = type;
  // The package is exported when the queue is drained, not here: the notification comes from inside the HII
  // Database's own call, which a nested call into it must not meet.
  node->older = newest_;
  if (newest_ != nullptr) newest_->newer = node;
  newest_ = node;
  if (oldest_ == nullptr) oldest_ = node;
  ++count_;
  pending_ = true;
  return base::kSuccess;
}

// --- The queue ---

void FormUpdates::Unlink(PendingUpdate* node) {
  if (node->older != nullptr) node->older->newer = node->newer;
  if (node->newer != nullptr) node->newer->older = node->older;
  if (oldest_ == node) oldest_ = node->newer;
  if (newest_ == node) newest_ = node->older;
  --count_;
  delete node;
}

void FormUpdates::UnlinkOthers(uefi::HiiHandle handle, const PendingUpdate* keep, uint64_t type) {
  for (PendingUpdate* node = oldest_; node != nullptr;) {
    PendingUpdate* next = node->newer;
    if (node != keep && node->handle == handle && (type == 0 || node->type == type)) Unlink(node);
    node = next;
  }
}

bool FormUpdates::HasOlder(const PendingUpdate* node, uint64_t type) const {
  for (const PendingUpdate* older = node->older; older != nullptr; older = older->older) {
    if (older->handle == node->handle && older->type == type) return true;
  }
  return false;
}

bool FormUpdates::IsKnown(uefi::HiiHandle handle) {
  for (const FormsetRecord& record : engine_.tables().formsets()) {
    if (record.handle == handle) return true;
  }
  return false;
}

void FormUpdates::ProcessPendingUpdates() {
  // 1. One notice per handle and kind for removals and additions: the newest.
  for (PendingUpdate* node = newest_; node != nullptr; node = node->older) {
    if (node->type == uefi::hii_notify::kRemovePack || node->type == uefi::hii_notify::kAddPack) {
      UnlinkOthers(node->handle, node, node->type);
    }
  }
  // 2. A removal wins over what came before it; an addition to a formset the tables never had is dropped.
  PendingUpdate* node = newest_;
  while (node != nullptr) {
    PendingUpdate* older = node->older;
    if (node->type == uefi::hii_notify::kRemovePack) {
      if (!IsKnown(node->handle)) {
        if (HasOlder(node, uefi::hii_notify::kNewPack)) {
          // Added and removed again before the tables saw it: nothing to do for that handle.
          UnlinkOthers(node->handle, nullptr);
          node = newest_;
          continue;
        }
        Unlink(node);
      } else if (HasOlder(node, uefi::hii_notify::kNewPack)) {
        UnlinkOthers(node->handle, nullptr);
        node = newest_;
        continue;
      } else {
        // Keep the removal and the addition after it (a replacement); drop what the removal makes moot.
        for (PendingUpdate* other = oldest_; other != nullptr;) {
          PendingUpdate* next = other->newer;
          if (other != node && other->handle == node->handle && other->type != uefi::hii_notify::kAddPack) {
            if (other == older) older = other->older;
            Unlink(other);
          }
          other = next;
        }
      }
    } else if (node->type == uefi::hii_notify::kAddPack && !IsKnown(node->handle)) {
      Unlink(node);  // a formset still to be added brings its packages with it
    }
    node = older;
  }
}

void FormUpdates::DiscardPendingUpdates() {
  while (oldest_ != nullptr) Unlink(oldest_);
  pending_ = false;
}

// The formset GUID of a handle's forms package: from the tables' record, else from the notice's copy.
uefi::Guid FormUpdates::FormsetGuidOf(uefi::HiiHandle handle, const PendingUpdate& node) {
  constexpr size_t kGuidAt = 6;  // behind the package header and the FORM_SET opcode's header
  const base::Buffer* package =
      node.has_package && node.package.package.data() != nullptr ? &node.package.package : nullptr;
  for (size_t i = 0; package == nullptr && i < engine_.tables().formsets().size(); ++i) {
    if (engine_.tables().formsets()[i].handle == handle) package = &engine_.tables().formsets()[i].package;
  }
  if (package == nullptr || package->data() == nullptr || package->size() < kGuidAt + sizeof(uefi::Guid)) {
    return uefi::Guid{};
  }
  return uefi::GuidFromBytes(package->data() + kGuidAt);
}

// Each change the drain applied: what the tables hold of the formset now, and whether they still hang together.
void FormUpdates::ReportApplied(const char* change, const uefi::Guid& formset, uefi::HiiHandle handle) {
  FormTables& tables = engine_.tables();
  uint32_t pages = 0;
  for (uint32_t p = 1; p < tables.page_count(); ++p) {
    if ((*tables.GetPageRecord(p))->hii_handle == HandleValue(handle)) ++pages;
  }
  DebugLine(u"Forms: run-time %a of formset %g: %d pages of it, %d pages in all, tables %a\n", change, &formset, pages,
            tables.page_count(), CheckTablesConsistent(tables) ? "consistent" : "INCONSISTENT");
}

void FormUpdates::DrainPendingUpdates() {
  // A driver's callback that the drain runs may run a loop that drains again: that drain waits for this one.
  if (draining_ && engine_.callbacks().in_callback) return;
  draining_ = true;
  ProcessPendingUpdates();
  while (oldest_ != nullptr) {
    PendingUpdate* node = oldest_;
    switch (node->type) {
      case uefi::hii_notify::kNewPack:
        if (live_reparse_pending_ && removed_handle_ != nullptr) (void)DropRemovedPages();
        (void)AddFormset(node->handle, node->has_package ? &node->package : nullptr);
        ReportApplied("addition", FormsetGuidOf(node->handle, *node), node->handle);
        break;
      case uefi::hii_notify::kRemovePack: {
        if (live_reparse_pending_ && removed_handle_ != nullptr) (void)DropRemovedPages();
        const uefi::Guid removed = FormsetGuidOf(node->handle, *node);
        (void)RemoveFormset(node->handle);
        live_reparse_pending_ = true;
        removed_handle_ = node->handle;
        ReportApplied("removal", removed, node->handle);
        break;
      }
      case uefi::hii_notify::kAddPack: {
        if (!node->has_package) {
          uefi::HiiDatabase* database = engine_.strings().database();
          base::Result<FormsetRecord> record = database != nullptr ? ExportFormsPackage(*database, node->handle)
                                                                   : base::Result<FormsetRecord>(base::kNotFound);
          if (!record.ok()) {
            live_reparse_pending_ = false;
            (void)DropRemovedPages();
            break;
          }
          node->package = std::move(*record);
          node->has_package = true;
        }
        const uefi::Guid replaced = FormsetGuidOf(node->handle, *node);
        (void)AddFormset(node->handle, &node->package);
        live_reparse_pending_ = false;
        (void)DropRemovedPages();
        ReportApplied("replacement", replaced, node->handle);
        break;
      }
      default:
        break;
    }
    Unlink(node);
  }
  pending_ = false;
  draining_ = false;
}

// --- Adding and removing formsets ---

uint64_t FormUpdates::dynamic_page_count() const { return engine_.tables().state.dynamic_page_count; }

void FormUpdates::WriteDynamicPageCount(uint64_t count) {
  engine_.tables().state.dynamic_page_count = count;
  const uefi::Guid guid = kDynamicPageCountGuid;
  uefi::Runtime().SetVariable(u"DynamicPageCount", &guid, kDynamicPageCountAttributes, sizeof count, &count);
  if (var_index::kDefaultedWord < engine_.tables().variable_count()) {
    (void)engine_.variables().RefreshCachedVariable(var_index::kDefaultedWord);
  }
}

Status FormUpdates::ParseFormsetLive(FormsetRecord& record) {
  FormTables& tables = engine_.tables();
  FormBuild build{tables.live(), tables.state, engine_.forms().rebuilder(), /*live_reparse=*/true, std::nullopt};
  const Status status = ParseFormset(record, build);
  // New REF controls point at their pages by form id; resolve them as a rebuild does.
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    FormPage& page = **tables.GetPage(p);
    if (page.record().hii_handle != HandleValue(record.handle) && p != 0) continue;
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      const uint32_t index = page.control_index(c);
      if (index < tables.control_count()) ResolveRefTarget(engine_, tables, p, tables.control_at(index));
    }
  }
  // The pages on the screen show the controls of the tables as they are now.
  if (SetupFrontEnd* front_end = engine_.front_end()) front_end->RebindFormPages();
  return status;
}

void FormUpdates::GrowVariableCaches(uefi::HiiHandle handle, uint32_t old_count) {
  FormTables& tables = engine_.tables();
  VariableCaches& caches = engine_.variables();
  if (tables.variable_count() > old_count) (void)caches.ResizeForVariables(tables.variable_count());
  // Each new variable is read from its store now; its defaults start as what was read (zeros of its size when
  // nothing was), and the controls' own defaults are written over them below.
  VariableCache* current = caches.current();
  VariableCache* standard = caches.standard();
  VariableCache* manufacturing = caches.manufacturing();
  for (uint32_t index = old_count; current != nullptr && index < tables.variable_count() && index < current->size();
       ++index) {
    CacheEntry& entry = (*current)[index];
    if (entry.data.empty()) caches.ReloadCacheEntry(entry, index);
    const uint16_t size = tables.variable(index).size;
    for (VariableCache* defaults : {standard, manufacturing}) {
      if (defaults == nullptr || index >= defaults->size() || !(*defaults)[index].data.empty()) continue;
      base::Result<base::Buffer> copy = !entry.data.empty() ? base::Buffer::CopyOf(entry.data.span())
                                        : size != 0         ? base::Buffer::Allocate(size)
                                                            : base::Result<base::Buffer>(base::kNotFound);
      if (copy.ok()) (*defaults)[index].data = std::move(*copy);
    }
  }
  for (uint32_t p = 1; p < tables.page_count(); ++p) {
    FormPage& page = **tables.GetPage(p);
    SetupPage& record = page.record();
    if (record.hii_handle != HandleValue(handle) || record.hii_handle == kRemovedPageHandle) continue;
    if ((record.flags & page_flag::kUnderDynamicParent) != 0 && record.parent_index == 0) {
      record.parent_index = tables.state.dynamic_parent_page;
    }
    engine_.variables().CopyControlDefaults(record, old_count);
  }
}

Status FormUpdates::AddFormset(uefi::HiiHandle handle, FormsetRecord* package) {
  FormTables& tables = engine_.tables();
  if (tables.formsets().empty()) return base::kSuccess;  // the tables were never rebuilt
  FormsetRecord record;
  if (package != nullptr) {
    record = std::move(*package);
  } else {
    uefi::HiiDatabase* database = engine_.strings().database();
    if (database == nullptr) return base::kSuccess;
    base::Result<FormsetRecord> exported = ExportFormsPackage(*database, handle);
    if (!exported.ok()) return base::kSuccess;
    record = std::move(*exported);
  }
  record.handle = handle;
  record.parsed = false;
  // A formset that was here before takes its record back; a new one goes behind the others.
  FormsetRecord* target = nullptr;
  for (size_t i = 0; i + 1 < tables.formsets().size(); ++i) {
    if (tables.formsets()[i].handle == handle) target = &tables.formsets()[i];
  }
  if (target == nullptr) {
    TRY(tables.formsets().Append(std::move(record)));
    target = &tables.formsets().back();
  } else {
    *target = std::move(record);
  }
  ReadFormsetClass(*target);
  const uint32_t old_count = tables.variable_count();
  const Status status = ParseFormsetLive(*target);
  GrowVariableCaches(handle, old_count);
  if (status.ok()) WriteDynamicPageCount(tables.state.dynamic_page_count + 1);
  return status;
}

Status FormUpdates::RemoveFormset(uefi::HiiHandle handle) {
  FormTables& tables = engine_.tables();
  if (tables.formsets().empty()) return base::kSuccess;
  const uint64_t value = HandleValue(handle);
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    FormPage& page = **tables.GetPage(p);
    if (page.record().hii_handle != value) continue;
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      const uint32_t index = page.control_index(c);
      if (index >= tables.control_count()) continue;
      SetupControl& control = tables.control_at(index).record();
      if ((control.flags & control_flag::kRefreshId) != 0) {
        for (RefreshEntry& entry : refresh_) {
          if (entry.event != nullptr && entry.hii_handle == control.hii_handle && entry.question == control.question &&
              entry.condition == control.condition && uefi::Boot().CloseEvent(entry.event) == 0) {
            entry.event = nullptr;
          }
        }
      }
      control.hii_handle = 0;  // a free record, which a live re-parse may take
    }
    page.record().hii_handle = kRemovedPageHandle;
  }
  // The root page's links to the removed pages go with them, so that no freed record stays listed there.
  if (tables.page_count() > 0) {
    FormPage& root = **tables.GetPage(0);
    uint32_t kept = 0;
    for (uint32_t c = 0; c < root.control_count(); ++c) {
      const uint32_t index = root.control_index(c);
      const bool link =
          index != 0 && index < tables.control_count() && tables.control_at(index).record().hii_handle == value;
      if (link) {
        tables.control_at(index).record().hii_handle = 0;
        continue;
      }
      root.set_control_index(kept++, index);
    }
    root.TruncateControls(kept);
  }
  if (tables.state.dynamic_page_count > 0) WriteDynamicPageCount(tables.state.dynamic_page_count - 1);
  for (size_t i = 0; i + 1 < tables.formsets().size(); ++i) {
    FormsetRecord& record = tables.formsets()[i];
    if (record.handle != handle) continue;
    record.page_class = 0;
    record.page_subclass = 0;
    record.package_list_size = 0;
    record.parsed = false;
    record.package = base::Buffer();
  }
  return base::kSuccess;
}

Status FormUpdates::DropRemovedPages() {
  FormTables& tables = engine_.tables();
  if (live_reparse_pending_ && removed_handle_ != nullptr) {
    GrowVariableCaches(removed_handle_, tables.variable_count());
    removed_handle_ = nullptr;
    live_reparse_pending_ = false;
  }
  if (!tables.has_pages() || tables.formsets().empty()) return base::kUnsupported;
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    FormPage& page = **tables.GetPage(p);
    if (page.record().hii_handle != kRemovedPageHandle) continue;
    page.record().hii_handle = 0;
    page.TruncateControls(0);  // its freed records may already serve other pages
  }
  return base::kSuccess;
}

// --- Refresh events ---

Status FormUpdates::RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) {
  FormTables& tables = engine_.tables();
  std::unique_ptr<RefreshContext> context(new (std::nothrow)
                                              RefreshContext{this, static_cast<uint32_t>(refresh_.size())});
  if (!context) return base::kOutOfResources;
  RefreshEntry entry;
  entry.control_index = control_index;
  if (control_index < tables.control_count()) {
    const SetupControl& control = tables.control_at(control_index).record();
    entry.hii_handle = control.hii_handle;
    entry.question = control.question;
    entry.condition = control.condition;
  }
  uefi::Event event = nullptr;
  const uefi::EfiStatus created = uefi::Boot().CreateEventEx(
      uefi::kEvtNotifySignal, uefi::kTplCallback, &FormUpdates::OnRefreshEvent, context.get(), &group, &event);
  if (created != 0 || event == nullptr) return base::kUnsupported;
  entry.event = event;
  if (!refresh_.Append(entry).ok() || !refresh_contexts_.Append(std::move(context)).ok()) {
    uefi::Boot().CloseEvent(event);
    return base::kOutOfResources;
  }
  return base::kSuccess;
}

void EFIAPI FormUpdates::OnRefreshEvent(uefi::Event, void* context) {
  const auto* refresh = static_cast<const RefreshContext*>(context);
  FormUpdates& self = *refresh->owner;
  if (refresh->entry >= self.refresh_.size()) return;
  uint32_t control = self.refresh_[refresh->entry].control_index;
  Engine& engine = self.engine_;
  if (control >= engine.tables().control_count()) return;
  (void)engine.forms().walk().RefreshControlFromStore(control);
  if ((engine.tables().control_at(control).record().flags & control_flag::kCallback) != 0) {
    engine.questions().SaveOldValue(&control);
    (void)engine.questions().CallQuestionCallback(control, CallbackAction::kChanging);
  }
}

}  // namespace engine
