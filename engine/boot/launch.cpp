#include "engine/boot/launch.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/scope.h"
#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/legacy_boot.h"
#include "engine/boot/post_key_query.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/driver_health/driver_health.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/logo_drawing.h"
#include "engine/support/status_report.h"
#include "protocols/boot_phase.h"
#include "protocols/post_services.h"
#include "uefi/block_io.h"
#include "uefi/disk_io.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/loaded_image.h"
#include "uefi/simple_file_system.h"
#include "uefi/text_console.h"
#include "uefi/usb_io.h"

namespace engine {

using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uefi::Guid kReadyToBootGroup = uefi::MakeGuid("7CE88FB3-4BD7-4679-87A8-A8D8DEE50D2B");
constexpr uefi::Guid kBeforeImageStarts = uefi::MakeGuid("3677770F-EFB2-43B2-B8AE-B302E9604882");
constexpr uefi::Guid kAfterBootAttempt = uefi::MakeGuid("8C12A959-70BC-4362-B437-B80514A1916E");
constexpr uefi::Guid kShellProtocol = uefi::MakeGuid("6302D008-7F9B-4F30-87AC-60C9FEF5DA4E");
constexpr uefi::Guid kShellInterfaceProtocol = uefi::MakeGuid("47C7B223-C42A-11D2-8E57-00A0C969723B");

namespace status_code {
constexpr uint32_t kProgress = 0x1;
constexpr uint32_t kMajorError = 0x80000002;
constexpr uint32_t kReadyToBoot = 0x03051001;
constexpr uint32_t kLoadError = 0x03051002;
constexpr uint32_t kBootFailed = 0x03051003;
}  // namespace status_code

namespace string_id {
constexpr uint16_t kOk = 56;
}  // namespace string_id

// The media hard-drive node: partition number, start, size, signature, partition format, signature type.
constexpr size_t kHardDriveNodeSize = 42;
constexpr size_t kPartitionNumberAt = 4;
constexpr size_t kSignatureAt = 24;
constexpr size_t kSignatureSize = 16;
constexpr size_t kSignatureTypeAt = 41;

bool StartsWith(Bytes path, uint8_t type, uint8_t subtype) {
  return path.size() >= 4 && path[0] == type && path[1] == subtype;
}

bool IsLegacyPath(Bytes path) { return StartsWith(path, uefi::device_path::kBbs, 1); }

bool IsShortHddPath(Bytes path) {
  return StartsWith(path, uefi::device_path::kMedia, uefi::device_path::kMediaHardDrive);
}

void EFIAPI IgnoreEvent(uefi::Event, void*) {}

Status SignalReadyToBoot() {
  uefi::Event event = nullptr;
  const uefi::EfiStatus created = uefi::Boot().CreateEventEx(uefi::kEvtNotifySignal, uefi::kTplCallback, &IgnoreEvent,
                                                             nullptr, &kReadyToBootGroup, &event);
  if (created != 0) return uefi::ToStatus(created);
  uefi::Boot().SignalEvent(event);
  uefi::Boot().CloseEvent(event);
  return base::kSuccess;
}

// The last node of a device path from firmware, before its end node; null for an empty path.
const uint8_t* LastNode(const uefi::DevicePathNode* path) {
  const auto* at = reinterpret_cast<const uint8_t*>(path);
  const uint8_t* last = nullptr;
  const DevicePathExtent extent = MeasureDevicePath(path);
  size_t offset = 0;
  while (offset + 4 <= extent.body) {
    last = at + offset;
    offset += static_cast<size_t>(at[offset + 2] | (at[offset + 3] << 8));
  }
  return last;
}

void CloseShellWatch(BootState& boot) {
  for (uefi::Event& event : boot.shell_events) {
    if (event != nullptr) uefi::Boot().CloseEvent(event);
    event = nullptr;
  }
}

void EFIAPI OnShellStarted(uefi::Event event, void*) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return;
  BootState& boot = engine->boot();
  ClearLogoStatus(*engine);
  ClearGraphicsScreen(*engine);
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) {
    out->ClearScreen(out);
    out->EnableCursor(out, 1);
    constexpr uint64_t kShellTextMode = 3;
    out->SetMode(out, kShellTextMode);
  }
  (void)event;
  CloseShellWatch(boot);
}

void WatchForShell(BootState& boot) {
  const uefi::Guid* protocols[2] = {&kShellProtocol, &kShellInterfaceProtocol};
  for (size_t i = 0; i < 2; ++i) {
    if (uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnShellStarted, nullptr,
                                 &boot.shell_events[i]) != 0) {
      boot.shell_events[i] = nullptr;
      continue;
    }
    uefi::Boot().RegisterProtocolNotify(protocols[i], boot.shell_events[i], &boot.shell_registrations[i]);
  }
}

// The mode that the logo was drawn in, or the one nearest to it, comes back before an image starts.
void RestoreLogoScreenMode(Engine& engine) {
  uefi::GraphicsOutput* screen = engine.screen();
  BootState& boot = engine.boot();
  if (screen == nullptr || screen->Mode == nullptr || screen->Mode->Info == nullptr) return;
  if (boot.logo_width == 0 || boot.logo_height == 0) return;
  if (screen->Mode->Info->HorizontalResolution == boot.logo_width &&
      screen->Mode->Info->VerticalResolution == boot.logo_height) {
    return;
  }
  (void)SetNearestGopMode(engine, Extent{boot.logo_width, boot.logo_height});
}

// The device path with the default boot file after it, for a USB device that the path describes, else for a
// handle whose file system serves the whole path.
Result<DevicePath> DefaultBootFilePath(Engine& engine, Bytes bytes, uefi::DevicePathNode* path) {
  uefi::Handle device = nullptr;
  if (Result<uefi::Handle> usb = ExpandRemovableMediaPath(engine, bytes); usb.ok()) {
    device = *usb;
  } else {
    uefi::DevicePathNode* remaining = path;
    if (uefi::Boot().LocateDevicePath(&uefi::SimpleFileSystem::kGuid, &remaining, &device) != 0 ||
        !uefi::IsEndNode(*remaining)) {
      return base::kNotFound;
    }
  }
  if (Result<uefi::BlockIo*> block = uefi::HandleProtocol<uefi::BlockIo>(device); block.ok()) {
    // Some media show their file system only once a block has been read.
    uefi::BlockIo* io = *block;
    if (io->Media != nullptr && io->Media->BlockSize != 0) {
      if (void* scratch = AllocPool(io->Media->BlockSize)) {
        io->ReadBlocks(io, io->Media->MediaId, 0, io->Media->BlockSize, scratch);
        uefi::PoolFree(scratch);
      }
    }
  }
  return BuildFileDevicePath(device, kDefaultBootFile);
}

Status LoadBootImage(Engine& engine, uefi::DevicePathNode* path, uefi::Handle& image) {
  const uefi::EfiStatus loaded = uefi::Boot().LoadImage(1, engine.image(), path, nullptr, 0, &image);
  if (loaded == 0) return base::kSuccess;
  Status status = uefi::ToStatus(loaded);
  ShowSecureBootViolation(engine, status, ViolationKind::kUefiImage);
  if (RepairDeviceDriver(path).ok() && uefi::Boot().LoadImage(1, engine.image(), path, nullptr, 0, &image) == 0) {
    return base::kSuccess;
  }
  const Bytes bytes(reinterpret_cast<const uint8_t*>(path), DevicePathSize(path));
  Result<DevicePath> fallback = DefaultBootFilePath(engine, bytes, path);
  if (!fallback.ok()) return base::kNotFound;
  const uefi::EfiStatus again = uefi::Boot().LoadImage(1, engine.image(), fallback->get(), nullptr, 0, &image);
  if (again == 0) return base::kSuccess;
  status = uefi::ToStatus(again);
  ShowSecureBootViolation(engine, status, ViolationKind::kUefiImage);
  return status;
}

Status LaunchUefiImage(Engine& engine, Bytes path, Bytes optional_data, ReportFailure report) {
  BootState& boot = engine.boot();
  const uefi::Tpl previous = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::Boot().RestoreTPL(uefi::kTplApplication);
  base::ScopeExit raise_again([previous] {
    if (previous > uefi::kTplApplication) uefi::Boot().RaiseTPL(previous);
  });

  Result<DevicePath> full = IsShortHddPath(path)
                                ? ExpandShortHddPath(path)
                                : CopyDevicePath(reinterpret_cast<const uefi::DevicePathNode*>(path.data()));
  if (!full.ok()) {
    // A partition that is gone leaves nothing to load: the next option is tried.
    if (report == ReportFailure::kYes) ReportStatus(status_code::kMajorError, status_code::kLoadError);
    return base::kNotFound;
  }
  uefi::Handle image = nullptr;
  const Status loaded = LoadBootImage(engine, full->get(), image);
  if (loaded.IsError()) {
    if (report == ReportFailure::kYes) ReportStatus(status_code::kMajorError, status_code::kLoadError);
    return loaded;
  }

  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (out != nullptr) out->EnableCursor(out, 0);
  if (Result<uefi::LoadedImage*> loaded_image = uefi::HandleProtocol<uefi::LoadedImage>(image); loaded_image.ok()) {
    (*loaded_image)->LoadOptions = optional_data.empty() ? nullptr : const_cast<uint8_t*>(optional_data.data());
    (*loaded_image)->LoadOptionsSize = static_cast<uint32_t>(optional_data.size());
  }
  boot.last_boot_image = image;
  engine.hooks().Call(engine, Hook::kBeforeEfiBoot, nullptr);
  RestoreLogoScreenMode(engine);
  SignalGuidEvent(kBeforeImageStarts);
  WatchForShell(boot);
  DebugLine(u"Boot: starting image\n");
  const Status started = uefi::ToStatus(uefi::Boot().StartImage(image, nullptr, nullptr));
  CloseShellWatch(boot);
  engine.hooks().Call(engine, Hook::kEfiBootReturned, nullptr);
  SignalGuidEvent(kAfterBootAttempt);
  ClearGraphicsScreen(engine);
  DebugLine(u"Boot: image returned %r\n", started.raw());
  if (!started.IsError()) ClearLogoStatus(engine);
  if (started.IsError()) {
    if (report == ReportFailure::kYes) ReportStatus(status_code::kMajorError, status_code::kBootFailed);
    // The image may have written anything on the console: the text screen starts over and its next flush
    // repaints every row.
    TextScreen& text = engine.text();
    text.ResetScreenBuffer();
    if (out != nullptr) {
      out->EnableCursor(out, 0);
      out->SetAttribute(out, 0x0F);
      out->ClearScreen(out);
    }
    text.ForgetConsole();
    text.MarkAllRowsDirty();
  }
  return started;
}

}  // namespace

void StopBootWatches(Engine& engine) {
  CloseShellWatch(engine.boot());
  engine.boot().hot_keys.StopTimer();
  UninstallPostKeyQuery(engine);
}

Result<DevicePath> ExpandShortHddPath(Bytes short_path) {
  if (short_path.size() < kHardDriveNodeSize || !IsShortHddPath(short_path)) return base::kNotFound;
  const size_t first_length = static_cast<size_t>(short_path[2] | (short_path[3] << 8));
  if (first_length < kHardDriveNodeSize || first_length > short_path.size()) return base::kNotFound;
  uefi::HandleBuffer handles = TRY(uefi::LocateHandles<uefi::BlockIo>());
  for (uefi::Handle handle : handles.handles()) {
    Result<uefi::BlockIo*> block = uefi::HandleProtocol<uefi::BlockIo>(handle);
    if (!block.ok() || (*block)->Media == nullptr || (*block)->Media->LogicalPartition == 0) continue;
    Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
    if (!path.ok()) continue;
    const uint8_t* last = LastNode(*path);
    if (last == nullptr || last[0] != uefi::device_path::kMedia || last[1] != uefi::device_path::kMediaHardDrive) {
      continue;
    }
    if (static_cast<size_t>(last[2] | (last[3] << 8)) < kHardDriveNodeSize) continue;
    if (std::memcmp(last + kPartitionNumberAt, short_path.data() + kPartitionNumberAt, 4) != 0) continue;
    if (last[kSignatureTypeAt] != short_path[kSignatureTypeAt]) continue;
    if (std::memcmp(last + kSignatureAt, short_path.data() + kSignatureAt, kSignatureSize) != 0) continue;
    const auto* rest = reinterpret_cast<const uefi::DevicePathNode*>(short_path.data() + first_length);
    return AppendDevicePath(*path, rest);
  }
  return base::kNotFound;
}

namespace {

// The USB class node: vendor, product, class, subclass, protocol; 0xFFFF and 0xFF match anything.
constexpr uint8_t kUsbClassNode = 0x0F;
constexpr size_t kUsbClassNodeSize = 11;
// The USB WWID node: interface, vendor, product and the serial number's characters to the node's end.
constexpr uint8_t kUsbWwidNode = 0x10;
constexpr size_t kUsbWwidNodeSize = 10;

uint16_t Le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The serial-number string of the device in its first language; empty when it has none.
std::u16string_view SerialNumber(uefi::UsbIo& usb, const uefi::UsbDeviceDescriptor& device, char16_t*& pool) {
  pool = nullptr;
  if (device.StrSerialNumber == 0) return {};
  uint16_t* languages = nullptr;
  uint16_t size = 0;
  if (usb.GetSupportedLanguages(&usb, &languages, &size) != 0 || languages == nullptr || size < 2) return {};
  if (usb.GetStringDescriptor(&usb, languages[0], device.StrSerialNumber, &pool) != 0 || pool == nullptr) return {};
  return std::u16string_view(pool);
}

bool UsbNodeMatches(uefi::UsbIo& usb, Bytes node) {
  uefi::UsbDeviceDescriptor device{};
  if (usb.GetDeviceDescriptor(&usb, &device) != 0) return false;
  if (node[1] == kUsbClassNode) {
    const auto id_matches = [](uint16_t want, uint16_t have) { return want == 0xFFFF || want == have; };
    const auto code_matches = [](uint8_t want, uint8_t have) { return want == 0xFF || want == have; };
    return id_matches(Le16(&node[4]), device.IdVendor) && id_matches(Le16(&node[6]), device.IdProduct) &&
           code_matches(node[8], device.DeviceClass) && code_matches(node[9], device.DeviceSubClass) &&
           code_matches(node[10], device.DeviceProtocol);
  }
  if (Le16(&node[6]) != device.IdVendor || Le16(&node[8]) != device.IdProduct) return false;
  // The node's serial number runs to its end or to a terminator.
  std::u16string node_serial;
  for (size_t at = kUsbWwidNodeSize; at + 1 < node.size(); at += 2) {
    const char16_t c = Le16(&node[at]);
    if (c == 0) break;
    node_serial.push_back(c);
  }
  char16_t* pool = nullptr;
  const std::u16string_view serial = SerialNumber(usb, device, pool);
  const bool same = serial == node_serial;
  if (pool != nullptr) uefi::PoolFree(pool);
  return same;
}

// The first controller under the device's Disk I/O whose file system loads the default boot file.
Result<uefi::Handle> BootableFileSystemBelow(Engine& engine, uefi::Handle device) {
  uefi::OpenProtocolInformationEntry* entries = nullptr;
  uint64_t count = 0;
  if (uefi::Boot().OpenProtocolInformation(device, &uefi::DiskIo::kGuid, &entries, &count) != 0 || entries == nullptr) {
    return base::kNotFound;
  }
  base::ScopeExit free_entries([entries] { uefi::PoolFree(entries); });
  for (uint64_t i = 0; i < count; ++i) {
    const uefi::Handle controller = entries[i].ControllerHandle;
    if (controller == nullptr || !uefi::HandleProtocol<uefi::SimpleFileSystem>(controller).ok()) continue;
    Result<DevicePath> file = BuildFileDevicePath(controller, kDefaultBootFile);
    if (!file.ok()) continue;
    uefi::Handle image = nullptr;
    if (uefi::Boot().LoadImage(1, engine.image(), file->get(), nullptr, 0, &image) != 0) continue;
    // The trial load only shows that the file is there and loads; the caller loads it for real.
    uefi::Boot().UnloadImage(image);
    return controller;
  }
  return base::kNotFound;
}

}  // namespace

Result<uefi::Handle> ExpandRemovableMediaPath(Engine& engine, Bytes path) {
  if (path.size() < 4 || path[0] != uefi::device_path::kMessaging) return base::kNotFound;
  const size_t length = Le16(&path[2]);
  if (length > path.size()) return base::kNotFound;
  const Bytes node = path.first(length);
  if (!(node[1] == kUsbClassNode && length >= kUsbClassNodeSize) &&
      !(node[1] == kUsbWwidNode && length >= kUsbWwidNodeSize)) {
    return base::kNotFound;
  }
  uefi::HandleBuffer devices = TRY(uefi::LocateHandles<uefi::UsbIo>());
  for (uefi::Handle device : devices.handles()) {
    Result<uefi::UsbIo*> usb = uefi::HandleProtocol<uefi::UsbIo>(device);
    if (!usb.ok() || !UsbNodeMatches(**usb, node)) continue;
    if (Result<uefi::Handle> found = BootableFileSystemBelow(engine, device); found.ok()) return found;
  }
  return base::kNotFound;
}

void ShowSecureBootViolation(Engine& engine, Status status, ViolationKind kind) {
  const bool refused =
      status == base::kSecurityViolation || (kind == ViolationKind::kUefiImage && status == base::kAccessDenied);
  if (!refused) return;
  DebugLine(u"Boot: secure boot violation (%r)\n", status.raw());
  Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  Result<base::Text> title = engine.strings().GetHiiString(kEngineStrings, strings::kSecureBootViolation);
  Result<base::Text> message = engine.strings().GetHiiString(kEngineStrings, strings::kSecureBootViolationText);
  if (!services.ok() || !title.ok() || !message.ok()) return;
  // The notice stands alone on the text screen; the screen it saves and puts back is this blank one.
  (void)engine.text().SetTextModeForScreen();
  engine.text().ClearTextScreen();
  const PostState kept = engine.post().state;
  if (kind == ViolationKind::kUefiImage) engine.post().state = PostState::kInSetup;
  const uint16_t buttons[] = {string_id::kOk};
  constexpr uint32_t kBoxType = 5;
  constexpr uint8_t kBoxStyle = 4;
  uint8_t answer = 0;
  (*services)->OptionsBox(title->c_str(), message->c_str(), nullptr, kBoxType, kBoxStyle, buttons, 1, nullptr, 0,
                          &answer, nullptr);
  if (kind == ViolationKind::kUefiImage) {
    ClearLogoStatus(engine);
    engine.post().state = kept;
  }
}

Status LaunchBootOption(Engine& engine, Bytes path, Bytes optional_data, ReportFailure report) {
  PostGlobals& post = engine.post();
  const PostState kept = post.state;
  post.state = PostState::kBooting;
  // Every way out gives the state back, the early failures too.
  base::ScopeExit restore([&post, kept] { post.state = kept; });

  TRY(SignalReadyToBoot());
  ReportStatus(status_code::kProgress, status_code::kReadyToBoot);
  (void)FreezeHddSecurity(engine);

  if (post.pending_boot_flow == boot_flow::kStop) {
    if (IsLegacyPath(path)) {
      engine.hooks().Call(engine, Hook::kBeforeLegacyBoot, nullptr);
      RemoveBgrtTable(engine);
    } else {
      engine.hooks().Call(engine, Hook::kBeforeEfiBoot, nullptr);
      CloseShellWatch(engine.boot());
      RestoreLogoScreenMode(engine);
      SignalGuidEvent(kBeforeImageStarts);
      WatchForShell(engine.boot());
    }
    SignalGuidEvent(kAfterBootAttempt);
    base::Result<protocols::BootHandoff*> handoff = uefi::LocateProtocol<protocols::BootHandoff>();
    if (!handoff.ok()) return base::kUnsupported;
    restore.Dismiss();  // the hand-off boots for good; the state stays at booting
    return uefi::ToStatus((*handoff)->Boot());
  }

  (void)engine.text().SetScreenSize(kLoadScreenSize.columns, kLoadScreenSize.rows);
  if (IsLegacyPath(path)) {
    const Status booted = LaunchLegacyDevice(engine, path);
    engine.hooks().Call(engine, Hook::kLegacyBootReturned, nullptr);
    post.state = kept;
    SignalGuidEvent(kAfterBootAttempt);
    return booted;
  }
  return LaunchUefiImage(engine, path, optional_data, report);
}

Status BootOptionByNumber(Engine& engine, uint16_t number, std::span<const uint16_t> order) {
  const BootOptionRecord* record = engine.boot().options.FindBootOption(number);
  if (record == nullptr) return base::kNotFound;
  uefi::Runtime().SetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, var_attr::kVolatile, sizeof number, &number);
  DebugLine(u"Boot: Boot%04X \"%s\"\n", number, record->description.c_str());
  if (engine.post().pending_boot_flow != boot_flow::kStop) (void)SetBbsPrioritiesForBoot(engine, *record, order);
  const Status status = LaunchBootOption(engine, record->path, record->optional_data, ReportFailure::kYes);
  uefi::Runtime().SetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, 0, 0, nullptr);
  return status;
}

Status BootEntryByIndex(Engine& engine, uint16_t n) {
  static constexpr uefi::Guid kBootMenuBootMarker = uefi::MakeGuid("C8AC3A9A-3AEA-4526-A2A3-B57E7F68C37E");
  engine.hooks().Call(engine, Hook::kBeforeBootMenuBoot, nullptr);
  const OptionList& list = engine.boot().options.boot();
  if (list.empty()) return base::kNotFound;
  const std::optional<BootEntry> entry = FindBootEntry(engine, n, EntryOrder::kList);
  if (!entry) return base::kOutOfResources;
  const BootOptionRecord& record = *entry->record;
  if (record.legacy() && SetBbsPrioritiesForDevice(engine, record, entry->device).IsError()) return base::kUnsupported;
  uefi::Runtime().SetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, var_attr::kVolatile, sizeof record.number,
                              &record.number);
  uefi::Handle marker = nullptr;
  if (uefi::Boot().InstallProtocolInterface(&marker, &kBootMenuBootMarker, uefi::InterfaceType::kNative, nullptr) !=
      0) {
    marker = nullptr;
  }
  DebugLine(u"Boot: boot menu entry %d, Boot%04X\n", n, record.number);
  const Status status = LaunchBootOption(engine, record.path, record.optional_data, ReportFailure::kYes);
  if (marker != nullptr) uefi::Boot().UninstallProtocolInterface(marker, &kBootMenuBootMarker, nullptr);
  uefi::Runtime().SetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, 0, 0, nullptr);
  return status;
}

Status BootFirmwareFile(Engine& engine, const uefi::Guid& file) {
  Status last = base::kUnsupported;
  uefi::HandleBuffer volumes = TRY(uefi::LocateHandles<uefi::FirmwareVolume2>());
  uint8_t node[20] = {uefi::device_path::kMedia, uefi::device_path::kMediaFirmwareFile, 20, 0};
  std::memcpy(node + 4, &file, sizeof file);
  for (uefi::Handle volume : volumes.handles()) {
    Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(volume);
    if (!path.ok()) continue;
    Result<DevicePath> full = AppendDevicePathNode(*path, reinterpret_cast<const uefi::DevicePathNode*>(node));
    if (!full.ok()) continue;
    last = LaunchBootOption(engine, full->bytes(), {}, ReportFailure::kNo);
    if (last.ok()) return last;
  }
  return last;
}

Status BootRemovableMedia(Engine& engine, const char16_t* file_path) {
  Status last = base::kUnsupported;
  uefi::HandleBuffer systems = TRY(uefi::LocateHandles<uefi::SimpleFileSystem>());
  for (uefi::Handle system : systems.handles()) {
    Result<DevicePath> full = BuildFileDevicePath(system, base::Ucs2Of(file_path));
    if (!full.ok()) continue;
    last = LaunchBootOption(engine, full->bytes(), {}, ReportFailure::kNo);
    if (last.ok()) return last;
  }
  return last;
}

}  // namespace engine
