#include "boards/qemu/post_settings.h"

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/legacy_bios_device.h"
#include "boards/qemu/switches.h"
#include "protocols/firmware_version.h"
#include "uefi/boot_logo.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr uefi::Guid kBoardItemControlGuid = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
constexpr uefi::Guid kEngineSettingsGuid = uefi::MakeGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr size_t kItemControlSize = 29;
constexpr size_t kBootMenuKey = 1;
constexpr size_t kKeepSetupHint = 7;
constexpr size_t kInternetUpdate = 24;
constexpr size_t kEngineSettingsSize = 81;
constexpr size_t kQuietBoot = 80;
constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A");
constexpr size_t kSetupSize = 452;
constexpr size_t kStartInQvMode = 448;
constexpr uint32_t kNonVolatileBootRuntime = 0x7;
constexpr uint32_t kNonVolatileBoot = 0x3;

// The board's firmware version: major 1, minor 02, build 0003, built 2026.
constexpr char kVersionRecord[] = "1.02.0003.2026";

uefi::EfiStatus EFIAPI GetRecord(uint64_t id, const void** record, uint64_t* size) {
  if (record == nullptr || size == nullptr) return base::kInvalidParameter.raw();
  if (id != protocols::FirmwareVersionProtocol::kVersionRecord) return base::kNotFound.raw();
  *record = kVersionRecord;
  *size = sizeof kVersionRecord - 1;
  return 0;
}

protocols::FirmwareVersionProtocol version_protocol{{nullptr, nullptr, nullptr}, GetRecord};
uefi::Handle version_handle = nullptr;

void WriteItemControl() {
  uint8_t control[kItemControlSize] = {};
  control[kKeepSetupHint] = Switches::Find(u"hint") == std::u16string_view(u"hidden") ? 0 : 1;
  control[kBootMenuKey] = Switches::Find(u"boot-menu-key") == std::u16string_view(u"off") ? 0 : 1;
  // The flash tool first asks how to update when the board offers updates over the internet.
  control[kInternetUpdate] = Switches::Find(u"internet-update") == std::u16string_view(u"offered") ? 1 : 0;
  const uefi::EfiStatus status = uefi::Runtime().SetVariable(u"SIBoardItemControl", &kBoardItemControlGuid,
                                                             kNonVolatileBootRuntime, sizeof control, control);
  LogLine("board")
      .Text("setup hint ")
      .Text(control[kKeepSetupHint] != 0 ? "kept" : "covered")
      .Text(status == 0 ? "" : " (not stored)");
}

void WriteQuietBoot() {
  const std::optional<std::u16string_view> wanted = Switches::Find(u"quiet-boot");
  if (!wanted) return;
  if (wanted->size() != 1 || (*wanted)[0] < u'0' || (*wanted)[0] > u'2') {
    LogLine("board").Text("quiet-boot wants 0, 1 or 2");
    return;
  }
  uint8_t settings[kEngineSettingsSize] = {};
  uint64_t size = sizeof settings;
  uint32_t attributes = 0;
  // The password slots before the byte stay as they are stored.
  if (uefi::Runtime().GetVariable(u"QelZebSetup", &kEngineSettingsGuid, &attributes, &size, settings) != 0 ||
      size != sizeof settings) {
    std::memset(settings, 0, sizeof settings);
  }
  settings[kQuietBoot] = static_cast<uint8_t>((*wanted)[0] - u'0');
  const uefi::EfiStatus status =
      uefi::Runtime().SetVariable(u"QelZebSetup", &kEngineSettingsGuid, kNonVolatileBoot, sizeof settings, settings);
  LogLine("board").Text("quiet boot ").Decimal(settings[kQuietBoot]).Text(status == 0 ? "" : " (not stored)");
}

// The face that setup opens on: "advanced" clears Setup's byte 448, so that setup opens on the Advanced Mode page
// instead of the Qv Mode page; "qv" sets it. Then the bytes that `setup-bytes` gives, as stored settings.
void WriteSetupSettings() {
  const std::optional<std::u16string_view> face = Switches::Find(u"face");
  const std::optional<std::u16string_view> bytes = Switches::Find(u"setup-bytes");
  if (!face && !bytes) return;
  const bool qv = face && *face == std::u16string_view(u"qv");
  if (face && !qv && *face != std::u16string_view(u"advanced")) {
    LogLine("board").Text("face wants qv or advanced");
    return;
  }
  uint8_t setup[kSetupSize] = {};
  uint64_t size = sizeof setup;
  uint32_t attributes = 0;
  if (uefi::Runtime().GetVariable(u"Setup", &kSetupGuid, &attributes, &size, setup) != 0 || size != sizeof setup) {
    LogLine("board").Text("face, setup-bytes: no Setup to change");
    return;
  }
  if (face) setup[kStartInQvMode] = qv ? 1 : 0;
  if (bytes && !ApplySetupBytes(*bytes, setup)) {
    LogLine("board").Text("setup-bytes wants OFFSET:HEX inside the 452 bytes of Setup");
    return;
  }
  const uefi::EfiStatus status =
      uefi::Runtime().SetVariable(u"Setup", &kSetupGuid, kNonVolatileBootRuntime, sizeof setup, setup);
  LogLine line("board");
  if (face) line.Text("setup face ").Text(qv ? "qv" : "advanced");
  if (bytes) line.Text(face ? ", " : "").Text("setup bytes ").Text(*bytes);
  line.Text(status == 0 ? "" : " (not stored)");
}

// The board's lighting, which setup's LED list changes and saves with the other settings: byte 0 the state (1 on),
// mirrored in byte 3. Written once, when NVRAM has none.
void WriteLedDataOnce() {
  uint8_t led[4] = {};
  uint64_t size = sizeof led;
  if (uefi::Runtime().GetVariable(u"SetupLedData", &kSetupGuid, nullptr, &size, led) == 0) return;
  const uint8_t first[4] = {1, 0, 0, 1};
  const uefi::EfiStatus status =
      uefi::Runtime().SetVariable(u"SetupLedData", &kSetupGuid, kNonVolatileBootRuntime, sizeof first, first);
  LogLine("board").Text("lighting on").Text(status == 0 ? "" : " (not stored)");
}

// The languages the board offers, in the order setup lists them: those of the driver's own strings.
void WriteLanguageCodes() {
  static constexpr char kCodes[] = "en-US;fr-FR;zh-cht;chs;ja-JP;de-DE;es-ES;ru-RU;ko-KR";
  constexpr uint32_t kBootRuntime = 0x6;
  const uefi::EfiStatus status = uefi::Runtime().SetVariable(u"PlatformLangCodes", &uefi::kGlobalVariableGuid,
                                                             kBootRuntime, sizeof kCodes, kCodes);
  LogLine("board").Text("languages ").Text(kCodes).Text(status == 0 ? "" : " (not stored)");
}

}  // namespace

bool ApplySetupBytes(std::u16string_view value, std::span<uint8_t> setup) {
  const size_t colon = value.find(u':');
  if (colon == 0 || colon == std::u16string_view::npos || colon > 5) return false;
  size_t offset = 0;
  for (char16_t c : value.substr(0, colon)) {
    if (c < u'0' || c > u'9') return false;
    offset = offset * 10 + static_cast<size_t>(c - u'0');
  }
  if (offset > setup.size() || colon + 1 == value.size()) return false;
  base::Result<size_t> parsed = ParseHexBytes(value.substr(colon + 1), setup.subspan(offset));
  return parsed.ok();
}

void GiveUpPlatformBootLogoTable() {
  base::Result<uefi::BootLogo*> logo = uefi::LocateProtocol<uefi::BootLogo>();
  if (!logo.ok()) return;
  const uefi::EfiStatus status = (*logo)->SetBootLogo(*logo, nullptr, 0, 0, 0, 0);
  LogLine("board").Text(status == 0 ? "platform boot-logo table given up" : "platform boot-logo table kept");
}

void ApplyPostSettings() {
  WriteItemControl();
  WriteQuietBoot();
  WriteSetupSettings();
  WriteLedDataOnce();
  WriteLanguageCodes();
}

base::Result<void> FirmwareVersionDevice::Install() {
  if (Switches::Find(u"firmware-version") == std::u16string_view(u"none")) return base::kNotStarted;
  return base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
      &version_handle, &protocols::FirmwareVersionProtocol::kGuid, uefi::InterfaceType::kNative, &version_protocol)));
}

void FirmwareVersionDevice::Uninstall() {
  if (version_handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(version_handle, &protocols::FirmwareVersionProtocol::kGuid,
                                          &version_protocol);
  version_handle = nullptr;
}

}  // namespace board
