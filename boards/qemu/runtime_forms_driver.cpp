#include "boards/qemu/runtime_forms_driver.h"

#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "boards/qemu/config_fields.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "protocols/post_services.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/hii.h"
#include "uefi/hii_config_access.h"
#include "uefi/system_table.h"

namespace board {
namespace {

constexpr uefi::Guid kDriverGuid = uefi::MakeGuid("B7D3A2E1-64C5-4F08-9E3B-2A1C5D7E9F40");
constexpr uefi::Guid kFormsetGuid = uefi::MakeGuid("B7D3A2E1-64C5-4F08-9E3B-2A1C5D7E9F41");
constexpr uefi::Guid kStoreGuid = uefi::MakeGuid("B7D3A2E1-64C5-4F08-9E3B-2A1C5D7E9F42");
constexpr uefi::Guid kRefreshGroup = uefi::MakeGuid("B7D3A2E1-64C5-4F08-9E3B-2A1C5D7E9F43");
constexpr uefi::Guid kLateFormsetGuid = uefi::MakeGuid("B7D3A2E1-64C5-4F08-9E3B-2A1C5D7E9F44");
constexpr uefi::Guid kPlatformSetupClass = uefi::MakeGuid("93039971-8545-4B04-B45E-32EB8326040E");

namespace op {
inline constexpr uint8_t kForm = 0x01;
inline constexpr uint8_t kSubtitle = 0x02;
inline constexpr uint8_t kText = 0x03;
inline constexpr uint8_t kNumeric = 0x07;
inline constexpr uint8_t kAction = 0x0C;
inline constexpr uint8_t kFormSet = 0x0E;
inline constexpr uint8_t kRef = 0x0F;
inline constexpr uint8_t kVarStore = 0x24;
inline constexpr uint8_t kEnd = 0x29;
inline constexpr uint8_t kRefreshId = 0x62;
inline constexpr uint8_t kScope = 0x80;
}  // namespace op

inline constexpr uint8_t kCallbackFlag = 0x04;
inline constexpr uint8_t kReadOnlyFlag = 0x01;

// The questions of the driver's form.
enum Question : uint16_t {
  kAddLate = 0x5001,
  kReplaceLate = 0x5002,
  kRemoveLate = 0x5003,
  kCountUp = 0x5004,
  kMessageBox = 0x5005,
  kMenu = 0x5006,
  kProgressBox = 0x5007,
  kCounter = 0x5010,
};

// String ids: the driver's formset and the late formset each have a package of their own.
enum DriverString : uint16_t {
  kLanguageName = 1,
  kTitle,
  kHelp,
  kAddPrompt,
  kReplacePrompt,
  kRemovePrompt,
  kCountUpPrompt,
  kMessagePrompt,
  kMenuPrompt,
  kProgressPrompt,
  kCounterPrompt,
  kMenuTitle,
  kMenuHelp,
  kFirstEntry,
  kSecondEntry,
  kThirdEntry,
};
constexpr const char16_t* kDriverStrings[] = {
    u"English",
    u"Run-time driver",
    u"A driver that changes its forms while setup is shown",
    u"Add the late device's forms",
    u"Replace the late device's forms",
    u"Remove the late device's forms",
    u"Count up and ask for a refresh",
    u"Show a message box",
    u"Show a menu",
    u"Show a progress box",
    u"Refresh counter",
    u"Run-time driver menu",
    u"Choose an entry",
    u"First entry",
    u"Second entry",
    u"Third entry",
};

enum LateString : uint16_t {
  kLateLanguage = 1,
  kLateTitle,
  kLateHelp,
  kLateStatus,
  kLateFirst,
  kLateSecond,
  kLateMore
};
constexpr const char16_t* kLateStrings[] = {
    u"English",
    u"Late device",
    u"A device that came while setup was shown",
    u"Late device status",
    u"Forms of the first publication",
    u"Forms of the replacement",
    u"More of the late device",
};

constexpr uint16_t kLateMainForm = 0x100;
constexpr uint16_t kLateMoreForm = 0x101;

// One package list at a time, written into a fixed block; a write past its end spoils it and the driver refuses to
// publish it.
class PackageWriter {
 public:
  PackageWriter() : writer_(base::MutableBytes(bytes_, sizeof bytes_)) {}
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;
  void Reset() {
    writer_ = base::ByteWriter(base::MutableBytes(bytes_, sizeof bytes_));
    ok_ = true;
  }

  void Guid(const uefi::Guid& guid) { Raw(&guid, sizeof guid); }
  void U8(uint8_t v) { ok_ = ok_ && writer_.Le8(v).ok(); }
  void U16(uint16_t v) { ok_ = ok_ && writer_.Le16(v).ok(); }
  void U32(uint32_t v) { ok_ = ok_ && writer_.Le32(v).ok(); }
  void Raw(const void* data, size_t size) {
    ok_ = ok_ && writer_.Put(base::Bytes(static_cast<const uint8_t*>(data), size)).ok();
  }
  // An opcode whose length is patched when it is closed.
  size_t Open(uint8_t code, bool scope) {
    const size_t at = writer_.written();
    U8(code);
    U8(scope ? op::kScope : 0);
    return at;
  }
  void Close(size_t at) { Patch8(at + 1, static_cast<uint8_t>(bytes_[at + 1] | (writer_.written() - at))); }
  void End() { Close(Open(op::kEnd, false)); }
  void QuestionHeader(uint16_t prompt, uint16_t help, uint16_t id, uint16_t store, uint16_t offset, uint8_t flags) {
    U16(prompt);
    U16(help);
    U16(id);
    U16(store);
    U16(offset);
    U8(flags);
  }
  void Patch8(size_t at, uint8_t v) {
    if (at < writer_.written()) bytes_[at] = v;
  }
  void Patch32(size_t at, uint32_t v) {
    if (at + 4 <= writer_.written()) std::memcpy(bytes_ + at, &v, 4);
  }
  size_t at() const { return writer_.written(); }
  bool ok() const { return ok_; }
  const uefi::HiiPackageListHeader* list() const {
    return ok_ ? reinterpret_cast<const uefi::HiiPackageListHeader*>(bytes_) : nullptr;
  }

 private:
  alignas(8) uint8_t bytes_[4096] = {};
  base::ByteWriter writer_;
  bool ok_ = true;
};

// A package's header: a 24-bit length (patched when the package ends) and its type.
size_t BeginPackage(PackageWriter& w, uint8_t type) {
  const size_t at = w.at();
  w.U32(static_cast<uint32_t>(type) << 24);
  return at;
}
void EndPackage(PackageWriter& w, size_t at, uint8_t type) {
  w.Patch32(at, static_cast<uint32_t>(w.at() - at) | static_cast<uint32_t>(type) << 24);
}

constexpr uint8_t kFormsPackage = 0x02;
constexpr uint8_t kStringsPackage = 0x04;
constexpr uint8_t kEndPackage = 0xDF;

// An English string package: its header (language window blank, the language's name in string 1), one UCS-2 block
// per string, in id order from 1, and the end block.
template <size_t N>
void StringPackage(PackageWriter& w, const char16_t* const (&strings)[N]) {
  const size_t at = BeginPackage(w, kStringsPackage);
  constexpr char kLanguage[] = "en-US";
  constexpr uint32_t kHeaderSize = 4 + 4 + 4 + 32 + 2 + sizeof kLanguage;
  w.U32(kHeaderSize);
  w.U32(kHeaderSize);
  for (int i = 0; i < 16; ++i) w.U16(0);
  w.U16(1);
  w.Raw(kLanguage, sizeof kLanguage);
  constexpr uint8_t kUcs2Block = 0x14;
  for (const char16_t* text : strings) {
    w.U8(kUcs2Block);
    const std::u16string_view view(text);
    w.Raw(view.data(), view.size() * sizeof(char16_t));
    w.U16(0);
  }
  w.U8(0);  // the end block
  EndPackage(w, at, kStringsPackage);
}

size_t BeginList(PackageWriter& w, const uefi::Guid& guid) {
  w.Guid(guid);
  const size_t length_at = w.at();
  w.U32(0);
  return length_at;
}
void EndList(PackageWriter& w, size_t length_at) {
  w.U32(static_cast<uint32_t>(kEndPackage) << 24 | 4);
  w.Patch32(length_at, static_cast<uint32_t>(w.at()));
}

void FormSet(PackageWriter& w, const uefi::Guid& guid, uint16_t title, uint16_t help) {
  const size_t at = w.Open(op::kFormSet, true);
  w.Guid(guid);
  w.U16(title);
  w.U16(help);
  w.U8(1);
  w.Guid(kPlatformSetupClass);
  w.Close(at);
}

size_t Form(PackageWriter& w, uint16_t id, uint16_t title) {
  const size_t at = w.Open(op::kForm, true);
  w.U16(id);
  w.U16(title);
  w.Close(at);
  return at;
}

void Action(PackageWriter& w, uint16_t prompt, uint16_t id) {
  const size_t at = w.Open(op::kAction, false);
  w.QuestionHeader(prompt, kHelp, id, 0, 0xFFFF, kCallbackFlag);
  w.U16(0);  // no configuration string
  w.Close(at);
}

const uefi::HiiPackageListHeader* BuildDriverList(PackageWriter& w) {
  const size_t list = BeginList(w, kFormsetGuid);
  const size_t forms = BeginPackage(w, kFormsPackage);
  FormSet(w, kFormsetGuid, kTitle, kHelp);
  size_t at = w.Open(op::kVarStore, false);
  w.Guid(kStoreGuid);
  w.U16(1);
  w.U16(4);
  w.Raw("RuntimeCounter", sizeof "RuntimeCounter");
  w.Close(at);
  Form(w, 1, kTitle);
  Action(w, kAddPrompt, kAddLate);
  Action(w, kReplacePrompt, kReplaceLate);
  Action(w, kRemovePrompt, kRemoveLate);
  Action(w, kMessagePrompt, kMessageBox);
  Action(w, kMenuPrompt, kMenu);
  Action(w, kProgressPrompt, kProgressBox);
  Action(w, kCountUpPrompt, kCountUp);
  // The counter: read only, one byte at offset 0 of the store, read again whenever its group is signalled.
  at = w.Open(op::kNumeric, true);
  w.QuestionHeader(kCounterPrompt, kHelp, kCounter, 1, 0, kReadOnlyFlag);
  w.U8(0);  // one byte, decimal
  w.U8(0);
  w.U8(255);
  w.U8(1);
  w.Close(at);
  at = w.Open(op::kRefreshId, false);
  w.Guid(kRefreshGroup);
  w.Close(at);
  w.End();  // NUMERIC
  w.End();  // FORM
  w.End();  // FORM_SET
  EndPackage(w, forms, kFormsPackage);
  StringPackage(w, kDriverStrings);
  EndList(w, list);
  return w.list();
}

// The late device's forms: one form at first; the replacement words it otherwise and links a second form.
const uefi::HiiPackageListHeader* BuildLateList(PackageWriter& w, bool replacement) {
  const size_t list = BeginList(w, kLateFormsetGuid);
  const size_t forms = BeginPackage(w, kFormsPackage);
  FormSet(w, kLateFormsetGuid, kLateTitle, kLateHelp);
  Form(w, kLateMainForm, kLateTitle);
  size_t at = w.Open(op::kSubtitle, false);
  w.U16(kLateStatus);
  w.U16(0);
  w.U8(0);
  w.Close(at);
  at = w.Open(op::kText, false);
  w.U16(replacement ? kLateSecond : kLateFirst);
  w.U16(kLateHelp);
  w.U16(0);
  w.Close(at);
  if (replacement) {
    at = w.Open(op::kRef, false);
    w.QuestionHeader(kLateMore, kLateHelp, 0x6001, 0, 0xFFFF, 0);
    w.U16(kLateMoreForm);
    w.Close(at);
  }
  w.End();  // FORM
  if (replacement) {
    Form(w, kLateMoreForm, kLateMore);
    at = w.Open(op::kText, false);
    w.U16(kLateMore);
    w.U16(kLateHelp);
    w.U16(0);
    w.Close(at);
    w.End();
  }
  w.End();  // FORM_SET
  EndPackage(w, forms, kFormsPackage);
  StringPackage(w, kLateStrings);
  EndList(w, list);
  return w.list();
}

#pragma pack(push, 1)
struct VendorPath {
  uefi::DevicePathNode vendor;
  uefi::Guid guid;
  uefi::DevicePathNode end;
};
#pragma pack(pop)

VendorPath path = {
    {uefi::device_path::kHardware, uefi::device_path::kHardwareVendor, {sizeof(uefi::DevicePathNode) + 16, 0}},
    kDriverGuid,
    {uefi::device_path::kEnd, uefi::device_path::kEndEntire, {sizeof(uefi::DevicePathNode), 0}}};

uefi::Handle driver_handle = nullptr;
uefi::HiiHandle late_handle = nullptr;
uefi::Event refresh_event = nullptr;
uint8_t store[4] = {};

// The pieces of the POST services' menu item that this driver fills (the 40-byte record of the menu member).
struct MenuItem {
  uint16_t string_id;
  uint16_t reserved2;
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_mask;
  uint32_t reserved12;
  uint64_t function;
  uint64_t context;
  uint8_t type;
  uint8_t reserved33[7];
};
static_assert(sizeof(MenuItem) == 40);

protocols::PostServicesProtocol* PostServices() {
  base::Result<protocols::PostServicesProtocol*> found = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!found.ok()) LogLine("board").Text("runtime forms: no POST services: ").Hex(uefi::ToRaw(found.status()));
  return found.ok() ? *found : nullptr;
}

void PublishLate(bool replacement) {
  auto database = uefi::LocateProtocol<uefi::HiiDatabase>();
  if (!database) return;
  static PackageWriter writer;
  writer.Reset();
  const uefi::HiiPackageListHeader* list = BuildLateList(writer, replacement);
  if (list == nullptr) {
    LogLine("board").Text("runtime forms: the late forms do not fit");
    return;
  }
  uefi::EfiStatus status;
  if (!replacement) {
    if (late_handle != nullptr) {
      LogLine("board").Text("runtime forms: late forms already published");
      return;
    }
    status = (*database)->NewPackageList(*database, list, driver_handle, &late_handle);
    LogLine("board").Text("runtime forms: late forms added: ").Hex(status);
    if (status != 0) late_handle = nullptr;
  } else {
    status = late_handle == nullptr ? uefi::ToRaw(base::kNotFound)
                                    : (*database)->UpdatePackageList(*database, late_handle, list);
    LogLine("board").Text("runtime forms: late forms replaced: ").Hex(status);
  }
}

void RemoveLate() {
  auto database = uefi::LocateProtocol<uefi::HiiDatabase>();
  if (!database) return;
  const uefi::EfiStatus status =
      late_handle == nullptr ? uefi::ToRaw(base::kNotFound) : (*database)->RemovePackageList(*database, late_handle);
  if (status == 0) late_handle = nullptr;
  LogLine("board").Text("runtime forms: late forms removed: ").Hex(status);
}

void CountUp() {
  ++store[0];
  const uefi::EfiStatus status = uefi::Boot().SignalEvent(refresh_event);
  LogLine("board").Text("runtime forms: counter ").Decimal(store[0]).Text(", refresh signalled: ").Hex(status);
}

void ShowMessageBox() {
  protocols::PostServicesProtocol* post = PostServices();
  if (post == nullptr) return;
  uint8_t answer = 0xFF;
  LogLine("board").Text("runtime forms: showing MessageBox");
  constexpr uint8_t kYesNo = 3;
  const uefi::EfiStatus status =
      post->MessageBox(u"Run-time driver", u"A question from another driver: go on?", kYesNo, &answer);
  LogLine("board").Text("runtime forms: MessageBox ").Hex(status).Text(" answer ").Decimal(answer);
}

void ShowMenu(uefi::HiiHandle own) {
  protocols::PostServicesProtocol* post = PostServices();
  if (post == nullptr) return;
  MenuItem items[3] = {};
  items[0].string_id = kFirstEntry;
  items[1].string_id = kSecondEntry;
  items[2].string_id = kThirdEntry;
  uint16_t selection = 0xFFFF;
  LogLine("board").Text("runtime forms: showing PopupMenu");
  const uefi::EfiStatus status = post->PopupMenu(own, kMenuTitle, kMenuHelp, items, 3, &selection);
  LogLine("board").Text("runtime forms: PopupMenu ").Hex(status).Text(" selection ").Decimal(selection);
}

void ShowProgress() {
  protocols::PostServicesProtocol* post = PostServices();
  if (post == nullptr) return;
  void* box = nullptr;
  uint8_t result = 0;
  constexpr uint8_t kOpen = 1, kUpdate = 2, kClose = 3;
  uefi::EfiStatus status =
      post->ProgressBox(kOpen, u"Run-time driver", u"Working for a while", nullptr, 0, &box, &result);
  LogLine("board").Text("runtime forms: progress opened: ").Hex(status);
  for (uint64_t percent = 20; percent <= 100; percent += 20) {
    status = post->ProgressBox(kUpdate, u"Run-time driver", u"Working for a while", nullptr, percent, &box, &result);
    LogLine("board").Text("runtime forms: progress at ").Decimal(percent).Text(": ").Hex(status);
    uefi::Boot().Stall(400 * 1000);
  }
  status = post->ProgressBox(kClose, u"Run-time driver", u"Working for a while", nullptr, 100, &box, &result);
  LogLine("board").Text("runtime forms: progress closed: ").Hex(status);
}

uefi::HiiHandle own_handle = nullptr;

uefi::EfiStatus EFIAPI ExtractConfig(const uefi::HiiConfigAccess*, const char16_t* request, char16_t** progress,
                                     char16_t** results) {
  if (progress == nullptr || results == nullptr || request == nullptr) return uefi::ToRaw(base::kInvalidParameter);
  *progress = const_cast<char16_t*>(request);
  const std::u16string_view text(request);
  if (!NamesStore(text, kStoreGuid)) return uefi::ToRaw(base::kNotFound);
  LogLine("board").Text("runtime forms: asked for the counter, ").Decimal(store[0]);
  auto routing = uefi::LocateProtocol<uefi::HiiConfigRouting>();
  if (!routing) return uefi::ToRaw(routing.status());
  return (*routing)->BlockToConfig(*routing, request, store, sizeof store, results, progress);
}

uefi::EfiStatus EFIAPI RouteConfig(const uefi::HiiConfigAccess*, const char16_t* configuration, char16_t** progress) {
  if (progress == nullptr || configuration == nullptr) return uefi::ToRaw(base::kInvalidParameter);
  *progress = const_cast<char16_t*>(configuration);
  // The counter is read only: what setup sends back is what it read.
  return NamesStore(configuration, kStoreGuid) ? 0 : uefi::ToRaw(base::kNotFound);
}

uefi::EfiStatus EFIAPI Callback(const uefi::HiiConfigAccess*, uefi::BrowserAction action, uint16_t question, uint8_t,
                                void*, uefi::BrowserAction*) {
  // The work is done when setup asks whether the activation may go ahead; the change that follows is accepted.
  constexpr uefi::BrowserAction kChanging = 0, kChanged = 1;
  if (action == kChanged) return 0;
  if (action != kChanging) return uefi::ToRaw(base::kUnsupported);
  LogLine("board").Text("runtime forms: callback question ").Hex(question);
  switch (question) {
    case kAddLate:
      PublishLate(false);
      break;
    case kReplaceLate:
      PublishLate(true);
      break;
    case kRemoveLate:
      RemoveLate();
      break;
    case kCountUp:
      CountUp();
      break;
    case kMessageBox:
      ShowMessageBox();
      break;
    case kMenu:
      ShowMenu(own_handle);
      break;
    case kProgressBox:
      ShowProgress();
      break;
    default:
      return uefi::ToRaw(base::kUnsupported);
  }
  return 0;
}

uefi::HiiConfigAccess access = {ExtractConfig, RouteConfig, Callback};

void EFIAPI OnOwnRefresh(uefi::Event, void*) {}

}  // namespace

bool RuntimeFormsDriver::Wanted() { return Switches::Find(u"runtime-forms") == std::u16string_view(u"on"); }

base::Status RuntimeFormsDriver::Install() {
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
  TRY(uefi::ToStatus(uefi::Boot().CreateEventEx(uefi::kEvtNotifySignal, uefi::kTplCallback, OnOwnRefresh, nullptr,
                                                &kRefreshGroup, &refresh_event)));
  TRY(uefi::ToStatus(uefi::Boot().InstallMultipleProtocolInterfaces(&driver_handle, &uefi::DevicePathNode::kGuid, &path,
                                                                    &uefi::HiiConfigAccess::kGuid, &access, nullptr)));
  static PackageWriter writer;
  const uefi::HiiPackageListHeader* list = BuildDriverList(writer);
  if (list == nullptr) return base::kBufferTooSmall;
  TRY(uefi::ToStatus(database->NewPackageList(database, list, driver_handle, &own_handle)));
  return base::kSuccess;
}

uefi::HiiHandle RuntimeFormsDriver::OwnForms() { return own_handle; }

}  // namespace board
