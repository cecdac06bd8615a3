// Rebuilding the live form tables from the setup-data image and every driver's published forms. Static pages whose
// formset is still published as it was when the image was made are copied and rebased onto its forms package; a
// formset that changed, or that the image does not know, is parsed; each gets its link on the root page. The new
// tables are swapped in whole when they are complete, so a failed rebuild leaves the old ones in place.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "engine/forms/form_build.h"
#include "uefi/guid.h"
#include "uefi/hii.h"

namespace engine {

class Engine;

inline constexpr uefi::Guid kDynamicPageCountGuid = uefi::MakeGuid("B63BF800-F267-4F55-9217-E97FB3B69846");
// The main formset's tabs that also get a link on the root page.
inline constexpr uefi::Guid kPromotedPagesFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// The run-time update side, which the rebuild hands its registrations to. Without one, no refresh groups are
// joined and no package notifications are registered.
class FormUpdateEvents {
 public:
  virtual ~FormUpdateEvents() = default;
  virtual base::Status RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) = 0;
  // The notifications of new, removed and added forms packages; the first failure is returned.
  virtual base::Status WatchFormsPackages() = 0;
  virtual void StopWatchingFormsPackages() = 0;
};

// The forms package of a package list, copied, when its first opcode is a FORM_SET: with its class and subclass.
// `package_list_size` is the size to try first (10 when 0) and receives the exported size.
base::Result<FormsetRecord> ExportFormsPackage(uefi::HiiDatabase& database, uefi::HiiHandle handle,
                                               uint64_t package_list_size = 0);
// Class and subclass from the GUID opcodes in the FORM_SET scope of a forms package.
void ReadFormsetClass(FormsetRecord& record);

class FormRebuilder final : public FormBuildServices {
 public:
  FormRebuilder(Engine& engine, FormUpdateEvents* events) : engine_(engine), events_(events) {}

  void set_events(FormUpdateEvents* events) { events_ = events; }

  base::Status RebuildFormTables();
  // Back to the image's tables, notifications unregistered.
  base::Status ResetFormTables();

  // FormBuildServices.
  base::Result<base::Text> FormString(uefi::HiiHandle formset, uint16_t id) override;
  base::Status RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) override;
  void ShowUnrecoverableError(const char16_t* text) override;

 private:
  Engine& engine_;
  FormUpdateEvents* events_;
  bool watching_ = false;
};

// The device path of the driver that published a package list, as text (display-only and shortcuts off).
base::Result<base::Text> DevicePathTextOf(uefi::HiiHandle handle);
// The live page whose driver's device path reads as `text`; kNotFound when none.
base::Result<uint32_t> FindPageByDevicePathText(const FormTables& tables, base::Ucs2View text);
// Sets a REF control's destination (and referenced question) from what its opcode names.
void ResolveRefTarget(Engine& engine, FormTables& tables, uint32_t page, FormControl& control);

}  // namespace engine
