#include "engine/forms/form_browser.h"

#include <cstring>

#include "base/buffer.h"
#include "engine/core/engine.h"
#include "engine/core/main_start.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_rebuild.h"
#include "engine/support/config_string.h"
#include "engine/support/pool.h"
#include "engine/variables/config_route.h"
#include "protocols/post_services.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {

using base::Buffer;
using base::Status;

namespace {

constexpr uint32_t kLegacyDevOrderIndex = 8;

uefi::EfiStatus EFIAPI SendFormMember(const uefi::FormBrowser2*, uefi::HiiHandle* handles, uint64_t handle_count,
                                      const uefi::Guid* formset, uint16_t /*form_id*/,
                                      const uefi::ScreenDescriptor* /*screen*/,
                                      uefi::BrowserActionRequest* /*action_request*/) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return base::kNotReady.raw();
  return SendForm(*engine, handles, handle_count, formset).raw();
}

uefi::EfiStatus EFIAPI BrowserCallbackMember(const uefi::FormBrowser2*, uint64_t* size, char16_t* results,
                                             uint8_t retrieve, const uefi::Guid* guid, const char16_t* name) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return base::kNotReady.raw();
  return BrowserCallback(*engine, size, results, retrieve != 0, guid, name).raw();
}

// Tells the caller that setup cannot be shown from inside setup; the running setup is left alone.
void RefuseNestedSendForm() {
  auto services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!services) return;
  uint8_t answer = 0;
  constexpr uint8_t kOkBox = 1;
  (*services)->MessageBox(u"SendForm Unsupported", u"SendForm Not suppored Nestedly or from Valid Setup Context!",
                          kOkBox, &answer);
}

// The variable that BrowserCallback works on: named by GUID and name, or the one of the callback in progress.
base::Result<uint32_t> ChooseVariable(Engine& engine, const uefi::Guid* guid, const char16_t* name) {
  const FormTables& tables = engine.tables();
  const CallbackContext context = engine.callbacks().contexts.current();
  if (guid == nullptr) {
    if (context.variable_index >= tables.variable_count()) return base::kNotFound;
    return context.variable_index;
  }
  if (tables.variable_count() == 0 || name == nullptr) return base::kNotFound;
  const base::Ucs2View wanted = base::Ucs2Of(name);
  std::optional<uint32_t> chosen;
  for (uint32_t index = 0; index < tables.variable_count(); ++index) {
    const SetupVariable& variable = tables.variable(index);
    const uefi::Guid variable_guid = variable.guid;
    if (variable_guid != *guid) continue;
    if ((variable.flags & (variable_flag::kEfiVarStore | variable_flag::kNameValue)) != 0) continue;
    if (VariableName(variable) != wanted) continue;
    // Two formsets may share a GUID and a name: the calling driver's own record wins.
    if (variable.hii_handle == reinterpret_cast<uintptr_t>(context.formset)) return index;
    chosen = index;
  }
  if (!chosen) return base::kNotFound;
  return *chosen;
}

}  // namespace

Status RemoveOtherFormBrowser() {
  auto handles = uefi::LocateHandles<uefi::FormBrowser2>();
  if (!handles) return handles.status();
  if (handles->handles().empty()) return base::kNotFound;
  auto other = uefi::LocateProtocol<uefi::FormBrowser2>();
  if (!other) return other.status();
  return uefi::ToStatus(uefi::Boot().UninstallMultipleProtocolInterfaces(handles->handles()[0],
                                                                         &uefi::FormBrowser2::kGuid, *other, nullptr));
}

uefi::FormBrowser2 FormBrowserTable() { return {SendFormMember, BrowserCallbackMember}; }

Status SendForm(Engine& engine, uefi::HiiHandle* handles, uint64_t handle_count, const uefi::Guid* formset) {
  PostFlags& flags = engine.post().flags;
  if (flags.setup_running != 0) {
    RefuseNestedSendForm();
    return base::kUnsupported;
  }
  if (handles == nullptr || handle_count == 0) return base::kInvalidParameter;

  FormsState& state = engine.tables().state;
  Status result = base::kSuccess;
  {
    // Only the handles whose package lists start a forms package with a FORM_SET are shown.
    uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
    base::List<uefi::HiiHandle> kept;
    for (uint64_t i = 0; i < handle_count; ++i) {
      if (handles[i] == nullptr || !ExportFormsPackage(*database, handles[i]).ok()) continue;
      TRY(kept.Append(handles[i]));
    }
    if (kept.empty()) {
      result = base::kNotFound;
    } else {
      state.send_form_handles = std::move(kept);
      state.send_form_active = true;
      if (formset != nullptr) state.send_form_formset = *formset;

      VariableCaches& caches = engine.variables();
      if (!caches.has_current()) {
        caches.FreeVariableSnapshot();
        (void)caches.LoadVariableCache(Defaults::kCurrent);
      }
      // Setup runs at TPL_APPLICATION whatever the caller ran at.
      uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
      uefi::Boot().RestoreTPL(uefi::kTplApplication);
      if (uefi::Fw().system->ConIn != nullptr) uefi::Fw().system->ConIn->Reset(uefi::Fw().system->ConIn, 0);
      const uint8_t requested = engine.post().setup_requested;
      result = EnterSetup(engine);
      engine.post().setup_requested = requested;

      state.send_form_handles = {};
      state.send_form_active = false;
      state.send_form_formset.reset();
    }
  }
  // Notices queued while the caller's forms were shown belong to that visit.
  if (engine.forms().updates().update_pending()) engine.forms().updates().DiscardPendingUpdates();
  engine.variables().FreeVariableSnapshot();
  return result;
}

Status BrowserCallback(Engine& engine, uint64_t* size, char16_t* results, bool retrieve, const uefi::Guid* guid,
                       const char16_t* name) {
  const CallbackState& state = engine.callbacks();
  if (!state.pass && !state.in_callback) return base::kUnsupported;
  if (size == nullptr || (*size != 0 && results == nullptr)) return base::kInvalidParameter;

  const uint32_t index = TRY(ChooseVariable(engine, guid, name));
  const SetupVariable& variable = engine.tables().variable(index);
  if ((variable.flags & variable_flag::kEfiVarStore) != 0) return base::kInvalidParameter;
  if ((variable.flags & variable_flag::kNameValue) != 0) return base::kUnsupported;
  VariableCache* cache = engine.variables().current();
  if (cache == nullptr || index >= cache->size() || (*cache)[index].data.empty()) return base::kNotFound;
  Buffer copy = TRY(Buffer::CopyOf((*cache)[index].data));
  const base::Text header = TRY(VariableConfigHeader(variable));
  uefi::HiiConfigRouting* routing = TRY(uefi::LocateProtocol<uefi::HiiConfigRouting>());

  if (retrieve) {
    const base::Text request = TRY(BufferRequest(header, 0, static_cast<uint32_t>(copy.size())));
    char16_t* config = nullptr;
    char16_t* progress = nullptr;
    const Status converted =
        uefi::ToStatus(routing->BlockToConfig(routing, request.c_str(), copy.data(), copy.size(), &config, &progress));
    const PoolPtr<char16_t> owner(config);
    if (converted.IsError()) return converted;
    base::Ucs2View text = base::Ucs2Of(config);
    // The caller gets the blocks without the header and the '&' behind it.
    if (text.substr(0, header.length()) == header.view()) text.remove_prefix(header.length());
    if (!text.empty() && text[0] == u'&') text.remove_prefix(1);
    const uint64_t needed = (text.size() + 1) * sizeof(char16_t);
    const uint64_t offered = *size;
    *size = needed;
    if (offered < needed) return base::kBufferTooSmall;
    if (!text.empty()) std::memcpy(results, text.data(), text.size() * sizeof(char16_t));
    results[text.size()] = 0;
    return converted;
  }

  if (index == kLegacyDevOrderIndex) return base::kSuccess;  // the device order is edited through its groups only
  size_t length = 0;
  const size_t limit = *size / sizeof(char16_t);
  while (length < limit && results[length] != 0) ++length;
  base::Text config = TRY(base::Text::WithLength(header.length() + 1 + length));
  std::memcpy(config.data(), header.c_str(), header.length() * sizeof(char16_t));
  config.data()[header.length()] = u'&';
  if (length != 0) std::memcpy(config.data() + header.length() + 1, results, length * sizeof(char16_t));
  uint64_t block_size = copy.size();
  char16_t* progress = nullptr;
  TRY(uefi::ToStatus(routing->ConfigToBlock(routing, config.c_str(), copy.data(), &block_size, &progress)));
  return engine.variables().SetCachedValue(index, 0, static_cast<uint32_t>(copy.size()), copy.data());
}

}  // namespace engine
