// Run-time form updates: drivers add, replace and remove their forms while setup runs. The HII Database tells the
// engine through three notifications, which only queue what happened; the main loop applies the queue between two
// passes, so the tables change only on the engine's own path. A removed formset's pages keep their slots until the
// removal is finished, so that page indexes stay stable while a driver replaces its forms.
//
// Questions with a REFRESH_ID opcode also join an event group here, through which other drivers ask the engine to
// read a question's value again.
#pragma once

#include <cstdint>
#include <memory>

#include "base/buffer.h"
#include "base/list.h"
#include "base/result.h"
#include "engine/forms/form_rebuild.h"
#include "engine/forms/form_tables.h"
#include "uefi/hii.h"
#include "uefi/types.h"

namespace engine {

class Engine;

struct PendingUpdate {
  uefi::HiiHandle handle = nullptr;
  uint64_t type = 0;      // hii_notify::kNewPack, kRemovePack or kAddPack
  FormsetRecord package;  // for NEW_PACK and ADD_PACK: the forms package as it was when the notice came
  bool has_package = false;
  PendingUpdate* older = nullptr;
  PendingUpdate* newer = nullptr;
};

class FormUpdates final : public FormUpdateEvents {
 public:
  explicit FormUpdates(Engine& engine) : engine_(engine) {}
  ~FormUpdates() override;
  FormUpdates(const FormUpdates&) = delete;
  FormUpdates& operator=(const FormUpdates&) = delete;

  // FormUpdateEvents: the rebuild registers the notifications and the refresh groups.
  base::Status RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) override;
  // Closes every refresh group event that the tables joined and forgets them: the engine's state is released, and
  // the next rebuild joins the groups again.
  void CloseRefreshEvents();
  base::Status WatchFormsPackages() override;
  void StopWatchingFormsPackages() override;

  // A notification: queued. kOutOfResources when it cannot be queued; neither the tables nor the HII Database are
  // touched here.
  base::Status OnFormsPackage(uefi::HiiHandle handle, uint64_t type);
  // Folds the queue: only the newest notice per handle and kind, nothing for a handle added and removed again.
  void ProcessPendingUpdates();
  // Applies the queue, oldest first, and empties it; what the main loop does between two passes. Skipped while a
  // callback runs inside a drain already under way.
  void DrainPendingUpdates();
  // Forgets every queued notice (SendForm does when it returns).
  void DiscardPendingUpdates();

  base::Status AddFormset(uefi::HiiHandle handle, FormsetRecord* package);
  base::Status RemoveFormset(uefi::HiiHandle handle);
  // Finishes a removal: the removed slots become empty pages. kUnsupported before the tables were rebuilt.
  base::Status DropRemovedPages();

  bool update_pending() const { return pending_; }
  size_t queued() const { return count_; }
  uint64_t dynamic_page_count() const;

 private:
  struct RefreshEntry {
    uefi::Event event = nullptr;
    uint32_t control_index = 0;
    uint64_t hii_handle = 0;
    uint64_t question = 0;
    uint64_t condition = 0;
  };

  static uefi::EfiStatus EFIAPI OnNotify(uint8_t package_type, const uefi::Guid* package_guid,
                                         const uefi::HiiPackageHeader* package, uefi::HiiHandle handle,
                                         uint64_t notify_type);
  static void EFIAPI OnRefreshEvent(uefi::Event event, void* context);

  bool IsKnown(uefi::HiiHandle handle);
  void Unlink(PendingUpdate* node);
  // Every node of the handle but `keep`; with `type` only those of that type.
  void UnlinkOthers(uefi::HiiHandle handle, const PendingUpdate* keep, uint64_t type = 0);
  bool HasOlder(const PendingUpdate* node, uint64_t type) const;
  uefi::Guid FormsetGuidOf(uefi::HiiHandle handle, const PendingUpdate& node);
  void ReportApplied(const char* change, const uefi::Guid& formset, uefi::HiiHandle handle);
  base::Status ParseFormsetLive(FormsetRecord& record);
  void GrowVariableCaches(uefi::HiiHandle handle, uint32_t old_count);
  void WriteDynamicPageCount(uint64_t count);

  Engine& engine_;
  PendingUpdate* oldest_ = nullptr;
  PendingUpdate* newest_ = nullptr;
  size_t count_ = 0;
  bool pending_ = false;
  bool draining_ = false;
  bool live_reparse_pending_ = false;
  uefi::HiiHandle removed_handle_ = nullptr;
  uefi::Handle notify_handles_[3] = {nullptr, nullptr, nullptr};
  struct RefreshContext {
    FormUpdates* owner = nullptr;
    uint32_t entry = 0;
  };
  base::List<RefreshEntry> refresh_;
  base::List<std::unique_ptr<RefreshContext>> refresh_contexts_;  // each event's context, kept as long as it
};

}  // namespace engine
