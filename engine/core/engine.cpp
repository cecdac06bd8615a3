#include "engine/core/engine.h"

#include "engine/boot/boot_state.h"
#include "engine/boot/launch.h"
#include "engine/core/cache_links.h"
#include "engine/core/callback_links.h"
#include "engine/core/post_services.h"
#include "engine/core/save_links.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_browser.h"
#include "engine/forms/setup_data.h"
#include "engine/platform/platform_handlers.h"
#include "engine/post/post_screen.h"
#include "engine/support/browser_var_block.h"
#include "engine/support/status_report.h"
#include "protocols/console_control.h"
#include "protocols/pointer_device.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {

using base::Result;
using base::Status;

namespace {

Engine* installed = nullptr;

}  // namespace

Engine::Engine(const HookTable& hooks, uefi::Handle image) : hooks_(hooks), image_(image) {
  consoles_[0] = {&uefi::GraphicsOutput::kGuid, console_kind::kGraphicsOutput, true};
  consoles_[1] = {&protocols::ConsoleControl::kGuid, console_kind::kConsoleControl, false};
  consoles_[2] = {&uefi::SimpleTextInput::kGuid, console_kind::kTextInput, false};
  consoles_[3] = {&uefi::SimpleTextOutput::kGuid, console_kind::kTextOutput, false};
  consoles_[4] = {&protocols::PointerDevice::kGuid, console_kind::kPointer, false};
}

Engine::~Engine() {
  StopBootWatches(*this);
  StopHddUnlock(*this);
  StopPlatformHandlers(*this);
  StopWatchingConsoles();
  UninstallProtocols();
  ForgetStatusCodeProtocol();
  ForgetBrowserProtocols();
  RemovePackageList();
  if (installed == this) installed = nullptr;
}

Engine* Engine::Installed() { return installed; }

Result<std::unique_ptr<Engine>> Engine::Start(const HookTable& hooks, uefi::Handle image) {
  std::unique_ptr<Engine> engine(new (std::nothrow) Engine(hooks, image));
  if (!engine) return base::kOutOfResources;

  // The engine runs without its own strings when its image carries none.
  const Status registered = engine->RegisterPackageList();
  DebugLine(u"Strings: %r\n", registered.raw());
  engine->strings_.SetEngineHandle(engine->hii_handle_);
  TRY(engine->strings_.LocateHiiProtocols());
  if (Result<base::Text> title = engine->strings_.GetHiiString(kEngineStrings, kTitleString); title.ok()) {
    DebugLine(u"Strings: title \"%s\"\n", title->c_str());
  }
  TRY(engine->text_.AllocScreenBuffers());

  Result<base::Buffer> section = LoadSetupDataSection(image);
  if (!section.ok()) {
    DebugLine(u"Setup data: no section (%r)\n", section.status().raw());
    return engine->Unload(section.status());
  }
  Result<SetupDataImage> parsed = SetupDataImage::Parse(std::move(*section));
  if (!parsed.ok()) {
    DebugLine(u"Setup data: refused (%r)\n", parsed.status().raw());
    return engine->Unload(parsed.status());
  }
  SetupDataImage data = std::move(*parsed);
  SetupTitleRecord& title = data.title();
  if (title.title != kTitleString) title.title = kTitleString;
  if (title.version != kVersionString) title.version = kVersionString;
  Result<FormTables> tables = FormTables::Create(std::move(data));
  if (!tables.ok()) return engine->Unload(tables.status());
  engine->tables_.emplace(std::move(*tables));

  engine->links_.reset(new (std::nothrow) CacheLinks(*engine));
  if (!engine->links_) return base::kOutOfResources;
  engine->variables_.reset(new (std::nothrow) VariableCaches(*engine, *engine->links_));
  if (!engine->variables_) return base::kOutOfResources;
  TRY(engine->variables_->LoadVariableCache(Defaults::kCurrent));
  engine->callback_links_.reset(new (std::nothrow) CallbackLinks(*engine));
  if (!engine->callback_links_) return base::kOutOfResources;
  engine->questions_.reset(new (std::nothrow) QuestionCallbacks(*engine, *engine->callback_links_));
  if (!engine->questions_) return base::kOutOfResources;
  engine->forms_ = TRY(EngineForms::Create(*engine));
  engine->save_links_.reset(new (std::nothrow) SaveLinks(*engine));
  if (!engine->save_links_) return base::kOutOfResources;
  engine->saves_.reset(new (std::nothrow) SaveActions(*engine, *engine->save_links_));
  if (!engine->saves_) return base::kOutOfResources;
  DebugLine(u"Setup data: %d pages, %d variables; variable cache loaded\n", engine->tables_->page_count(),
            engine->tables_->variable_count());

  engine->hooks().Call(*engine, Hook::kEngineEntry, &SetPostRegionDefaults);
  engine->post_.state = PostState::kDriverLoaded;

  installed = engine.get();
  const Status installing = engine->InstallProtocols();
  if (installing.IsError()) {
    installed = nullptr;
    return installing;
  }
  const Status watching = engine->WatchConsoleProtocols();
  if (watching.IsError()) {
    // The destructor closes every event and uninstalls every protocol, so nothing points into an unloaded image.
    installed = nullptr;
    return watching;
  }
  return engine;
}

Status Engine::RegisterPackageList() {
  void* packages = nullptr;
  const uefi::EfiStatus opened = uefi::Boot().OpenProtocol(image_, &uefi::HiiPackageListProtocol::kGuid, &packages,
                                                           image_, nullptr, uefi::kOpenGetProtocol);
  if (opened != 0 || packages == nullptr) return uefi::ToStatus(opened);
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());  // the strings locate it again
  return uefi::ToStatus(database->NewPackageList(database, static_cast<const uefi::HiiPackageListHeader*>(packages),
                                                 nullptr, &hii_handle_));
}

void Engine::RemovePackageList() {
  if (hii_handle_ == nullptr) return;
  if (Result<uefi::HiiDatabase*> database = uefi::LocateProtocol<uefi::HiiDatabase>(); database.ok()) {
    (*database)->RemovePackageList(*database, hii_handle_);
  }
  hii_handle_ = nullptr;
}

Status Engine::InstallProtocols() {
  post_services_ = PostServicesTable();
  logo_status_ = LogoStatusTable();
  const uefi::EfiStatus services = uefi::Boot().InstallProtocolInterface(
      &protocol_handle_, &protocols::PostServicesProtocol::kGuid, uefi::InterfaceType::kNative, &post_services_);
  if (services != 0) {
    protocol_handle_ = nullptr;
    return uefi::ToStatus(services);
  }
  // The engine is the form browser: one that another driver installed goes first.
  const Status removed = RemoveOtherFormBrowser();
  form_browser_ = FormBrowserTable();
  const uefi::EfiStatus browser = uefi::Boot().InstallProtocolInterface(&protocol_handle_, &uefi::FormBrowser2::kGuid,
                                                                        uefi::InterfaceType::kNative, &form_browser_);
  DebugLine(u"Form browser: removing another %r, installing the engine's %r\n", removed.raw(), browser);
  if (browser != 0) {
    UninstallProtocols();
    return uefi::ToStatus(browser);
  }
  const uefi::EfiStatus logo = uefi::Boot().InstallProtocolInterface(
      &protocol_handle_, &protocols::LogoStatusProtocol::kGuid, uefi::InterfaceType::kNative, &logo_status_);
  if (logo != 0) {
    UninstallProtocols();
    return uefi::ToStatus(logo);
  }
  return base::kSuccess;
}

void Engine::UninstallProtocols() {
  if (protocol_handle_ == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(protocol_handle_, &protocols::LogoStatusProtocol::kGuid, &logo_status_);
  uefi::Boot().UninstallProtocolInterface(protocol_handle_, &uefi::FormBrowser2::kGuid, &form_browser_);
  uefi::Boot().UninstallProtocolInterface(protocol_handle_, &protocols::PostServicesProtocol::kGuid, &post_services_);
  protocol_handle_ = nullptr;
}

Status Engine::WatchConsoleProtocols() {
  for (ConsoleWatch& watch : consoles_) {
    uefi::EfiStatus status =
        uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnConsoleProtocol, &watch, &watch.event);
    if (status != 0) {
      watch.event = nullptr;
      continue;
    }
    status = uefi::Boot().RegisterProtocolNotify(watch.protocol, watch.event, &watch.registration);
    if (status != 0) {
      uefi::Boot().CloseEvent(watch.event);
      watch.event = nullptr;
      continue;
    }
    // A registration reports only what is installed after it, so what is already installed is looked at now.
    if (post_.state < PostState::kEnteringSetup) RecordInstalledConsole(watch);
  }
  uefi::EfiStatus status =
      uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnGraphicsOutput, this, &gop_event_);
  if (status != 0) {
    gop_event_ = nullptr;
    return uefi::ToStatus(status);
  }
  status = uefi::Boot().RegisterProtocolNotify(&uefi::GraphicsOutput::kGuid, gop_event_, &gop_registration_);
  if (status == 0) uefi::Boot().SignalEvent(gop_event_);
  return uefi::ToStatus(status);
}

void Engine::StopWatchingConsoles() {
  for (ConsoleWatch& watch : consoles_) {
    if (watch.event != nullptr) uefi::Boot().CloseEvent(watch.event);
    watch.event = nullptr;
  }
  if (gop_event_ != nullptr) uefi::Boot().CloseEvent(gop_event_);
  gop_event_ = nullptr;
}

void EFIAPI Engine::OnConsoleProtocol(uefi::Event, void* context) {
  Engine* engine = installed;
  if (engine == nullptr || context == nullptr) return;
  engine->RecordConsole(*static_cast<ConsoleWatch*>(context));
}

void Engine::RecordConsole(ConsoleWatch& watch) {
  if (post_.state >= PostState::kEnteringSetup) return;
  for (;;) {
    uefi::Handle* handles = nullptr;
    uint64_t count = 0;
    if (uefi::Boot().LocateHandleBuffer(uefi::LocateSearch::kByRegisterNotify, watch.protocol, watch.registration,
                                        &count, &handles) != 0) {
      return;
    }
    const uefi::HandleBuffer owned(handles, count);
    if (count == 0) return;
    if (RecordHandle(watch, handles[0])) return;
  }
}

void Engine::RecordInstalledConsole(ConsoleWatch& watch) {
  Result<uefi::HandleBuffer> handles = uefi::LocateHandles(*watch.protocol);
  if (!handles.ok()) return;
  for (uefi::Handle handle : handles->handles()) {
    if (RecordHandle(watch, handle)) return;
  }
}

bool Engine::RecordHandle(ConsoleWatch& watch, uefi::Handle handle) {
  void* path = nullptr;
  if (uefi::Boot().HandleProtocol(handle, &uefi::DevicePathNode::kGuid, &path) != 0) path = nullptr;
  if (watch.needs_device_path && path == nullptr) return false;

  watch.handle = handle;
  if (uefi::Boot().HandleProtocol(handle, watch.protocol, &watch.interface) != 0) watch.interface = nullptr;
  if (watch.kind == console_kind::kGraphicsOutput) screen_ = static_cast<uefi::GraphicsOutput*>(watch.interface);
  if (watch.kind == console_kind::kConsoleControl) console_control_ = watch.interface;
  if ((post_.consoles_present & watch.kind) != 0) return true;

  // Text input counts only once the system table has a console input; the console-in handle stays as it is.
  if (watch.kind == console_kind::kTextInput) {
    if (uefi::Fw().system->ConIn != nullptr) post_.consoles_present |= watch.kind;
  } else {
    post_.consoles_present |= watch.kind;
  }
  // Once every console is there, the POST screen goes up.
  const bool all_consoles = (post_.consoles_present & console_kind::kPostScreenNeeds) == console_kind::kPostScreenNeeds;
  if (all_consoles && uefi::Fw().system->ConIn != nullptr && post_.flags.post_screen_ready == 0) {
    InitPostScreen(*this);
    boot().hot_keys.Prepare();
    post_.flags.post_screen_ready = 1;
  }
  return true;
}

void EFIAPI Engine::OnGraphicsOutput(uefi::Event, void* context) { static_cast<Engine*>(context)->FindPrimaryGop(); }

void Engine::FindPrimaryGop() {
  screen_ = nullptr;
  Result<uefi::HandleBuffer> handles = uefi::LocateHandles<uefi::GraphicsOutput>();
  if (!handles.ok()) return;
  for (uefi::Handle handle : handles->handles()) {
    if (!uefi::HandleProtocol<uefi::DevicePathNode>(handle).ok()) continue;
    Result<uefi::GraphicsOutput*> gop = uefi::LocateProtocol<uefi::GraphicsOutput>();
    screen_ = gop.ok() ? *gop : nullptr;
  }
}

EngineLanguageList& Engine::languages() {
  if (!languages_.built()) InitLanguages();
  return languages_;
}

void Engine::InitLanguages() {
  languages_.Build(strings_);
  shared_.languages = languages_.data();
  shared_.language_count = languages_.count();
}

Result<protocols::PostServicesOverride*> Engine::GetPostOverride() {
  namespace datum = protocols::override_datum;
  if (override_ == nullptr) override_ = TRY(uefi::LocateProtocol<protocols::PostServicesOverride>());
  protocols::PostServicesOverride* other = override_;
  languages();  // builds the list on its first use, so that the override is handed it
  constexpr uint8_t kHandOver = 1;
  other->SetDatum(datum::kHiiHandle, kHandOver, &hii_handle_, nullptr);
  other->SetDatum(datum::kLanguages, kHandOver, shared_.languages, reinterpret_cast<void*>(shared_.language_count));
  other->SetDatum(datum::kScreen, kHandOver, &screen_, nullptr);
  other->SetDatum(datum::kPostState, kHandOver, nullptr, &post_.state);
  other->SetDatum(datum::kLogoActive, kHandOver, nullptr, &post_.logo_active);
  other->SetDatum(datum::kPostFlags, kHandOver, nullptr, &post_.flags);
  other->SetDatum(datum::kBootPlaceholder, kHandOver, nullptr, &shared_.boot_placeholder);
  other->SetDatum(datum::kDriverPlaceholder, kHandOver, nullptr, &shared_.driver_placeholder);
  other->SetDatum(datum::kLogoTable, kHandOver, nullptr, &shared_.logo_table);
  const uefi::EfiStatus last = other->SetDatum(datum::kLogoTableKey, kHandOver, nullptr, &shared_.logo_table_key);
  other->Start(image_, uefi::Fw().system);
  if (last != 0) return uefi::ToStatus(last);
  return other;
}

Status Engine::Unload(Status status) {
  if (forms_) forms_->updates().CloseRefreshEvents();
  if (variables_) variables_->Release();
  if (forms_ && has_tables()) (void)forms_->rebuilder().ResetFormTables();
  strings_.ForgetGlyphWidths();
  ForgetStatusCodeProtocol();
  ForgetBrowserProtocols();
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) {
    out->Reset(out, 0);
    out->ClearScreen(out);
    out->EnableCursor(out, 0);
  }
  return status;
}

}  // namespace engine
