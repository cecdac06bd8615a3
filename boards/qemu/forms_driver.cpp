#include "boards/qemu/forms_driver.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "boards/qemu/config_fields.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/profile_serializer.h"
#include "boards/qemu/switches.h"
#include "form_ids.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/form_browser.h"
#include "uefi/hii_config_access.h"

namespace board {
namespace {

namespace questions = board_forms::main_formset::questions;
namespace storage = board_forms::main_formset::storage;

constexpr uefi::Guid kDriverGuid = uefi::MakeGuid("5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F15");
constexpr uefi::Guid kDeviceStoreGuid = uefi::MakeGuid("5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F13");
constexpr uefi::Guid kLedStoreGuid = uefi::MakeGuid("5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F14");
constexpr char16_t kDeviceStoreName[] = u"BoardDevice";
constexpr char16_t kPersistedName[] = u"QuorBoardDevices";
constexpr std::u16string_view kBrightnessName = u"LedBrightness";
constexpr std::u16string_view kBlinkName = u"LedBlink";
constexpr uint32_t kPersistedAttributes = uefi::kVariableNonVolatile | uefi::kVariableBootService;

// The fan controller refuses a case fan minimum below this percentage.
constexpr uint8_t kLowestCaseFanFloor = 20;
// What the exercise writes into the fan spin-up delay through the browser.
constexpr uint8_t kExercisedSpinUp = 17;

namespace browser_action {
inline constexpr uefi::BrowserAction kChanging = 0;
inline constexpr uefi::BrowserAction kChanged = 1;
inline constexpr uefi::BrowserAction kRetrieve = 2;
}  // namespace browser_action

namespace action_request {
inline constexpr uefi::BrowserAction kFormApply = 6;
inline constexpr uefi::BrowserAction kFormDiscard = 7;
}  // namespace action_request

#pragma pack(push, 1)
// The two stores as the board keeps them in NVRAM: the byte range first, then the name/value store's values.
struct Stores {
  uint8_t device[board_forms::variables::kBoardDeviceSize];
  uint16_t brightness;
  uint8_t blink;
};

struct VendorPath {
  uefi::DevicePathNode vendor;
  uefi::Guid guid;
  uefi::DevicePathNode end;
};
#pragma pack(pop)
static_assert(sizeof(VendorPath) == 24);

constexpr Stores kFactoryStores = {{5, 1, 0, 30, 0, 0, 0, 0}, 80, 0};

Stores stores = kFactoryStores;
bool exercise = false;
uefi::Handle driver_handle = nullptr;

VendorPath path = {
    {uefi::device_path::kHardware, uefi::device_path::kHardwareVendor, {sizeof(uefi::DevicePathNode) + 16, 0}},
    kDriverGuid,
    {uefi::device_path::kEnd, uefi::device_path::kEndEntire, {sizeof(uefi::DevicePathNode), 0}}};

void LoadStores() {
  Stores read;
  uint64_t size = sizeof read;
  uint32_t attributes = 0;
  const uefi::EfiStatus status = uefi::Runtime().GetVariable(kPersistedName, &kDriverGuid, &attributes, &size, &read);
  if (status == 0 && size == sizeof read) stores = read;
  LogLine("board")
      .Text(status == 0 ? "forms driver: stores read" : "forms driver: stores at their factory values")
      .Text(", fan spin-up ")
      .Decimal(stores.device[storage::kFanSpinUp.offset])
      .Text(", case fan minimum ")
      .Decimal(stores.device[storage::kCaseFanFloor.offset])
      .Text(", led brightness ")
      .Decimal(stores.brightness);
}

void SaveStores() {
  const uefi::EfiStatus status =
      uefi::Runtime().SetVariable(kPersistedName, &kDriverGuid, kPersistedAttributes, sizeof stores, &stores);
  if (status != 0) LogLine("board").Text("forms driver: stores not kept: ").Hex(status);
}

// The engine's strings are long; the log shows what follows the header.
std::u16string_view Shown(std::u16string_view config) {
  const std::optional<std::u16string_view> fields = FieldsBehindHeader(config);
  return fields ? *fields : config;
}

std::u16string_view TextOf(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

uint16_t* NameValueSlot(std::u16string_view name, uint16_t& blink) {
  if (name == kBrightnessName) return &stores.brightness;
  if (name == kBlinkName) {
    blink = stores.blink;
    return &blink;
  }
  return nullptr;
}

// "header&NAME=VALUE..." for every name the request asks for; the header is the request's own.
uefi::EfiStatus AnswerNameValues(std::u16string_view request, char16_t** progress, char16_t** results) {
  const std::optional<std::u16string_view> fields = FieldsBehindHeader(request);
  if (!fields) return uefi::ToRaw(base::kInvalidParameter);
  const size_t header = request.size() - fields->size();
  // Each name grows by "=" and at most four digits.
  const size_t room = (request.size() + 5 * (fields->size() + 1) + 1) * sizeof(char16_t);
  void* memory = nullptr;
  if (uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, room, &memory) != 0) {
    return uefi::ToRaw(base::kOutOfResources);
  }
  auto* out = static_cast<char16_t*>(memory);
  size_t at = header;
  std::memcpy(out, request.data(), header * sizeof(char16_t));
  FieldWalk walk(*fields);
  while (const std::optional<FieldWalk::Field> field = walk.Next()) {
    uint16_t blink = 0;
    const uint16_t* value = NameValueSlot(field->name, blink);
    if (value == nullptr) {
      uefi::Boot().FreePool(memory);
      *progress = const_cast<char16_t*>(field->name.data());
      return uefi::ToRaw(base::kNotFound);
    }
    out[at++] = u'&';
    std::memcpy(out + at, field->name.data(), field->name.size() * sizeof(char16_t));
    at += field->name.size();
    out[at++] = u'=';
    for (int shift = 12; shift >= 0; shift -= 4) out[at++] = u"0123456789abcdef"[(*value >> shift) & 0xF];
  }
  out[at] = 0;
  *results = out;
  *progress = const_cast<char16_t*>(request.data() + request.size());
  return 0;
}

uefi::EfiStatus TakeNameValues(std::u16string_view config, char16_t** progress) {
  const std::optional<std::u16string_view> fields = FieldsBehindHeader(config);
  if (!fields) return uefi::ToRaw(base::kInvalidParameter);
  Stores changed = stores;
  FieldWalk walk(*fields);
  while (const std::optional<FieldWalk::Field> field = walk.Next()) {
    const std::optional<uint64_t> number = field->value ? HexNumber(*field->value) : std::nullopt;
    if (field->name == kBrightnessName && number && *number <= 0xFFFF) {
      changed.brightness = static_cast<uint16_t>(*number);
    } else if (field->name == kBlinkName && number && *number <= 1) {
      changed.blink = static_cast<uint8_t>(*number);
    } else {
      *progress = const_cast<char16_t*>(field->name.data());
      return uefi::ToRaw(base::kInvalidParameter);
    }
  }
  stores = changed;
  *progress = const_cast<char16_t*>(config.data() + config.size());
  return 0;
}

uefi::EfiStatus EFIAPI ExtractConfig(const uefi::HiiConfigAccess*, const char16_t* request, char16_t** progress,
                                     char16_t** results) {
  if (progress == nullptr || results == nullptr || request == nullptr) return uefi::ToRaw(base::kInvalidParameter);
  const std::u16string_view text(request);
  *progress = const_cast<char16_t*>(request);
  if (NamesStore(text, kLedStoreGuid)) {
    LogLine("board").Text("forms driver: asked for ").Text(Shown(text));
    return AnswerNameValues(text, progress, results);
  }
  if (!NamesStore(text, kDeviceStoreGuid)) return uefi::ToRaw(base::kNotFound);
  LogLine("board").Text("forms driver: asked for BoardDevice").Text(Shown(text));
  auto routing = uefi::LocateProtocol<uefi::HiiConfigRouting>();
  if (!routing) return uefi::ToRaw(routing.status());
  return (*routing)->BlockToConfig(*routing, request, stores.device, sizeof stores.device, results, progress);
}

uefi::EfiStatus EFIAPI RouteConfig(const uefi::HiiConfigAccess*, const char16_t* configuration, char16_t** progress) {
  if (progress == nullptr || configuration == nullptr) return uefi::ToRaw(base::kInvalidParameter);
  const std::u16string_view text(configuration);
  *progress = const_cast<char16_t*>(configuration);
  uefi::EfiStatus status;
  if (NamesStore(text, kLedStoreGuid)) {
    LogLine("board").Text("name/value store received ").Text(Shown(text));
    status = TakeNameValues(text, progress);
  } else if (NamesStore(text, kDeviceStoreGuid)) {
    LogLine("board").Text("routed store received ").Text(Shown(text));
    auto routing = uefi::LocateProtocol<uefi::HiiConfigRouting>();
    if (!routing) return uefi::ToRaw(routing.status());
    uint8_t block[sizeof stores.device];
    std::memcpy(block, stores.device, sizeof block);
    uint64_t size = sizeof block;
    status = (*routing)->ConfigToBlock(*routing, configuration, block, &size, progress);
    if (status == 0) std::memcpy(stores.device, block, sizeof block);
  } else {
    return uefi::ToRaw(base::kNotFound);
  }
  if (status == 0) SaveStores();
  LogLine("board")
      .Text("forms driver: stores now fan spin-up ")
      .Decimal(stores.device[storage::kFanSpinUp.offset])
      .Text(", led brightness ")
      .Decimal(stores.brightness)
      .Text(": ")
      .Hex(status);
  return status;
}

// The exercise's edit: the browser's copy of BoardDevice read, its first byte changed, written back.
void EditThroughBrowser() {
  auto browser = uefi::LocateProtocol<uefi::FormBrowser2>();
  if (!browser) {
    LogLine("board").Text("forms exercise: no Form Browser 2");
    return;
  }
  char16_t held[160] = {};
  uint64_t size = sizeof held;
  uefi::EfiStatus status = (*browser)->BrowserCallback(*browser, &size, held, 1, &kDeviceStoreGuid, kDeviceStoreName);
  LogLine("board").Text("forms exercise: browser holds ").Text(TextOf(held)).Text(": ").Hex(status);
  char16_t edit[] = u"OFFSET=0&WIDTH=1&VALUE=00";
  const size_t digits = std::u16string_view(edit).size() - 2;
  edit[digits] = u"0123456789abcdef"[kExercisedSpinUp >> 4];
  edit[digits + 1] = u"0123456789abcdef"[kExercisedSpinUp & 0xF];
  size = sizeof edit;
  status = (*browser)->BrowserCallback(*browser, &size, edit, 0, &kDeviceStoreGuid, kDeviceStoreName);
  LogLine("board")
      .Text("forms exercise: fan spin-up edited to ")
      .Decimal(kExercisedSpinUp)
      .Text(": ")
      .Hex(status)
      .Text("; the store still holds ")
      .Decimal(stores.device[storage::kFanSpinUp.offset]);
}

uint64_t ValueOf(uint8_t type, const void* value) {
  uint64_t number = 0;
  if (value == nullptr) return 0;
  const size_t width = type == 0 ? 1 : type == 1 ? 2 : type == 2 ? 4 : type == 3 ? 8 : type == 4 ? 1 : 0;
  std::memcpy(&number, value, width);
  return number;
}

uefi::EfiStatus EFIAPI Callback(const uefi::HiiConfigAccess*, uefi::BrowserAction action, uint16_t question_id,
                                uint8_t type, void* value, uefi::BrowserAction* action_request) {
  const uint64_t number = ValueOf(type, value);
  LogLine("board")
      .Text("forms driver: callback ")
      .Decimal(action)
      .Text(" question ")
      .Decimal(question_id)
      .Text(" value ")
      .Decimal(number);
  // The retrieve pass runs once the current values are loaded: the browser then holds a copy to edit.
  if (exercise && action == browser_action::kRetrieve && question_id == questions::kWakeOnLan) {
    EditThroughBrowser();
    return uefi::ToRaw(base::kUnsupported);
  }
  switch (question_id) {
    case questions::kWakeOnLan:
      if (action == browser_action::kChanging || action == browser_action::kChanged) return 0;
      break;
    case questions::kCaseFanFloor:
      if (action == browser_action::kChanging && number < kLowestCaseFanFloor) {
        LogLine("board").Text("forms driver: case fan minimum ").Decimal(number).Text(" vetoed");
        return uefi::ToRaw(base::kInvalidParameter);
      }
      if (action == browser_action::kChanging || action == browser_action::kChanged) return 0;
      break;
    case questions::kApplyBoardSettings:
    case questions::kDiscardBoardSettings:
      if (action != browser_action::kChanging || action_request == nullptr) break;
      *action_request =
          question_id == questions::kApplyBoardSettings ? action_request::kFormApply : action_request::kFormDiscard;
      return 0;
    case questions::kUserProfiles:
      if (action != browser_action::kChanging) break;
      (void)ProfileProvider::Launch();
      return 0;
    case questions::kClearEventLog:
      if (action != browser_action::kChanging) break;
      LogLine("board").Text("forms driver: event log cleared");
      return 0;
    default:
      break;
  }
  return uefi::ToRaw(base::kUnsupported);
}

uefi::HiiConfigAccess access = {ExtractConfig, RouteConfig, Callback};

}  // namespace

base::Result<uefi::HiiHandle> FormsDriver::Install(const uefi::HiiPackageListHeader* package_list) {
  exercise = Switches::Find(u"forms-driver") == std::u16string_view(u"exercise");
  LoadStores();
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
  TRY(uefi::ToStatus(uefi::Boot().InstallMultipleProtocolInterfaces(&driver_handle, &uefi::DevicePathNode::kGuid, &path,
                                                                    &uefi::HiiConfigAccess::kGuid, &access, nullptr)));
  uefi::HiiHandle handle = nullptr;
  TRY(uefi::ToStatus(database->NewPackageList(database, package_list, driver_handle, &handle)));
  return handle;
}

}  // namespace board
