#include "engine/boot/boot_flow.h"

#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/post/logo_drawing.h"
#include "engine/support/status_report.h"
#include "protocols/boot_phase.h"
#include "uefi/firmware.h"

namespace engine {

using base::Status;

namespace {

uint32_t boot_flow_page = kNoBootFlowPage;

// Bit 0: the user password is set; bit 1: the administrator password. Both slots lie at the start of the engine
// settings; a variable of another size holds no passwords.
uint32_t PasswordBits(Engine& engine) {
  base::Result<base::Buffer> settings = engine.variables().ReadVariableCachedFirst(var_index::kEngineSettings);
  if (!settings.ok() || settings->size() != kEngineSettingsSize) return 0;
  constexpr size_t kSlot = kPasswordSlotBytes / 2;
  const auto set = [&](size_t from) {
    for (size_t i = from; i < from + kSlot; ++i) {
      if ((*settings)[i] != 0) return true;
    }
    return false;
  };
  return (set(0) ? 1U : 0U) | (set(kSlot) ? 2U : 0U);
}

// When both passwords are set the user level may not open the boot menu; with only the user password nobody may.
Status RequestBootMenu(Engine& engine, const BootFlowEntry&) {
  PostGlobals& post = engine.post();
  const uint32_t passwords = PasswordBits(engine);
  if ((passwords == 3 && post.access_level == AccessLevel::kUser) || passwords == 1) return base::kSuccess;
  post.state = PostState::kBootMenuRequested;
  post.setup_requested = 1;
  DebugLine(u"Boot: boot menu opens setup\n");
  return base::kSuccess;
}

Status BootHotKeyOption(Engine& engine, const BootFlowEntry&) {
  const uint16_t number = engine.boot().hot_keys.hot_key_boot_option();
  if (number == kNoHotKeyOption) return base::kNotFound;
  return BootOptionByNumber(engine, number);
}

Status SetBootFlowStop(Engine& engine, const BootFlowEntry&) {
  engine.post().pending_boot_flow = boot_flow::kStop;
  return base::kSuccess;
}

Status DrawBootFlowImage(Engine& engine, const BootFlowEntry&) {
  protocols::BootFlowImage* protocol = TRY(uefi::LocateProtocol<protocols::BootFlowImage>());
  uint64_t x = 0;
  uint64_t y = 0;
  void* image = nullptr;
  // Without a picture, or with one that cannot be drawn, the flow still ends.
  if (protocol->GetImage(protocol, &x, &y, &image) == 0 && image != nullptr) {
    (void)DrawHandedBmp(engine, image, static_cast<int64_t>(x), static_cast<int64_t>(y));
  }
  return uefi::ToStatus(protocol->Finish(protocol));
}

constexpr BootFlowEntry kTable[] = {
    {0, 0, 0, 0, 0, 0, false, true, false, false, false, nullptr},
    {0xA001, 1, 0, 0x2714, 0, 0, true, true, false, false, false, nullptr},
    {0xA002, 1, 0, 0x2714, 0, 0, true, true, false, false, false, nullptr},
    {1, 0xF00C, 0, 1, 0, 0, true, false, false, true, false, nullptr},
    {2, 0x40, 0, 1, 0, 0, true, true, false, true, false, nullptr},
    {9, 0x79, 0, 1, 0, 0, true, true, false, true, false, nullptr},
    {boot_flow::kFirmwareUi, 1, 0, 0x2714, 0, 0, true, true, false, true, false, nullptr},
    {boot_flow::kBootFlowImage, 0, 0, 0, 0, 0, false, true, false, false, false, &DrawBootFlowImage},
    {boot_flow::kHotKey, 0, 0, 0, 0, 0, false, true, false, false, false, &BootHotKeyOption},
    {boot_flow::kBootMenu, 0, 0, 0, 0, 0, false, true, false, false, false, &RequestBootMenu},
    {0x1005, 0, 0, 0, 0, 0, false, true, false, false, false, nullptr},
    {boot_flow::kNoSetup, 0, 0, 0, 0, 0, false, true, true, false, true, nullptr},
    {boot_flow::kStop, 0, 0, 0, 0, 0, false, true, false, true, true, &SetBootFlowStop},
    {boot_flow::kEnd, 0, 0, 0, 0, 0, false, true, false, true, false, nullptr},
};

const BootFlowEntry* FindRow(uint32_t flow) {
  for (const BootFlowEntry& row : kTable) {
    if (row.flow == boot_flow::kEnd) return nullptr;
    if (row.flow == flow) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const BootFlowEntry> BootFlowTable() { return kTable; }

uint32_t BootFlowPageIndex() { return boot_flow_page; }

void SelectBootFlowPage(Engine& engine, const BootFlowEntry& row) {
  if (!engine.has_tables()) return;
  const FormTables& tables = engine.tables();
  for (uint32_t index = 0; index < tables.page_count(); ++index) {
    base::Result<SetupPage*> page = tables.GetPageRecord(index);
    const PageIdInfo* id = tables.PageIdentity(index);
    if (!page.ok() || id == nullptr) continue;
    if (id->page_class == row.page_class && id->page_subclass == row.page_subclass && (*page)->form_id == row.form_id) {
      engine.post().setup_requested = 1;
      boot_flow_page = index;
      DebugLine(u"Boot: boot flow %x opens page %d\n", row.flow, index);
      return;
    }
  }
}

Status RunBootFlowEntry(Engine& engine) {
  const BootFlowEntry* row = FindRow(ReadBootFlow());
  if (row == nullptr) return base::kSuccess;
  if (row->flow != boot_flow::kNone) DebugLine(u"Boot: boot flow %x\n", row->flow);
  Status result = row->callback != nullptr ? row->callback(engine, *row) : base::kSuccess;
  if (!row->return_callback_status) result = base::kUnsupported;
  // No row of this table carries a message, so no message box is shown here.
  if (row->go_to_page && row->page_class != 0) SelectBootFlowPage(engine, *row);
  if (row->no_setup) {
    engine.post().setup_requested = 0;
    result = base::kNotStarted;
  }
  return result;
}

Status RunBootFlowFallback(Engine& engine) {
  const BootFlowEntry* row = FindRow(ReadBootFlow());
  if (row == nullptr) return base::kSuccess;
  if (row->page_class != 0) {
    SelectBootFlowPage(engine, *row);
    return base::kNotStarted;
  }
  const Status result = row->fallback_not_started ? base::kNotStarted : base::kUnsupported;
  if (row->try_removable_and_shell) {
    BootRemovableMedia(engine, kDefaultBootFile);
    SignalGuidEvent(signal::kBeforeBuiltInShell);
    BootFirmwareFile(engine, kBuiltInShellFile);
  }
  return result;
}

}  // namespace engine
