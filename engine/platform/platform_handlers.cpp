#include "engine/platform/platform_handlers.h"

#include <array>
#include <cstring>

#include "engine/boot/os_indications.h"
#include "engine/core/engine.h"
#include "engine/forms/form_tables.h"
#include "engine/platform/signature_lists.h"
#include "engine/support/variable_read.h"
#include "engine/text/text_screen.h"
#include "engine/variables/config_route.h"
#include "engine/variables/variable_cache.h"
#include "uefi/firmware.h"
#include "uefi/hash.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint32_t kCountAttributes = 0x7;  // non-volatile, boot-service and runtime access
constexpr uint32_t kBootServiceAccess = 0x2;

// The build's own keys: the SHA-256 digests of the first signature of the board's platform key and key-exchange key
// lists ("Quor reference board platform key", "... key exchange key").
constexpr Sha256Digest kOwnKeyDigests[] = {
    {0x3f, 0x0e, 0x76, 0xe7, 0x6a, 0x7b, 0x57, 0x23, 0xd3, 0x26, 0xa8, 0x59, 0xef, 0x0d, 0x69, 0x2a,
     0x8d, 0x26, 0x1e, 0x52, 0x3a, 0x13, 0x97, 0xb5, 0x03, 0x21, 0x47, 0xef, 0x8c, 0x25, 0x2f, 0x3f},
    {0x01, 0xc9, 0xda, 0xe2, 0x89, 0x41, 0x89, 0x3e, 0x19, 0xb0, 0xb1, 0xd6, 0x1d, 0x07, 0x57, 0xca,
     0x94, 0xd9, 0xfb, 0x38, 0x81, 0x55, 0xf0, 0x33, 0x5a, 0x44, 0x27, 0x0a, 0xb7, 0x81, 0x18, 0x6c},
};

struct KeyVariable {
  const char16_t* name;
  const uefi::Guid* guid;
  const char16_t* default_name;
};
const KeyVariable kKeyVariables[] = {
    {u"dbx", &platform_guid::kImageSecurityDatabase, u"dbxDefault"},
    {u"dbt", &platform_guid::kImageSecurityDatabase, u"dbtDefault"},
    {u"dbr", &platform_guid::kImageSecurityDatabase, u"dbrDefault"},
    {u"db", &platform_guid::kImageSecurityDatabase, u"dbDefault"},
    {u"KEK", &uefi::kGlobalVariableGuid, u"KEKDefault"},
    {u"PK", &uefi::kGlobalVariableGuid, u"PKDefault"},
};

// The secure-boot variables whose state the pages show, with their sizes.
struct ShownVariable {
  const char16_t* name;
  const uefi::Guid* guid;
  size_t size;
};
const ShownVariable kSecureBootShown[] = {
    {kSecureVarPresentName, &platform_guid::kSecureBootSetup, 6},
    {u"SetupMode", &uefi::kGlobalVariableGuid, 1},
    {u"SecureBoot", &uefi::kGlobalVariableGuid, 1},
    {u"VendorKeys", &uefi::kGlobalVariableGuid, 1},
    {u"AuditMode", &uefi::kGlobalVariableGuid, 1},
    {u"DeployedMode", &uefi::kGlobalVariableGuid, 1},
};
constexpr uefi::Guid kDeploymentModeNvGuid = uefi::MakeGuid("97E8965F-C761-4F48-B6E4-9FFA9CB2A2D6");
constexpr uefi::Guid kVendorKeysNvGuid = uefi::MakeGuid("550E42E1-B6FA-4E99-BBD9-1A901F001D7A");

// The POST message region of the engine's entry: rows 0 to 24, columns 0 to 79.
constexpr uint32_t kPostRegionBottom = 24;
constexpr uint32_t kPostRegionRight = 80;

void EFIAPI IgnoreEvent(uefi::Event, void*) {}

void SignalConsoleInGroup() {
  uefi::Event event = nullptr;
  if (uefi::Boot().CreateEventEx(uefi::kEvtNotifySignal, uefi::kTplCallback, &IgnoreEvent, nullptr,
                                 &platform_guid::kConsoleInReady, &event) != 0) {
    return;
  }
  uefi::Boot().SignalEvent(event);
  uefi::Boot().CloseEvent(event);
}

void EFIAPI OnConsoleIn(uefi::Event event, void* context) {
  PlatformState& state = static_cast<Engine*>(context)->platform();
  if (state.console_in_done || uefi::Fw().system->ConIn == nullptr) return;
  state.console_in_done = true;
  SignalConsoleInGroup();
  uefi::Boot().CloseEvent(event);
  state.console_in_event = nullptr;
}

base::Result<Sha256Digest> HashSha256(base::Bytes data, void* context) {
  auto* hash = static_cast<uefi::Hash*>(context);
  Sha256Digest digest{};
  uint8_t* out = digest.data();
  if (hash->Compute(hash, &uefi::hash::kSha256, 0, data.data(), data.size(), &out) != 0) return base::kUnsupported;
  return digest;
}

}  // namespace

uint64_t SetPostRegionDefaults(Engine& engine, uint64_t a, uint64_t b) {
  PostMessageRegion& region = engine.text().post_region();
  region.left = 0;
  region.top = 0;
  region.cursor_row = 0;
  region.cursor_column = 0;
  region.bottom_limit = kPostRegionBottom;
  region.right_limit = kPostRegionRight;
  return ApplyOsIndications(engine, a, b);
}

void PublishSecureBootState(Engine& engine) {
  const bool cached = engine.has_tables() && engine.variables().has_current();
  for (const ShownVariable& shown : kSecureBootShown) {
    std::array<uint8_t, 8> value{};
    uint64_t size = shown.size;
    if (!cached || uefi::Runtime().GetVariable(shown.name, shown.guid, nullptr, &size, value.data()) != 0 ||
        size != shown.size) {
      continue;
    }
    // The engine is this system's form browser: its copy of a variable is the current-value cache.
    const FormTables& tables = engine.tables();
    for (uint32_t index = 0; index < tables.variable_count(); ++index) {
      const SetupVariable& variable = tables.variable(index);
      const uefi::Guid guid = variable.guid;
      if (guid != *shown.guid || VariableName(variable) != base::Ucs2Of(shown.name)) continue;
      (void)engine.variables().SetCachedValue(index, 0, static_cast<uint32_t>(size), value.data());
    }
  }
  // The non-volatile copies of the deployment mode and the vendor keys are read as the platform keeps them; no page
  // of this build shows them.
  for (const auto& [name, guid] :
       {std::pair{u"DeploymentModeNv", &kDeploymentModeNvGuid}, std::pair{u"VendorKeysNv", &kVendorKeysNvGuid}}) {
    uint8_t mode = 0;
    uint64_t size = sizeof mode;
    (void)uefi::Runtime().GetVariable(name, guid, nullptr, &size, &mode);
  }
}

uint64_t CountSettingsUpdate(Engine&, uint64_t, uint64_t) {
  uint32_t count = 0;
  uint64_t size = sizeof count;
  if (uefi::Runtime().GetVariable(kUpdateCountName, &platform_guid::kUpdateCount, nullptr, &size, &count) != 0 ||
      size != sizeof count) {
    count = 0;
  }
  ++count;
  return uefi::Runtime().SetVariable(kUpdateCountName, &platform_guid::kUpdateCount, kCountAttributes, sizeof count,
                                     &count);
}

uint64_t HandleResetRequest(Engine&, uint64_t, uint64_t) {
  base::Result<ResetRequestProtocol*> request = uefi::LocateProtocol<ResetRequestProtocol>();
  if (!request.ok() || (*request)->requested == 0) return 0;
  (*request)->requested = 0;
  uefi::Runtime().ResetSystem(static_cast<uefi::ResetType>((*request)->reset_type), 0, 0, nullptr);
  for (;;) {
    uefi::Boot().Stall(1000);  // a reset that returned: nothing else may run
  }
}

uint64_t SignalConsoleInReady(Engine& engine, uint64_t, uint64_t) {
  if (uefi::Fw().system->ConIn != nullptr) {
    SignalConsoleInGroup();
    return 0;
  }
  PlatformState& state = engine.platform();
  if (state.console_in_done || state.console_in_event != nullptr) return 0;
  if (uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnConsoleIn, &engine,
                               &state.console_in_event) != 0) {
    state.console_in_event = nullptr;
    return 0;
  }
  uefi::Boot().RegisterProtocolNotify(&uefi::SimpleTextInput::kGuid, state.console_in_event,
                                      &state.console_in_registration);
  return 0;
}

void StopPlatformHandlers(Engine& engine) {
  PlatformState& state = engine.platform();
  for (uefi::Event* event : {&state.console_in_event, &state.save_event}) {
    if (*event != nullptr) uefi::Boot().CloseEvent(*event);
    *event = nullptr;
  }
}

uint64_t CallBoardKeys(Engine&, uint64_t, uint64_t) {
  base::Result<BoardKeyProtocol*> keys = uefi::LocateProtocol<BoardKeyProtocol>();
  if (!keys.ok() || (*keys)->CheckKeys == nullptr) return 0;
  (*keys)->CheckKeys(*keys, 0);
  return 0;
}

uint64_t NotifyEfiBoot(Engine&, uint64_t, uint64_t) {
  base::Result<EfiBootNotifyProtocol*> notify = uefi::LocateProtocol<EfiBootNotifyProtocol>();
  if (notify.ok() && (*notify)->BeforeBoot != nullptr) (*notify)->BeforeBoot();
  return 0;
}

uint64_t NotifyEfiBootReturned(Engine&, uint64_t, uint64_t) {
  base::Result<EfiBootNotifyProtocol*> notify = uefi::LocateProtocol<EfiBootNotifyProtocol>();
  if (notify.ok() && (*notify)->AfterBoot != nullptr) (*notify)->AfterBoot();
  return 0;
}

uint64_t UpdateSecureVarPresent(Engine& engine, uint64_t, uint64_t) {
  std::array<uint8_t, std::size(kKeyVariables)> states{};
  base::Result<uefi::Hash*> hash = uefi::LocateProtocol<uefi::Hash>();
  for (size_t i = 0; i < std::size(kKeyVariables); ++i) {
    const KeyVariable& key = kKeyVariables[i];
    uint64_t size = 0;
    if (uefi::ToStatus(uefi::Runtime().GetVariable(key.name, key.guid, nullptr, &size, nullptr)) !=
        base::kBufferTooSmall) {
      continue;
    }
    states[i] = static_cast<uint8_t>(KeyState::kPresent);
    base::Result<VariableData> value = ReadVariableAlloc(key.name, *key.guid);
    if (!value.ok()) return base::kOutOfResources.raw();
    const base::Bytes bytes(value->bytes.data(), value->size);
    if (!CountSignatures(bytes).ok()) return base::kSecurityViolation.raw();  // no run of lists: nothing is written
    base::Result<VariableData> fallback = ReadVariableAlloc(key.default_name, uefi::kGlobalVariableGuid);
    const base::Bytes default_bytes =
        fallback.ok() ? base::Bytes(fallback->bytes.data(), fallback->size) : base::Bytes();
    states[i] = static_cast<uint8_t>(SecureKeyState(bytes, default_bytes, kOwnKeyDigests,
                                                    hash.ok() ? HashSha256 : nullptr, hash.ok() ? *hash : nullptr));
  }
  const uefi::EfiStatus written = uefi::Runtime().SetVariable(kSecureVarPresentName, &platform_guid::kSecureBootSetup,
                                                              kBootServiceAccess, states.size(), states.data());
  PublishSecureBootState(engine);
  return written;
}

}  // namespace engine
