/*
 * Ties the parts of the fake together behind real UEFI tables. Code under test calls a function
 * pointer in the boot or runtime table; the free function behind it finds the bound Firmware
 * through a global, in many cases checks the task priority level, and forwards to the part that
 * does the work, such as events, handles, images or variables. The constructor installs the
 * protocols chosen by the options, then builds the tables and binds them, in that order, because
 * the tables hold handles made by the installs. One Firmware can exist at a time, and its
 * destructor removes the binding.
 */
#include "tests/fake_uefi/firmware.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/collation.h"
#include "uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;

// The service functions have no parameter for an object, so they find the firmware here. Set by
// the constructor and cleared by the destructor.
Firmware* current = nullptr;

constexpr uint64_t kSystemTableSignature = 0x5453595320494249;      // "IBI SYST"
constexpr uint64_t kBootServicesSignature = 0x56524553544F4F42;     // "BOOTSERV"
constexpr uint64_t kRuntimeServicesSignature = 0x56524553544E5552;  // "RUNTSERV"
constexpr uint32_t kRevision = (2 << 16) | 70;
// Marks the handle of the firmware's own core image.
constexpr uefi::Guid kCoreImage = uefi::MakeGuid("7F3A9C21-0B5E-4D86-A1F4-63E2C8B05D19");
constexpr uefi::Guid kExitBootServicesGroup = uefi::MakeGuid("27ABF055-B1B8-4C26-8048-748F37BAA2DF");

Firmware& F() { return Firmware::Current(); }

// Each service may be called up to a TPL that UEFI sets; above it the platform's firmware may deadlock or
// corrupt its own state, so a call there is a fault even when the fake can serve it.
Firmware& Within(uefi::Tpl highest, const char* service) {
  // A level equal to the limit is allowed. A service limited to kTplCallback that is called at
  // kTplNotify is reported, and if Fault() returns, the call still goes on to the service.
  Firmware& firmware = Firmware::Current();
  if (firmware.events().tpl() > highest) firmware.Fault(std::string(service) + " called above the TPL it allows");
  return firmware;
}

// Boot services.
EFIAPI uefi::Tpl RaiseTpl(uefi::Tpl tpl) { return F().events().RaiseTpl(tpl); }
// Neither TPL service goes through Within(), as they are the ones that change the level.
EFIAPI void RestoreTpl(uefi::Tpl tpl) { F().events().RestoreTpl(tpl); }
EFIAPI uefi::EfiStatus AllocatePages(uefi::AllocateType type, uefi::MemoryType memory_type, uint64_t pages,
                                     uefi::PhysicalAddress* memory) {
  return Within(uefi::kTplNotify, "AllocatePages").pool().AllocatePages(type, memory_type, pages, memory);
}
EFIAPI uefi::EfiStatus FreePages(uefi::PhysicalAddress memory, uint64_t pages) {
  return Within(uefi::kTplNotify, "FreePages").pool().FreePages(memory, pages);
}
// Handled by Firmware itself and not by the pool: the map is a fixed table, unaffected by
// allocations.
EFIAPI uefi::EfiStatus BsGetMemoryMap(uint64_t* size, uefi::MemoryDescriptor* map, uint64_t* key,
                                      uint64_t* descriptor_size, uint32_t* version) {
  return Within(uefi::kTplNotify, "GetMemoryMap").GetMemoryMap(size, map, key, descriptor_size, version);
}
EFIAPI uefi::EfiStatus AllocatePool(uefi::MemoryType type, uint64_t size, void** buffer) {
  return Within(uefi::kTplNotify, "AllocatePool").pool().AllocatePool(type, size, buffer);
}
EFIAPI uefi::EfiStatus FreePool(void* buffer) { return Within(uefi::kTplNotify, "FreePool").pool().FreePool(buffer); }
// Shares Create() with CreateEventEx(); the null group is the difference.
EFIAPI uefi::EfiStatus CreateEvent(uint32_t type, uefi::Tpl tpl, uefi::EventNotify notify, void* context,
                                   uefi::Event* event) {
  return Within(uefi::kTplNotify, "CreateEvent").events().Create(type, tpl, notify, context, nullptr, event);
}
EFIAPI uefi::EfiStatus CreateEventEx(uint32_t type, uefi::Tpl tpl, uefi::EventNotify notify, const void* context,
                                     const uefi::Guid* group, uefi::Event* event) {
  return Within(uefi::kTplNotify, "CreateEventEx").events().Create(type, tpl, notify, context, group, event);
}
// SetTimer, SignalEvent and CheckEvent skip Within(), since notify functions running at raised
// levels may use them. WaitForEvent skips it too, because Events refuses a wait above the
// application level itself.
EFIAPI uefi::EfiStatus SetTimer(uefi::Event event, uefi::TimerDelay type, uint64_t time) {
  return F().events().SetTimer(event, type, time);
}
EFIAPI uefi::EfiStatus WaitForEvent(uint64_t count, uefi::Event* events, uint64_t* index) {
  return F().events().Wait(count, events, index);
}
EFIAPI uefi::EfiStatus SignalEvent(uefi::Event event) { return F().events().Signal(event); }
EFIAPI uefi::EfiStatus CloseEvent(uefi::Event event) {
  return Within(uefi::kTplNotify, "CloseEvent").events().Close(event);
}
EFIAPI uefi::EfiStatus CheckEvent(uefi::Event event) { return F().events().Check(event); }
EFIAPI uefi::EfiStatus InstallProtocolInterface(uefi::Handle* handle, const uefi::Guid* protocol,
                                                uefi::InterfaceType type, void* interface) {
  return Within(uefi::kTplNotify, "InstallProtocolInterface").handles().Install(handle, protocol, type, interface);
}
EFIAPI uefi::EfiStatus ReinstallProtocolInterface(uefi::Handle handle, const uefi::Guid* protocol, void* old_interface,
                                                  void* new_interface) {
  return Within(uefi::kTplNotify, "ReinstallProtocolInterface")
      .handles()
      .Reinstall(handle, protocol, old_interface, new_interface);
}
EFIAPI uefi::EfiStatus UninstallProtocolInterface(uefi::Handle handle, const uefi::Guid* protocol, void* interface) {
  return Within(uefi::kTplNotify, "UninstallProtocolInterface").handles().Uninstall(handle, protocol, interface);
}
EFIAPI uefi::EfiStatus HandleProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface) {
  return Within(uefi::kTplNotify, "HandleProtocol").handles().HandleProtocol(handle, protocol, interface);
}
EFIAPI uefi::EfiStatus RegisterProtocolNotify(const uefi::Guid* protocol, uefi::Event event, void** registration) {
  return Within(uefi::kTplNotify, "RegisterProtocolNotify").handles().RegisterNotify(protocol, event, registration);
}
EFIAPI uefi::EfiStatus LocateHandle(uefi::LocateSearch search, const uefi::Guid* protocol, void* key, uint64_t* size,
                                    uefi::Handle* buffer) {
  return Within(uefi::kTplNotify, "LocateHandle").handles().LocateHandle(search, protocol, key, size, buffer);
}
EFIAPI uefi::EfiStatus LocateDevicePath(const uefi::Guid* protocol, uefi::DevicePathNode** path, uefi::Handle* device) {
  return Within(uefi::kTplNotify, "LocateDevicePath").handles().LocateDevicePath(protocol, path, device);
}
EFIAPI uefi::EfiStatus InstallConfigurationTable(const uefi::Guid* guid, void* table) {
  return Within(uefi::kTplNotify, "InstallConfigurationTable").handles().InstallConfigurationTable(guid, table);
}
// The image services stop at kTplCallback, lower than the memory and handle services, so a notify
// function at kTplNotify that starts an image is reported although it may still allocate.
EFIAPI uefi::EfiStatus LoadImage(uint8_t boot_policy, uefi::Handle parent, uefi::DevicePathNode* path, void* source,
                                 uint64_t size, uefi::Handle* image) {
  return Within(uefi::kTplCallback, "LoadImage").images().LoadImage(boot_policy, parent, path, source, size, image);
}
EFIAPI uefi::EfiStatus StartImage(uefi::Handle image, uint64_t* size, char16_t** data) {
  return Within(uefi::kTplCallback, "StartImage").images().StartImage(image, size, data);
}
EFIAPI uefi::EfiStatus Exit(uefi::Handle image, uefi::EfiStatus status, uint64_t size, char16_t* data) {
  return Within(uefi::kTplCallback, "Exit").images().Exit(image, status, size, data);
}
EFIAPI uefi::EfiStatus UnloadImage(uefi::Handle image) {
  return Within(uefi::kTplCallback, "UnloadImage").images().UnloadImage(image);
}
// The prefix on this name and a few others marks a wrapper whose work is done by a Firmware
// method.
EFIAPI uefi::EfiStatus BsExitBootServices(uefi::Handle image, uint64_t key) { return F().ExitBootServices(image, key); }
EFIAPI uefi::EfiStatus GetNextMonotonicCount(uint64_t* count) {
  if (count == nullptr) return kInvalidParameter.raw();
  *count = F().NextMonotonicCount();
  return 0;
}
EFIAPI uefi::EfiStatus Stall(uint64_t microseconds) { return F().events().Stall(microseconds); }
// Code and data are dropped and the timeout alone is passed on.
EFIAPI uefi::EfiStatus BsSetWatchdogTimer(uint64_t timeout, uint64_t, uint64_t, char16_t*) {
  return Within(uefi::kTplCallback, "SetWatchdogTimer").SetWatchdogTimer(timeout);
}
// No driver model: nothing ever binds to a controller.
EFIAPI uefi::EfiStatus ConnectController(uefi::Handle controller, uefi::Handle*, uefi::DevicePathNode*, uint8_t) {
  return Within(uefi::kTplCallback, "ConnectController").handles().IsHandle(controller) ? base::kNotFound.raw()
                                                                                        : kInvalidParameter.raw();
}
// With nothing ever connected, disconnecting a valid handle succeeds at once; an unknown handle is
// an invalid parameter.
EFIAPI uefi::EfiStatus DisconnectController(uefi::Handle controller, uefi::Handle, uefi::Handle) {
  return Within(uefi::kTplCallback, "DisconnectController").handles().IsHandle(controller) ? 0
                                                                                           : kInvalidParameter.raw();
}
EFIAPI uefi::EfiStatus OpenProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface,
                                    uefi::Handle agent, uefi::Handle controller, uint32_t attributes) {
  return Within(uefi::kTplNotify, "OpenProtocol")
      .handles()
      .OpenProtocol(handle, protocol, interface, agent, controller, attributes);
}
EFIAPI uefi::EfiStatus CloseProtocol(uefi::Handle handle, const uefi::Guid* protocol, uefi::Handle agent,
                                     uefi::Handle controller) {
  return Within(uefi::kTplNotify, "CloseProtocol").handles().CloseProtocol(handle, protocol, agent, controller);
}
EFIAPI uefi::EfiStatus OpenProtocolInformation(uefi::Handle handle, const uefi::Guid* protocol,
                                               uefi::OpenProtocolInformationEntry** entries, uint64_t* count) {
  return Within(uefi::kTplNotify, "OpenProtocolInformation")
      .handles()
      .OpenProtocolInformation(handle, protocol, entries, count);
}
EFIAPI uefi::EfiStatus ProtocolsPerHandle(uefi::Handle handle, uefi::Guid*** protocols, uint64_t* count) {
  return Within(uefi::kTplNotify, "ProtocolsPerHandle").handles().ProtocolsPerHandle(handle, protocols, count);
}
EFIAPI uefi::EfiStatus LocateHandleBuffer(uefi::LocateSearch search, const uefi::Guid* protocol, void* key,
                                          uint64_t* count, uefi::Handle** buffer) {
  return Within(uefi::kTplNotify, "LocateHandleBuffer")
      .handles()
      .LocateHandleBuffer(search, protocol, key, count, buffer);
}
EFIAPI uefi::EfiStatus LocateProtocol(const uefi::Guid* protocol, void* registration, void** interface) {
  return Within(uefi::kTplNotify, "LocateProtocol").handles().LocateProtocol(protocol, registration, interface);
}

// The pairs run up to a null GUID pointer.
std::vector<Handles::Pair> ReadPairs(__builtin_ms_va_list& args) {
  std::vector<Handles::Pair> pairs;
  for (;;) {
    // The end is tested before the interface is read, as nothing need follow the null GUID. An
    // interface may itself be null and does not end the list.
    const auto* guid = __builtin_va_arg(args, const uefi::Guid*);
    if (guid == nullptr) break;
    void* interface = __builtin_va_arg(args, void*);
    pairs.push_back({guid, interface});
  }
  return pairs;
}
EFIAPI uefi::EfiStatus InstallMultipleProtocolInterfaces(uefi::Handle* handle, ...) {
  // EFIAPI functions use the Microsoft calling convention, whose variable arguments are laid out
  // differently from the System V ones; a plain va_list would read the wrong places.
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  // The arguments are gathered into a vector first, so Handles sees the whole set of pairs in one
  // call and needs no knowledge of argument lists.
  std::vector<Handles::Pair> pairs = ReadPairs(args);
  __builtin_ms_va_end(args);
  return Within(uefi::kTplNotify, "InstallMultipleProtocolInterfaces").handles().InstallMultiple(handle, pairs);
}
EFIAPI uefi::EfiStatus UninstallMultipleProtocolInterfaces(uefi::Handle handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  std::vector<Handles::Pair> pairs = ReadPairs(args);
  __builtin_ms_va_end(args);
  return Within(uefi::kTplNotify, "UninstallMultipleProtocolInterfaces").handles().UninstallMultiple(handle, pairs);
}
EFIAPI uefi::EfiStatus CalculateCrc32(const void* data, uint64_t size, uint32_t* crc) {
  // An empty range is refused here, though Crc32() itself could handle it.
  if (data == nullptr || size == 0 || crc == nullptr) return kInvalidParameter.raw();
  *crc = Crc32(data, size);
  return 0;
}
EFIAPI void CopyMem(void* destination, const void* source, uint64_t length) {
  // UEFI lets the two ranges overlap, so this must be memmove and not memcpy. The length test
  // keeps null pointers with length 0 away from the C library.
  if (length != 0) std::memmove(destination, source, length);
}
// Size comes before value here, the reverse of memset().
EFIAPI void SetMem(void* buffer, uint64_t size, uint8_t value) {
  if (size != 0) std::memset(buffer, value, size);
}

// Runtime services.
EFIAPI uefi::EfiStatus RtGetTime(uefi::Time* time, uefi::TimeCapabilities* capabilities) {
  return Within(uefi::kTplCallback, "GetTime").GetTime(time, capabilities);
}
EFIAPI uefi::EfiStatus RtSetTime(const uefi::Time* time) { return Within(uefi::kTplCallback, "SetTime").SetTime(time); }
// The wakeup, address map, pointer conversion and capsule services exist so that no slot of the
// table is a null pointer; they answer "unsupported" without looking at their arguments.
EFIAPI uefi::EfiStatus GetWakeupTime(uint8_t*, uint8_t*, uefi::Time*) { return base::kUnsupported.raw(); }
EFIAPI uefi::EfiStatus SetWakeupTime(uint8_t, uefi::Time*) { return base::kUnsupported.raw(); }
EFIAPI uefi::EfiStatus SetVirtualAddressMap(uint64_t, uint64_t, uint32_t, uefi::MemoryDescriptor*) {
  return base::kUnsupported.raw();
}
EFIAPI uefi::EfiStatus ConvertPointer(uint64_t, void**) { return base::kUnsupported.raw(); }
EFIAPI uefi::EfiStatus GetVariable(const char16_t* name, const uefi::Guid* guid, uint32_t* attributes, uint64_t* size,
                                   void* data) {
  return Within(uefi::kTplCallback, "GetVariable").variables().Get(name, guid, attributes, size, data);
}
EFIAPI uefi::EfiStatus GetNextVariableName(uint64_t* size, char16_t* name, uefi::Guid* guid) {
  return Within(uefi::kTplCallback, "GetNextVariableName").variables().GetNextName(size, name, guid);
}
EFIAPI uefi::EfiStatus SetVariable(const char16_t* name, const uefi::Guid* guid, uint32_t attributes, uint64_t size,
                                   const void* data) {
  return Within(uefi::kTplCallback, "SetVariable").variables().Set(name, guid, attributes, size, data);
}
EFIAPI uefi::EfiStatus GetNextHighMonotonicCount(uint32_t* count) {
  if (count == nullptr) return kInvalidParameter.raw();
  *count = 0;
  return 0;
}
// The request is recorded and control comes back to the caller, where real firmware would not
// return. No TPL limit is checked.
EFIAPI void RtResetSystem(uefi::ResetType type, uefi::EfiStatus status, uint64_t size, const void* data) {
  F().ResetSystem(type, status, size, data);
}
EFIAPI uefi::EfiStatus UpdateCapsule(uefi::CapsuleHeader**, uint64_t, uefi::PhysicalAddress) {
  return base::kUnsupported.raw();
}
EFIAPI uefi::EfiStatus QueryCapsuleCapabilities(uefi::CapsuleHeader**, uint64_t, uint64_t*, uefi::ResetType*) {
  return base::kUnsupported.raw();
}
EFIAPI uefi::EfiStatus QueryVariableInfo(uint32_t attributes, uint64_t* maximum, uint64_t* remaining,
                                         uint64_t* largest) {
  return Within(uefi::kTplCallback, "QueryVariableInfo").variables().QueryInfo(attributes, maximum, remaining, largest);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day is the last day of its year; January and
  // February belong to the year before.
  y -= m <= 2;
  // Splits off cycles of 400 years, which all have 146097 days. Subtracting 399 first makes the
  // division round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The fraction reproduces the lengths of 31 and 30 days: 1 March gives 0, 1
  // April gives 155 / 5 = 31, and 1 January gives 1532 / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the year becomes
  // 1969, era 4, year of era 369, day of era 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// Undoes DaysFromCivil() with the same March years. Day 0 becomes 719468, era 4 and day of era
// 135080, then year 369, day of year 306 and month index 10, which is 1 January 1970.
void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. Day 1460 is the leap day that ends year 3:
  // (1460 - 1) / 365 is 3, while without the correction it would already be 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counts months from March as 0, so 0 to 9 are March to December, and 10 and 11 are January and
  // February of the next calendar year, which the last line adds back.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}
// month must be 1 to 12, as it indexes the table directly. Centuries are leap years only when
// divisible by 400: February has 28 days in 1900 and 29 in 2000.
unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Passes the handle in and stores the one that comes back. Repeating the call with the same
// variable therefore puts several protocols on one handle, which the constructor and the Install
// functions use.
void InstallOrAbort(Handles& handles, uefi::Handle* handle, const uefi::Guid& guid, void* interface) {
  *handle = handles.InstallOwned(*handle, guid, interface);
}
}  // namespace

// The common reflected CRC-32 computed bit by bit, as UEFI table headers need. The text
// "123456789" gives 0xCBF43926, and an empty range gives 0.
uint32_t Crc32(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // 0 - (crc & 1) is all ones or zero, so the polynomial is applied exactly when the bit shifted
    // out was 1, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// Aborts instead of returning null, because the service functions use the result at once and many
// have no status to report this through.
Firmware& Firmware::Current() {
  if (current == nullptr) {
    std::fprintf(stderr, "a firmware service was called with no fake firmware bound\n");
    std::abort();
  }
  return *current;
}

Firmware::Firmware(Options options)
    : options_(options),
      pool_(*this),
      clock_(*this),
      events_(*this),
      handles_(*this),
      hardware_(*this),
      images_(*this) {
  // A second object would take over the services of the first in mid-test, so it ends the process.
  if (current != nullptr) {
    std::fprintf(stderr, "a second fake firmware while one is bound\n");
    std::abort();
  }
  // Set before the first install, so that a service reached from the work below finds this object
  // and does not abort.
  current = this;
  // Comes first because the handle is named as the parent of the driver's image further down.
  InstallOrAbort(handles_, &core_handle_, kCoreImage, nullptr);

  volume_ = std::make_unique<FirmwareVolume>(*this);
  InstallOrAbort(handles_, &volume_handle_, uefi::FirmwareVolume2::kGuid, volume_->protocol());
  // Lands on the same handle as the volume protocol, since volume_handle_ was filled by the call
  // before.
  InstallOrAbort(handles_, &volume_handle_, uefi::DevicePathNode::kGuid, volume_->device_path());

  // The driver's image, loaded by the dispatcher from the volume: its file path names its own file there.
  image_file_path_ = MediaGuidPath(uefi::device_path::kMediaFirmwareFile, options_.driver_file);
  loaded_image_.Revision = 0x1000;
  loaded_image_.ParentHandle = core_handle_;
  loaded_image_.SystemTable = &system_;
  loaded_image_.DeviceHandle = volume_handle_;
  // Points into image_file_path_, which must not be changed while the loaded image protocol is
  // installed.
  loaded_image_.FilePath = reinterpret_cast<uefi::DevicePathNode*>(image_file_path_.data());
  loaded_image_.ImageCodeType = uefi::MemoryType::kBootServicesCode;
  loaded_image_.ImageDataType = uefi::MemoryType::kBootServicesData;
  InstallOrAbort(handles_, &image_handle_, uefi::LoadedImage::kGuid, &loaded_image_);

  // The consoles are created even when their options are off, so that InstallConsoleOut() and
  // InstallConsoleIn() can bring them up in the middle of a test.
  console_out_ = std::make_unique<TextOutput>(options_.text_mode);
  standard_error_ = std::make_unique<TextOutput>(0);
  console_in_ = std::make_unique<TextInput>(*this);
  if (options_.console_out) InstallConsoleOut();
  if (options_.console_in) InstallConsoleIn();
  InstallOrAbort(handles_, &standard_error_handle_, uefi::SimpleTextOutput::kGuid, standard_error_->protocol());

  // Created in any case too; the option decides only whether the protocol is on a handle from the
  // start.
  graphics_ = std::make_unique<Graphics>(*this, options_.graphics_mode);
  if (options_.graphics) InstallGraphics();

  status_codes_ = std::make_unique<StatusCodes>();
  if (options_.status_code) {
    // A local is enough, as nothing here needs this handle again.
    uefi::Handle handle = nullptr;
    InstallOrAbort(handles_, &handle, uefi::StatusCodeProtocol::kGuid, status_codes_->protocol());
  }

  if (options_.collation) {
    uefi::Handle handle = nullptr;
    InstallOrAbort(handles_, &handle, uefi::UnicodeCollation2::kGuid, Collation());
  }

  hii_database_ = std::make_unique<HiiDatabase>(*this);
  hii_strings_ = std::make_unique<HiiStrings>(*this);
  hii_font_ = std::make_unique<HiiFontService>(*this);
  hii_config_ = std::make_unique<HiiConfigRoutingService>(*this);
  if (options_.hii) {
    // The four HII protocols share one handle: the first install creates it and the others are
    // given it.
    uefi::Handle handle = nullptr;
    InstallOrAbort(handles_, &handle, uefi::HiiDatabase::kGuid, hii_database_->protocol());
    InstallOrAbort(handles_, &handle, uefi::HiiString::kGuid, hii_strings_->protocol());
    InstallOrAbort(handles_, &handle, uefi::HiiFont::kGuid, hii_font_->protocol());
    InstallOrAbort(handles_, &handle, uefi::HiiConfigRouting::kGuid, hii_config_->protocol());
  }

  // Must follow the installs above, because the system table copies the console handles they
  // produced.
  BuildTables();
  // Drops any earlier binding before the new tables are bound.
  uefi::UnbindFirmware();
  uefi::BindFirmware(image_handle_, &system_);
  uefi::SetHardware(&hardware_);
}

// Takes the global bindings away while the members still exist. They are destroyed after this
// body, with current already null, so a member's destructor must not call a firmware service:
// Current() would abort.
Firmware::~Firmware() {
  uefi::SetHardware(nullptr);
  uefi::UnbindFirmware();
  current = nullptr;
}

// Fills the three tables, with the system table last because it points to the other two. A table's
// checksum is written after its final pointer, so a slot added later belongs above that line.
void Firmware::BuildTables() {
  // The last two header fields start at 0; the first of them is the checksum, which has to be zero
  // while it is computed.
  boot_.Hdr = {kBootServicesSignature, kRevision, sizeof(uefi::BootServices), 0, 0};
  boot_.RaiseTPL = RaiseTpl;
  boot_.RestoreTPL = RestoreTpl;
  boot_.AllocatePages = AllocatePages;
  boot_.FreePages = FreePages;
  boot_.GetMemoryMap = BsGetMemoryMap;
  boot_.AllocatePool = AllocatePool;
  boot_.FreePool = FreePool;
  boot_.CreateEvent = CreateEvent;
  boot_.SetTimer = SetTimer;
  boot_.WaitForEvent = WaitForEvent;
  boot_.SignalEvent = SignalEvent;
  boot_.CloseEvent = CloseEvent;
  boot_.CheckEvent = CheckEvent;
  boot_.InstallProtocolInterface = InstallProtocolInterface;
  boot_.ReinstallProtocolInterface = ReinstallProtocolInterface;
  boot_.UninstallProtocolInterface = UninstallProtocolInterface;
  boot_.HandleProtocol = HandleProtocol;
  boot_.RegisterProtocolNotify = RegisterProtocolNotify;
  boot_.LocateHandle = LocateHandle;
  boot_.LocateDevicePath = LocateDevicePath;
  boot_.InstallConfigurationTable = InstallConfigurationTable;
  boot_.LoadImage = LoadImage;
  boot_.StartImage = StartImage;
  boot_.Exit = Exit;
  boot_.UnloadImage = UnloadImage;
  boot_.ExitBootServices = BsExitBootServices;
  boot_.GetNextMonotonicCount = GetNextMonotonicCount;
  boot_.Stall = Stall;
  boot_.SetWatchdogTimer = BsSetWatchdogTimer;
  boot_.ConnectController = ConnectController;
  boot_.DisconnectController = DisconnectController;
  boot_.OpenProtocol = OpenProtocol;
  boot_.CloseProtocol = CloseProtocol;
  boot_.OpenProtocolInformation = OpenProtocolInformation;
  boot_.ProtocolsPerHandle = ProtocolsPerHandle;
  boot_.LocateHandleBuffer = LocateHandleBuffer;
  boot_.LocateProtocol = LocateProtocol;
  boot_.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  boot_.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfaces;
  boot_.CalculateCrc32 = CalculateCrc32;
  boot_.CopyMem = CopyMem;
  boot_.SetMem = SetMem;
  boot_.CreateEventEx = CreateEventEx;
  // Covers the whole structure, header included. The sum is finished before the field is
  // overwritten, so it sees the 0 set above.
  boot_.Hdr.Crc32 = Crc32(&boot_, sizeof boot_);

  runtime_.Hdr = {kRuntimeServicesSignature, kRevision, sizeof(uefi::RuntimeServices), 0, 0};
  runtime_.GetTime = RtGetTime;
  runtime_.SetTime = RtSetTime;
  runtime_.GetWakeupTime = GetWakeupTime;
  runtime_.SetWakeupTime = SetWakeupTime;
  runtime_.SetVirtualAddressMap = SetVirtualAddressMap;
  runtime_.ConvertPointer = ConvertPointer;
  runtime_.GetVariable = GetVariable;
  runtime_.GetNextVariableName = GetNextVariableName;
  runtime_.SetVariable = SetVariable;
  runtime_.GetNextHighMonotonicCount = GetNextHighMonotonicCount;
  runtime_.ResetSystem = RtResetSystem;
  runtime_.UpdateCapsule = UpdateCapsule;
  runtime_.QueryCapsuleCapabilities = QueryCapsuleCapabilities;
  runtime_.QueryVariableInfo = QueryVariableInfo;
  runtime_.Hdr.Crc32 = Crc32(&runtime_, sizeof runtime_);

  system_.Hdr = {kSystemTableSignature, kRevision, sizeof(uefi::SystemTable), 0, 0};
  system_.FirmwareVendor = vendor_.data();
  system_.FirmwareRevision = 0x10000;
  // With the option off, the console fields are not filled here, and code under test has to cope
  // with that; SetSystemTableConsoleIn() can fill them later.
  if (options_.console_in) {
    system_.ConsoleInHandle = console_in_handle_;
    system_.ConIn = console_in_->protocol();
  }
  if (options_.console_out) {
    system_.ConsoleOutHandle = console_out_handle_;
    system_.ConOut = console_out_->protocol();
  }
  system_.StandardErrorHandle = standard_error_handle_;
  system_.StdErr = standard_error_->protocol();
  system_.RuntimeServices = &runtime_;
  system_.BootServices = &boot_;
  // Adds the configuration tables and the checksum of the system table, so no separate sum is
  // needed here.
  TablesChanged();
}

// Has to run after each change to the system table or to the list of configuration tables, or the
// pointer, count and checksum go stale.
void Firmware::TablesChanged() {
  const auto& tables = handles_.configuration_tables();
  system_.NumberOfTableEntries = tables.size();
  // Fetched anew each time, because the list may move to other memory when it grows. An empty list
  // is published as a null pointer.
  system_.ConfigurationTable = tables.empty() ? nullptr : const_cast<uefi::ConfigurationTable*>(tables.data());
  // From the second call on the field holds the previous sum, which would otherwise go into the
  // new one.
  system_.Hdr.Crc32 = 0;
  system_.Hdr.Crc32 = Crc32(&system_, sizeof system_);
}

// Replaces the package list protocol on the driver's image handle, or installs it if there was
// none.
void Firmware::SetImagePackageList(std::vector<uint8_t> package_list) {
  void* old = handles_.Find(image_handle_, uefi::HiiPackageListProtocol::kGuid);
  // Must happen before the assignment below, which releases the buffer that the installed
  // interface points to.
  if (old != nullptr) handles_.Uninstall(image_handle_, &uefi::HiiPackageListProtocol::kGuid, old);
  image_package_list_ = std::move(package_list);
  InstallOrAbort(handles_, &image_handle_, uefi::HiiPackageListProtocol::kGuid, image_package_list_.data());
}

void Firmware::InstallConsoleIn() {
  // A second call does nothing, so the constructor, a test and SetSystemTableConsoleIn() can each
  // ask for the console without installing it twice.
  if (console_in_handle_ != nullptr) return;
  uefi::Handle handle = nullptr;
  InstallOrAbort(handles_, &handle, uefi::SimpleTextInput::kGuid, console_in_->protocol());
  // Both input protocols go on one handle and belong to the same TextInput object.
  InstallOrAbort(handles_, &handle, uefi::SimpleTextInputEx::kGuid, console_in_->protocol_ex());
  console_in_handle_ = handle;
}

// Puts the protocol on a handle but leaves the system table alone, so a test can have a console
// that is present and not yet named in ConOut.
void Firmware::InstallConsoleOut() {
  if (console_out_handle_ != nullptr) return;
  uefi::Handle handle = nullptr;
  InstallOrAbort(handles_, &handle, uefi::SimpleTextOutput::kGuid, console_out_->protocol());
  console_out_handle_ = handle;
}

void Firmware::InstallGraphics() {
  if (graphics_handle_ != nullptr) return;
  // Kept in a member, since the handle stores a pointer to these bytes and not the bytes
  // themselves.
  graphics_path_ = PciDevicePath(0x02, 0x00);  // the video device
  uefi::Handle handle = nullptr;
  InstallOrAbort(handles_, &handle, uefi::DevicePathNode::kGuid, graphics_path_.data());
  InstallOrAbort(handles_, &handle, uefi::GraphicsOutput::kGuid, graphics_->protocol());
  graphics_handle_ = handle;
}

// Adds a volume while the firmware runs, like a stick being plugged in. The reference stays valid
// when more volumes are added, because the objects are held by pointer.
FileSystem& Firmware::AddVolume(std::u16string label, std::vector<uint8_t> device_path) {
  file_systems_.push_back(std::make_unique<FileSystem>(*this, std::move(label)));
  // The protocol interface will point at this path's bytes. They stay put when further paths are
  // added, as a moved vector keeps its heap buffer.
  volume_paths_.push_back(std::move(device_path));
  uefi::Handle handle = nullptr;
  // The path goes on first, so a handle that carries the file system protocol already has its
  // device path.
  InstallOrAbort(handles_, &handle, uefi::DevicePathNode::kGuid, volume_paths_.back().data());
  InstallOrAbort(handles_, &handle, uefi::SimpleFileSystem::kGuid, file_systems_.back()->protocol());
  file_systems_.back()->set_handle(handle);
  return *file_systems_.back();
}

// Installs the console if that has not been done, then names it in the system table. The install
// must come first, as it sets the handle, and the checksum is renewed last.
void Firmware::SetSystemTableConsoleIn() {
  InstallConsoleIn();
  system_.ConsoleInHandle = console_in_handle_;
  system_.ConIn = console_in_->protocol();
  TablesChanged();
}

void Firmware::SetSystemTableConsoleOut() {
  InstallConsoleOut();
  system_.ConsoleOutHandle = console_out_handle_;
  system_.ConOut = console_out_->protocol();
  TablesChanged();
}

// Derives the time from the fake clock: the epoch second of boot plus the whole seconds since
// then. Also called directly by FileSystem for its time stamps.
uefi::EfiStatus Firmware::GetTime(uefi::Time* time, uefi::TimeCapabilities* capabilities) {
  if (time == nullptr) return kInvalidParameter.raw();
  const int64_t nanoseconds = clock_.now().count();
  const int64_t seconds = clock_.boot_epoch_seconds + nanoseconds / 1'000'000'000;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(seconds / 86400, &year, &month, &day);
  const int64_t of_day = seconds % 86400;
  *time = uefi::Time{};
  time->Year = static_cast<uint16_t>(year);
  time->Month = static_cast<uint8_t>(month);
  time->Day = static_cast<uint8_t>(day);
  time->Hour = static_cast<uint8_t>(of_day / 3600);
  time->Minute = static_cast<uint8_t>(of_day / 60 % 60);
  time->Second = static_cast<uint8_t>(of_day % 60);
  time->Nanosecond = static_cast<uint32_t>(nanoseconds % 1'000'000'000);
  // Zone and daylight flags are returned as SetTime() stored them; the clock fields are not
  // shifted by the zone.
  time->TimeZone = static_cast<int16_t>(time_zone_);
  time->Daylight = daylight_;
  if (capabilities != nullptr) *capabilities = {1, 50'000'000, 0};
  return 0;
}

// Checks the complete time before changing anything, so a refused call leaves clock, zone and
// daylight flags untouched.
uefi::EfiStatus Firmware::SetTime(const uefi::Time* time) {
  if (time == nullptr) return kInvalidParameter.raw();
  // 0x7FF lies outside the range of 1440 minutes either way and is accepted as a special value.
  const bool zone_ok = time->TimeZone == 0x7FF || (time->TimeZone >= -1440 && time->TimeZone <= 1440);
  // The order matters: the month is known to be 1 to 12 before DaysInMonth() uses it as an index.
  // 29 February passes for 2024 and is refused for 2023.
  if (time->Year < 1900 || time->Year > 9999 || time->Month < 1 || time->Month > 12 || time->Day < 1 ||
      time->Day > DaysInMonth(time->Year, time->Month) || time->Hour > 23 || time->Minute > 59 || time->Second > 59 ||
      time->Nanosecond > 999'999'999 || !zone_ok || (time->Daylight & ~0x3) != 0) {
    return kInvalidParameter.raw();
  }
  const int64_t wanted =
      DaysFromCivil(time->Year, time->Month, time->Day) * 86400 + time->Hour * 3600 + time->Minute * 60 + time->Second;
  // Moves the boot time and not the clock, so timers are not disturbed. To read 1000 when 5
  // seconds have passed since boot, the epoch becomes 995, and GetTime() adds the 5 again.
  clock_.boot_epoch_seconds = wanted - clock_.now().count() / 1'000'000'000;
  time_zone_ = time->TimeZone;
  daylight_ = time->Daylight;
  return 0;
}

void Firmware::ResetSystem(uefi::ResetType type, uefi::EfiStatus status, uint64_t size, const void* data) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Copies the data, since the caller's buffer may be gone when a test looks at the record. Null
  // data is kept as an empty vector, whatever the size says.
  resets_.push_back(
      {type, status, data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + size)});
}

// Keeps the history of timeouts for tests to inspect; no timer is started here.
uefi::EfiStatus Firmware::SetWatchdogTimer(uint64_t timeout) {
  watchdog_.push_back(timeout);
  return 0;
}

uefi::EfiStatus Firmware::GetMemoryMap(uint64_t* map_size, uefi::MemoryDescriptor* map, uint64_t* map_key,
                                       uint64_t* descriptor_size, uint32_t* descriptor_version) {
  // Constant, so two calls always return the same entries and a test can rely on them.
  static constexpr uefi::MemoryDescriptor kMap[] = {
      {static_cast<uint32_t>(uefi::MemoryType::kBootServicesCode), 0x100000, 0, 0x100, 0xF},
      {static_cast<uint32_t>(uefi::MemoryType::kConventional), 0x200000, 0, 0x7E00, 0xF},
      {static_cast<uint32_t>(uefi::MemoryType::kRuntimeServicesData), 0x8000000, 0, 0x10, 0x800000000000000F},
  };
  if (map_size == nullptr) return kInvalidParameter.raw();
  // Tested before the other pointers, so the usual first call with size 0 and a null map learns
  // the size needed instead of being refused.
  if (*map_size < sizeof kMap) {
    *map_size = sizeof kMap;
    return base::kBufferTooSmall.raw();
  }
  if (map == nullptr || map_key == nullptr || descriptor_size == nullptr || descriptor_version == nullptr) {
    return kInvalidParameter.raw();
  }
  std::memcpy(map, kMap, sizeof kMap);
  *map_size = sizeof kMap;
  *map_key = memory_map_key_;
  *descriptor_size = sizeof(uefi::MemoryDescriptor);
  *descriptor_version = 1;
  return 0;
}

uefi::EfiStatus Firmware::ExitBootServices(uefi::Handle image, uint64_t map_key) {
  // The key must be the one GetMemoryMap() hands out. A wrong key or an unknown image is refused
  // before any event is signaled.
  if (!handles_.IsHandle(image) || map_key != memory_map_key_) return kInvalidParameter.raw();
  // Signaled before the flag is set, so while the group is being signaled exited_boot_services_
  // does not yet report the exit.
  events_.SignalGroup(kExitBootServicesGroup);
  exited_boot_services_ = true;
  return 0;
}

}  // namespace fake
