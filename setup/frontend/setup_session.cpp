#include "setup/frontend/setup_session.h"

#include <cstring>
#include <new>

#include "base/scope.h"
#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/hooks/key_action.h"
#include "engine/support/status_report.h"
#include "protocols/board_fonts.h"
#include "setup/frontend/boot_menu_popup.h"
#include "setup/frontend/item_events.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace setup {
namespace {

SetupSession* current_session = nullptr;

void StallMicroseconds(uint64_t us) { uefi::Boot().Stall(us); }

// The page shown until the "Advanced Mode" page is part of the visit has no form to go back from: Escape that
// reaches it asks at once whether to leave without saving, as at a top form.
class FirstPageBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void* detail) const override {
    SetupSession* session = SetupSession::Current();
    if (session == nullptr || code != gui::cb::kClosed) return;
    if (detail != nullptr) *static_cast<uint32_t*>(detail) = 1;
    session->dialogs().confirm.OnEscapeKey();
  }
};
const FirstPageBehaviour kFirstPageBehaviour;
constexpr uint32_t kFirstPageKind = 0x10201;  // the root of that page (SetupPages)

}  // namespace

base::Result<base::Buffer> VolumeFiles::ReadRawSection(const uefi::Guid& file) {
  auto handles = TRY(uefi::LocateHandles(uefi::FirmwareVolume2::kGuid));
  for (uefi::Handle handle : handles.handles()) {
    auto volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume) continue;
    void* data = nullptr;
    uint64_t size = 0;
    uint8_t type = 0;
    uint32_t attributes = 0;
    uint32_t authentication = 0;
    if ((*volume)->ReadFile(*volume, &file, &data, &size, &type, &attributes, &authentication) != 0) continue;
    base::ScopeExit free_data([data] { uefi::Boot().FreePool(data); });
    if (type != uefi::fv_file::kRaw || size == 0) continue;
    base::Buffer copy = TRY(base::Buffer::Allocate(size));
    std::memcpy(copy.data(), data, size);
    return copy;
  }
  return base::kNotFound;
}

SetupFonts::~SetupFonts() {
  if (gui::CurrentFonts().host == &host_) gui::CurrentFonts() = {};
}

void SetupFonts::Load(gui::FirmwareFileReader& volume) {
  gui::Typeface* regular = nullptr;
  for (const uefi::Guid& file : protocols::kBoardFontFiles) {
    base::Result<base::Buffer> data = volume.ReadRawSection(file);
    if (!data.ok()) continue;
    const bool fallback = file == protocols::kFontFileCjk;
    base::Result<gui::Typeface*> face = fallback ? host_.AddFallbackFace(*data) : host_.AddFace(*data);
    if (!face.ok()) continue;
    ++loaded_;
    if (file == protocols::kFontFileSansRegular) regular = *face;
    table_.Add(file, *face);
  }
  if (regular != nullptr) host_.SetDefault(regular);
  // The first row is every text's default face.
  if (regular != nullptr) {
    gui::FontTable ordered;
    ordered.Add(protocols::kFontFileSansRegular, regular);
    for (const uefi::Guid& file : protocols::kBoardFontFiles) {
      if (file == protocols::kFontFileSansRegular) continue;
      if (gui::Typeface* face = table_.Find(&file); face != nullptr && face != regular) ordered.Add(file, face);
    }
    table_ = std::move(ordered);
  }
  gui::CurrentFonts() = {&host_, &table_};
}

uint8_t EngineKeys::ActionFor(const gui::KeyRecord& key) {
  engine::KeyRecord record;
  static_assert(sizeof record == sizeof key);
  std::memcpy(&record, &key, sizeof record);
  const uint8_t action = static_cast<uint8_t>(engine::GetKeyAction(engine_, record));
  pending = action;
  return action;
}

SetupSession::SetupSession(engine::Engine& engine, const LaunchDevices& devices)
    : engine_(engine),
      devices_(devices),
      scale_(ScaleFactors::ForScreen(devices.width, devices.height)),
      clock_(StallMicroseconds),
      keys_(engine),
      pointer_(devices.pointer) {}

SetupSession* SetupSession::Current() { return current_session; }

base::Result<std::unique_ptr<SetupSession>> SetupSession::Create(engine::Engine& engine, const LaunchDevices& devices) {
  std::unique_ptr<SetupSession> session(new (std::nothrow) SetupSession(engine, devices));
  if (!session) return base::kOutOfResources;
  TRY(session->Start());
  return session;
}

base::Status SetupSession::Start() {
  gui::GuiSessionConfig config;
  config.gop = devices_.gop;
  config.width = static_cast<int32_t>(devices_.width);
  config.height = static_cast<int32_t>(devices_.height);
  config.clock = &clock_;
  config.key_map = &keys_;
  config.keys = &console_;
  config.pointer = &pointer_;
  config.duties = this;
  config.images = &images_;
  gui_ = TRY(gui::GuiSession::Start(config));
  factory_.main_view = gui_->main_view();
  factory_.screen_width = config.width;
  factory_.screen_height = config.height;
  factory_.on_item_event = OnItemEvent;
  gui::SetEnv(gui::WidgetEnv::ForSession(*gui_, &images_, this));
  fonts_.Load(volume_);
  items_.reset(new (std::nothrow) SessionItems(*this));
  if (!items_) return base::kOutOfResources;
  items_->context().behaviours->Register(kFirstPageKind, kFirstPageBehaviour);
  display_.reset(new (std::nothrow) PageDisplay(*gui_, factory_, items_->reader()));
  pages_.reset(new (std::nothrow) SetupPages(*this));
  dialogs_.reset(new (std::nothrow) SetupDialogs(*this));
  if (!items_ || !display_ || !pages_ || !dialogs_) return base::kOutOfResources;
  current_session = this;
  return base::kSuccess;
}

SetupSession::~SetupSession() {
  // The pages go before the toolkit's session, whose views their widgets are; the dialogs, which return to the
  // pages, before them.
  dialogs_.reset();
  pages_.reset();
  display_.reset();
  items_.reset();
  gui::ClearEnv();
  gui_.reset();
  if (current_session == this) current_session = nullptr;
}

base::Status SetupSession::Run() {
  // The state goes back to what it was once the visit ends, so that the hot keys of the POST that follows count.
  engine::PostGlobals& post = engine_.post();
  const engine::PostState entered_from = post.state;
  base::ScopeExit restore([&post, entered_from] { post.state = entered_from; });
  // The dialogs, and the POST services' pop-ups lent to them, come first: the boot-device pop-up is one of them.
  dialogs_->Start();
  if (entered_from == engine::PostState::kBootMenuRequested) {
    // F8 at POST: the boot devices first. A choice boots at once; setup follows when the boot returns, or when
    // "Enter Setup" was chosen.
    post.setup_requested = 0;
    (void)ShowGuiBootPopup(*this);
    post.setup_requested = 1;
  }
  post.state = engine::PostState::kInSetup;
  const base::Status started = pages_->StartSetupPages();
  if (started.IsError()) return started;
  engine::DebugLine(u"Setup: ready\n");
  // A restart prepared for an update enters the flash tool over the pages, before the loop runs.
  dialogs().flash.StartWhenAsked();
  gui_->app().RunMainLoop();
  return base::kSuccess;
}

void SetupSession::Quit() { gui_->app().Quit(); }

void SetupSession::RunPendingPageSwitch() {
  // The loop paints at the start of a pass: what the last pass changed is on the screen by the end of this one.
  // The marks below are what the benchmarks time.
  if (!first_frame_seen_) {
    first_frame_seen_ = true;
    engine::DebugLine(u"Setup: first frame\n");
  }
  if (!keys_.pending) return;
  if (++passes_since_key_ < 2) return;
  engine::DebugLine(u"Setup: key %d drawn\n", static_cast<uint32_t>(*keys_.pending));
  keys_.pending.reset();
  passes_since_key_ = 0;
}

void SetupSession::SetTimedRefreshAllowed(bool allowed) { display_->timed_refresh_allowed = allowed; }

uint32_t SetupSession::ItemKindOf(uint64_t context) {
  if (context == 0 || context == ~uint64_t{0}) return 0;
  return reinterpret_cast<const ItemRecord*>(context)->kind;
}

void SetupSession::DrainFormUpdates() {
  engine::FormUpdates& updates = engine_.forms().updates();
  if (updates.update_pending()) updates.DrainPendingUpdates();
}

}  // namespace setup
