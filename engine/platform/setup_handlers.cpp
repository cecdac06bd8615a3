// The handlers of setup: the secure-boot pages' places, the CSM settings decided on save, the TPM settings the
// pages show, and the drives' settings preservation turned off before the reset that ends setup.
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/forms/form_tables.h"
#include "engine/platform/platform_handlers.h"
#include "engine/support/variable_read.h"
#include "engine/variables/variable_cache.h"
#include "protocols/setup_interface.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"

namespace engine {
namespace {

constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr uefi::Guid kNetworkStackGuid = uefi::MakeGuid("D1405D16-7AFC-4695-BB12-41459D3695A2");
constexpr uefi::Guid kPcrBitmapGuid = uefi::MakeGuid("70FFF0FF-A543-45B9-8BE3-1BDB90412080");
constexpr uefi::Guid kDefaultBootOrderGuid = uefi::MakeGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53");
constexpr uefi::Guid kDefaultLegacyDevOrderGuid = uefi::MakeGuid("3C4EAD08-45AE-4315-8D15-A60EAA8CAF69");
constexpr uefi::Guid kSecureBootFormset = platform_guid::kSecureBootSetup;
constexpr uefi::Guid kSecureBootKeysFormset = uefi::MakeGuid("941BC855-BF7E-4FCB-882F-7AEAD15C9D47");

constexpr uint32_t kNonVolatile = 0x1;
constexpr size_t kCsmRequestByte = 434;
constexpr size_t kVideoBytes = 440;
constexpr uint8_t kVideoDefaults[] = {0, 5, 5, 2, 5};
constexpr size_t kTpmPresenceByte = 40;
constexpr uint64_t kTpmRegisters = 0xFED40000;
constexpr size_t kTpmRecordSize = 28;
constexpr size_t kPcrBitmapSize = 20;

constexpr uint8_t kSetFeatures = 0xEF;
constexpr uint8_t kDisableFeature = 0x90;
constexpr uint8_t kSettingsPreservation = 6;

struct PageRow {
  const uefi::Guid* formset;
  uint16_t form_id;
};
constexpr PageRow kTopLevelPages[] = {
    {&kSecureBootFormset, 0x2713}, {&kSecureBootFormset, 0x2714}, {&kSecureBootFormset, 0x2719},
    {&kSecureBootFormset, 0x271A}, {&kSecureBootFormset, 0x271D}, {&kSecureBootFormset, 0x271F},
    {&kSecureBootFormset, 0x2721}, {&kSecureBootFormset, 0x2722},
};
constexpr PageRow kShownPages[] = {
    {&kSecureBootFormset, 0x2711},
    {&kSecureBootFormset, 0x2723},
    {&kSecureBootKeysFormset, 0},
};
constexpr uint32_t kPageFlagHidden = 0x20;
constexpr uint32_t kPageFlagShown = 0x1;

// The graphical setup's current buffer of a variable, with its size.
struct SetupBuffer {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint8_t* at(size_t offset) const { return offset < size ? data + offset : nullptr; }
};

SetupBuffer GetSetupBuffer(const char16_t* name, const uefi::Guid& guid) {
  SetupBuffer buffer;
  base::Result<protocols::SetupInterfaceProtocol*> setup = uefi::LocateProtocol<protocols::SetupInterfaceProtocol>();
  void* data = nullptr;
  if (!setup.ok() || (*setup)->GetVariableBuffer(name, &guid, &data, &buffer.size) != 0) return {};
  buffer.data = static_cast<uint8_t*>(data);
  return data != nullptr ? buffer : SetupBuffer{};
}

bool VariableExists(const char16_t* name, const uefi::Guid& guid) {
  uint64_t size = 0;
  return uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, nullptr, &size, nullptr)) == base::kBufferTooSmall;
}

bool PageMatches(const FormTables& tables, const SetupPage& page, const PageRow& row) {
  if (page.form_id != row.form_id || page.page_id_index >= tables.page_id_count()) return false;
  return tables.page_id(page.page_id_index).formset == *row.formset;
}

void EFIAPI OnBeforeSave(uefi::Event event, void* context) {
  auto& engine = *static_cast<Engine*>(context);
  PlatformState& state = engine.platform();
  uefi::Boot().CloseEvent(event);  // once
  state.save_event = nullptr;
  SetupBuffer setup = GetSetupBuffer(u"Setup", kSetupGuid);
  const SetupBuffer secure = GetSetupBuffer(u"SecureBootSetup", platform_guid::kSecureBootSetup);
  (void)GetSetupBuffer(u"NetworkStackVar", kNetworkStackGuid);
  uint8_t* request = setup.at(kCsmRequestByte);
  uint8_t* decision = setup.at(kCsmDecisionByte);
  // A Setup buffer too short for the CSM bytes is not this board's: nothing in it is touched.
  if (request == nullptr || decision == nullptr || setup.at(kVideoBytes + sizeof kVideoDefaults - 1) == nullptr) {
    return;
  }
  if (*request != 0) {
    *decision = *request;
  } else {
    const uint8_t* secure_on = secure.at(0);
    *decision = secure_on != nullptr && *secure_on == 1 ? 2 : 1;
    std::memcpy(setup.at(kVideoBytes), kVideoDefaults, sizeof kVideoDefaults);
    if (state.force_csm) *decision = 1;
  }
  if (state.csm_decision == 2 && *decision == 1) {
    uefi::Runtime().SetVariable(u"DefaultBootOrder", &kDefaultBootOrderGuid, kNonVolatile, 0, nullptr);
    uefi::Runtime().SetVariable(u"DefaultLegacyDevOrder", &kDefaultLegacyDevOrderGuid, kNonVolatile, 0, nullptr);
  }
}

}  // namespace

std::optional<uint8_t> ReadSetupByte(size_t offset) {
  base::Result<VariableData> setup = ReadVariableAlloc(u"Setup", kSetupGuid);
  if (!setup.ok() || offset >= setup->size) return std::nullopt;
  return setup->bytes[offset];
}

uint64_t AdjustSecureBootPages(Engine& engine, uint64_t, uint64_t) {
  if (!engine.has_tables()) return 0;
  FormTables& tables = engine.tables();
  for (uint32_t i = 0; i < tables.page_count(); ++i) {
    base::Result<SetupPage*> page = tables.GetPageRecord(i);
    if (!page.ok()) continue;
    for (const PageRow& row : kTopLevelPages) {
      if (PageMatches(tables, **page, row)) (*page)->parent_index = 0;
    }
    for (const PageRow& row : kShownPages) {
      if (PageMatches(tables, **page, row)) (*page)->flags = ((*page)->flags & ~kPageFlagHidden) | kPageFlagShown;
    }
  }
  return 0;
}

uint64_t PrepareCsmSettings(Engine& engine, uint64_t, uint64_t) {
  PlatformState& state = engine.platform();
  uefi::Runtime().SetVariable(u"VgaNotFoundFlag", &kSetupGuid, kNonVolatile, 0, nullptr);
  state.csm_decision = ReadSetupByte(kCsmDecisionByte).value_or(1);
  state.force_csm = VariableExists(u"ForceCsmEnable", kSetupGuid);
  if (state.save_event != nullptr) return 0;
  if (uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, OnBeforeSave, &engine, &state.save_event) !=
      0) {
    state.save_event = nullptr;
    return 0;
  }
  uefi::Boot().RegisterProtocolNotify(&signal::kBeforeSave, state.save_event, &state.save_registration);
  return 0;
}

uint64_t SyncTpmSettings(Engine& engine, uint64_t, uint64_t) {
  const SetupBuffer setup = GetSetupBuffer(u"Setup", kSetupGuid);
  const uint8_t* presence = setup.at(kTpmPresenceByte);
  const uint8_t missing = presence != nullptr && *presence != 0 && uefi::Hardware().MmioRead8(kTpmRegisters) == 0xFF;
  base::Result<TpmInfoProtocol*> tpm = uefi::LocateProtocol<TpmInfoProtocol>();
  if (!tpm.ok() || !engine.variables().has_current()) return 0;
  const uint8_t* info = (*tpm)->bytes;
  uint8_t pcrs[kPcrBitmapSize] = {};
  uint64_t size = sizeof pcrs;
  const bool have_pcrs = uefi::Runtime().GetVariable(u"PCRBitmap", &kPcrBitmapGuid, nullptr, &size, pcrs) == 0;
  uint32_t flags = 0;
  std::memcpy(&flags, info + 24, sizeof flags);
  const struct {
    uint32_t offset;
    uint8_t value;
  } bytes[] = {
      {20, info[19]},
      {17, info[3]},
      {9, info[4]},
      {16, info[8]},
      {10, info[9]},
      {11, info[10]},
      {12, info[11]},
      {14, info[12]},
      {15, info[13]},
      {19, info[14]},
      {18, missing},
      {25, info[23]},
      {28, static_cast<uint8_t>(have_pcrs && (pcrs[0] & 0x01) != 0)},
      {29, static_cast<uint8_t>(have_pcrs && (pcrs[0] & 0x02) != 0)},
      {30, static_cast<uint8_t>(have_pcrs && (pcrs[0] & 0x04) != 0)},
      {31, static_cast<uint8_t>(have_pcrs && (pcrs[0] & 0x08) != 0)},
      {32, static_cast<uint8_t>(have_pcrs && (pcrs[0] & 0x10) != 0)},
      {33, static_cast<uint8_t>(flags & 1)},
      {34, static_cast<uint8_t>((flags >> 1) & 1)},
      {35, static_cast<uint8_t>((flags >> 2) & 1)},
      {36, static_cast<uint8_t>((flags >> 3) & 1)},
      {37, static_cast<uint8_t>((flags >> 4) & 1)},
  };
  static_assert(kTpmRecordSize == sizeof(TpmInfoProtocol));
  for (const auto& b : bytes) (void)engine.variables().SetCachedValue(0, b.offset, 1, &b.value);
  return 0;
}

uint64_t DisableDriveSsp(Engine&, uint64_t, uint64_t) {
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles<AtaDeviceListProtocol>();
  if (!handles.ok()) return 0;
  for (uefi::Handle handle : handles->handles()) {
    base::Result<AtaDeviceListProtocol*> list = uefi::HandleProtocol<AtaDeviceListProtocol>(handle);
    if (!list.ok() || (*list)->SendCommand == nullptr) continue;
    size_t walked = 0;
    for (AtaDeviceLink* link = (*list)->devices.next;
         link != nullptr && link != &(*list)->devices && walked < kMostAtaDevices; link = link->next, ++walked) {
      AtaDeviceRecord& device = AtaDeviceRecord::FromLink(*link);
      const uint16_t sata = device.IdentifyWord(76);
      const uint16_t features = device.IdentifyWord(78);
      const uint16_t security = device.IdentifyWord(128);
      const bool preserves = sata != 0xFFFF && (features & (1u << 6)) != 0;
      const bool open = (security & 0x2) != 0 && (security & 0x4) == 0;
      if (!preserves || !open) continue;
      uint8_t command[kAtaCommandBlockSize] = {};
      command[12] = kDisableFeature;
      command[14] = kSettingsPreservation;
      command[15] = 0;
      command[23] = kSetFeatures;
      (*list)->SendCommand(&device, command);
    }
  }
  return 0;
}

}  // namespace engine
