#include "engine/boot/post_key_query.h"

#include "engine/boot/post_hot_keys.h"
#include "engine/core/engine.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/hooks/hook_table.h"
#include "protocols/boot_phase.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using uefi::EfiStatus;

EfiStatus EFIAPI QueryPostKeys(uint8_t* setup_requested, uint32_t* pending_boot_flow) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return uefi::ToRaw(base::kNotReady);
  engine->hooks().Call(*engine, Hook::kPostHotKeys, &CheckPostHotKeys);
  const PostGlobals& post = engine->post();
  if (setup_requested != nullptr) *setup_requested = post.setup_requested;
  if (pending_boot_flow != nullptr) *pending_boot_flow = post.pending_boot_flow;
  const bool asked = post.setup_requested != 0 || post.pending_boot_flow != 0;
  return uefi::ToRaw(asked ? base::kSuccess : base::kNotReady);
}

EfiStatus EFIAPI StopPostKeyTimer() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return uefi::ToRaw(base::kNotReady);
  engine->boot().hot_keys.StopTimer();
  return uefi::ToRaw(base::kSuccess);
}

EfiStatus EFIAPI FreezeDrives() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return uefi::ToRaw(base::kNotReady);
  return uefi::ToRaw(FreezeHddSecurity(*engine));
}

protocols::PostKeyQuery key_query = {QueryPostKeys, StopPostKeyTimer, FreezeDrives};

}  // namespace

uint64_t InstallPostKeyQuery(Engine& engine, uint64_t, uint64_t) {
  uefi::Handle& handle = engine.boot().post_key_query_handle;
  if (handle != nullptr) return 0;
  const EfiStatus installed = uefi::Boot().InstallProtocolInterface(&handle, &protocols::PostKeyQuery::kGuid,
                                                                    uefi::InterfaceType::kNative, &key_query);
  if (installed != 0) handle = nullptr;
  return installed;
}

void UninstallPostKeyQuery(Engine& engine) {
  uefi::Handle& handle = engine.boot().post_key_query_handle;
  if (handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(handle, &protocols::PostKeyQuery::kGuid, &key_query);
  handle = nullptr;
}

}  // namespace engine
