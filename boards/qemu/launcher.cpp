// The board's launcher: what a motherboard's other firmware does before the driver takes over. QEMU starts it as
// the kernel image; it brings up the board's devices, lets the platform's dispatcher load the driver from the
// board's firmware volume and finds what the driver installed.
#include <optional>
#include <string_view>

#include "base/scope.h"
#include "boards/qemu/badging_device.h"
#include "boards/qemu/board_machine.h"
#include "boards/qemu/board_volume.h"
#include "boards/qemu/boot_flow_image_device.h"
#include "boards/qemu/boot_target_action.h"
#include "boards/qemu/cmos_check.h"
#include "boards/qemu/console_control.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/disk_boot_options.h"
#include "boards/qemu/edid_device.h"
#include "boards/qemu/flash_part.h"
#include "boards/qemu/forms_driver.h"
#include "boards/qemu/graphics_modes.h"
#include "boards/qemu/hand_off_switches.h"
#include "boards/qemu/health_driver.h"
#include "boards/qemu/image_resource.h"
#include "boards/qemu/key_code.h"
#include "boards/qemu/legacy_bios_device.h"
#include "boards/qemu/mouse_keypad.h"
#include "boards/qemu/network.h"
#include "boards/qemu/nvram_defaults.h"
#include "boards/qemu/platform_devices.h"
#include "boards/qemu/post_override.h"
#include "boards/qemu/post_settings.h"
#include "boards/qemu/pppoe_filter.h"
#include "boards/qemu/resident_flash.h"
#include "boards/qemu/runtime_forms_driver.h"
#include "boards/qemu/security_drives.h"
#include "boards/qemu/send_form_caller.h"
#include "boards/qemu/signal_log.h"
#include "boards/qemu/status_code_log.h"
#include "boards/qemu/switches.h"
#include "boards/qemu/update_probe.h"
#include "boards/qemu/usb_tablet.h"
#include "boards/qemu/variable_overlay.h"
#include "boards/qemu/variable_switches.h"
#include "protocols/image_resource.h"
#include "protocols/key_code.h"
#include "protocols/post_services.h"
#include "protocols/setup_pictures.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/form_browser.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/loaded_image.h"
#include "uefi/text_console.h"

// Runs one boot from start to finish: Launch parses the command line into the switches, installs
// the devices, prepares the variables, publishes the volume that holds the driver and calls the
// driver's MainStart. The switches are shared state that later steps read through Switches::Find,
// so parsing comes first. Whatever the driver reads at its start has to be in place before
// LoadDriver, and whatever uses the driver's protocols comes after it. Once the launcher's own
// image is known, a failed step is logged and the run goes on, down to the removal of the devices.
extern "C" const uint8_t QuorPictureCursorArrow[], QuorPictureCursorArrow_end[];
extern "C" const uint8_t QuorPictureCursorHand[], QuorPictureCursorHand_end[];
extern "C" const uint8_t QuorPictureChip[], QuorPictureChip_end[];
extern "C" const uint8_t QuorPictureFan[], QuorPictureFan_end[];
extern "C" const uint8_t QuorPictureSetupMark[], QuorPictureSetupMark_end[];
extern "C" const uint8_t QuorPictureSetupHelp[], QuorPictureSetupHelp_end[];
extern "C" const uint8_t QuorPictureSetupSubmenu[], QuorPictureSetupSubmenu_end[];
extern "C" const uint8_t QuorPictureSetupBack[], QuorPictureSetupBack_end[];
extern "C" const uint8_t QuorPictureQvFan[], QuorPictureQvFan_end[];
extern "C" const uint8_t QuorPictureQvSaving[], QuorPictureQvSaving_end[];
extern "C" const uint8_t QuorPictureQvNormal[], QuorPictureQvNormal_end[];
extern "C" const uint8_t QuorPictureQvOptimal[], QuorPictureQvOptimal_end[];
extern "C" const uint8_t QuorPictureQvCustom[], QuorPictureQvCustom_end[];
extern "C" const uint8_t QuorPictureQvDisk[], QuorPictureQvDisk_end[];
extern "C" const uint8_t QuorPictureQvOptical[], QuorPictureQvOptical_end[];
extern "C" const uint8_t QuorPictureQvUsb[], QuorPictureQvUsb_end[];
extern "C" const uint8_t QuorPictureQvFloppy[], QuorPictureQvFloppy_end[];
extern "C" const uint8_t QuorPictureQvLeft[], QuorPictureQvLeft_end[];
extern "C" const uint8_t QuorPictureQvRight[], QuorPictureQvRight_end[];
extern "C" const uint8_t QuorPictureQvChartGround[], QuorPictureQvChartGround_end[];
extern "C" const uint8_t QuorPictureQvChartArea[], QuorPictureQvChartArea_end[];
extern "C" const uint8_t QuorPictureStartSetup[], QuorPictureStartSetup_end[];
extern "C" const uint8_t QuorPictureStartExit[], QuorPictureStartExit_end[];
extern "C" const uint8_t QuorPictureStartShell[], QuorPictureStartShell_end[];
extern "C" const uint8_t QuorPictureStartBootOrder[], QuorPictureStartBootOrder_end[];
extern "C" const uint8_t QuorPictureStartBootMenu[], QuorPictureStartBootMenu_end[];
extern "C" const uint8_t QuorPictureFaq[], QuorPictureFaq_end[];
extern "C" const uint8_t QuorPictureFanGraph[], QuorPictureFanGraph_end[];
extern "C" const uint8_t QuorPictureFanGraphDim[], QuorPictureFanGraphDim_end[];
extern "C" const uint8_t QuorPictureFanPoint[], QuorPictureFanPoint_end[];
extern "C" const uint8_t QuorPictureFanPointFocused[], QuorPictureFanPointFocused_end[];
extern "C" const uint8_t QuorPictureFanPointDisabled[], QuorPictureFanPointDisabled_end[];
extern "C" const uint8_t QuorPictureFanStopOff[], QuorPictureFanStopOff_end[];
extern "C" const uint8_t QuorPictureFanStopOn[], QuorPictureFanStopOn_end[];
extern "C" const uint8_t QuorPictureFanStopOffFocused[], QuorPictureFanStopOffFocused_end[];
extern "C" const uint8_t QuorPictureFanStopOnFocused[], QuorPictureFanStopOnFocused_end[];
extern "C" const uint8_t QuorPictureFanDrivePwm[], QuorPictureFanDrivePwm_end[];
extern "C" const uint8_t QuorPictureFanDriveDc[], QuorPictureFanDriveDc_end[];
extern "C" const uint8_t QuorPictureFanDrivePwmFocused[], QuorPictureFanDrivePwmFocused_end[];
extern "C" const uint8_t QuorPictureFanDriveDcFocused[], QuorPictureFanDriveDcFocused_end[];
// Not a picture but an HII package list: PublishMainFormset reads a package list header at its
// first byte, so the data must begin with one. The end symbol is used for the size in the log.
extern "C" const uint8_t QuorMainFormset[], QuorMainFormset_end[];

namespace board {
namespace {

// File names in the sense of a firmware volume: RunVolumeApplication passes them to ReadFile. They
// have to equal the names under which the files are stored in the volume; with a different GUID
// the search ends in a logged "not found".
constexpr uefi::Guid kShowcaseFileGuid = uefi::MakeGuid("0E5C8A33-7D41-4F2A-B6C9-3A8D1F5E7B20");
constexpr uefi::Guid kPostClientFileGuid = uefi::MakeGuid("6D2F4B81-3C5A-4E97-8B10-2F7E9A4C5D36");

// The end symbol stands one past the last byte, so the difference is the size: a start of 0x1000
// and an end of 0x1400 give 1024 bytes. The result is a view of the linked data and owns nothing,
// so there is nothing to free.
base::Bytes Embedded(const uint8_t* start, const uint8_t* end) { return {start, static_cast<size_t>(end - start)}; }

// Each row ties a package and a picture number in it to the picture's bytes; InstallDevices hands
// the whole table to the image resource device. The four tuning pictures take consecutive numbers
// from kSetupTuningFirst, so their order (saving, normal, optimal, custom) is part of the contract
// with whoever counts up from the first. Embedded is not constexpr, so the rows may be filled by a
// run-time initializer, which has to run before InstallDevices reads them.
const BoardPicture kPictures[] = {
    {protocols::kCursorImagePackage, protocols::kCursorArrow,
     Embedded(QuorPictureCursorArrow, QuorPictureCursorArrow_end)},
    {protocols::kCursorImagePackage, protocols::kCursorHand,
     Embedded(QuorPictureCursorHand, QuorPictureCursorHand_end)},
    {kBoardPicturePackage, kPictureChip, Embedded(QuorPictureChip, QuorPictureChip_end)},
    {kBoardPicturePackage, kPictureFan, Embedded(QuorPictureFan, QuorPictureFan_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupMark, Embedded(QuorPictureSetupMark, QuorPictureSetupMark_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupHelpIcon,
     Embedded(QuorPictureSetupHelp, QuorPictureSetupHelp_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupSubmenuArrow,
     Embedded(QuorPictureSetupSubmenu, QuorPictureSetupSubmenu_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupBackArrow,
     Embedded(QuorPictureSetupBack, QuorPictureSetupBack_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanIcon, Embedded(QuorPictureQvFan, QuorPictureQvFan_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupTuningFirst,
     Embedded(QuorPictureQvSaving, QuorPictureQvSaving_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupTuningFirst + 1,
     Embedded(QuorPictureQvNormal, QuorPictureQvNormal_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupTuningFirst + 2,
     Embedded(QuorPictureQvOptimal, QuorPictureQvOptimal_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupTuningFirst + 3,
     Embedded(QuorPictureQvCustom, QuorPictureQvCustom_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupBootDisk, Embedded(QuorPictureQvDisk, QuorPictureQvDisk_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupBootOptical,
     Embedded(QuorPictureQvOptical, QuorPictureQvOptical_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupBootUsb, Embedded(QuorPictureQvUsb, QuorPictureQvUsb_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupBootFloppy,
     Embedded(QuorPictureQvFloppy, QuorPictureQvFloppy_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupArrowLeft, Embedded(QuorPictureQvLeft, QuorPictureQvLeft_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupArrowRight,
     Embedded(QuorPictureQvRight, QuorPictureQvRight_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupChartGround,
     Embedded(QuorPictureQvChartGround, QuorPictureQvChartGround_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupChartArea,
     Embedded(QuorPictureQvChartArea, QuorPictureQvChartArea_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupStartSetup,
     Embedded(QuorPictureStartSetup, QuorPictureStartSetup_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupStartExit,
     Embedded(QuorPictureStartExit, QuorPictureStartExit_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupStartShell,
     Embedded(QuorPictureStartShell, QuorPictureStartShell_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupStartBootOrder,
     Embedded(QuorPictureStartBootOrder, QuorPictureStartBootOrder_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupStartBootMenu,
     Embedded(QuorPictureStartBootMenu, QuorPictureStartBootMenu_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFaq, Embedded(QuorPictureFaq, QuorPictureFaq_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanGraph,
     Embedded(QuorPictureFanGraph, QuorPictureFanGraph_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanGraphDim,
     Embedded(QuorPictureFanGraphDim, QuorPictureFanGraphDim_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanPoint,
     Embedded(QuorPictureFanPoint, QuorPictureFanPoint_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanPointFocused,
     Embedded(QuorPictureFanPointFocused, QuorPictureFanPointFocused_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanPointDisabled,
     Embedded(QuorPictureFanPointDisabled, QuorPictureFanPointDisabled_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanStopOff,
     Embedded(QuorPictureFanStopOff, QuorPictureFanStopOff_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanStopOn,
     Embedded(QuorPictureFanStopOn, QuorPictureFanStopOn_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanStopOffFocused,
     Embedded(QuorPictureFanStopOffFocused, QuorPictureFanStopOffFocused_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanStopOnFocused,
     Embedded(QuorPictureFanStopOnFocused, QuorPictureFanStopOnFocused_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanDrivePwm,
     Embedded(QuorPictureFanDrivePwm, QuorPictureFanDrivePwm_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanDriveDc,
     Embedded(QuorPictureFanDriveDc, QuorPictureFanDriveDc_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanDrivePwmFocused,
     Embedded(QuorPictureFanDrivePwmFocused, QuorPictureFanDrivePwmFocused_end)},
    {protocols::kSetupPicturePackage, protocols::kSetupFanDriveDcFocused,
     Embedded(QuorPictureFanDriveDcFocused, QuorPictureFanDriveDcFocused_end)},
};

// One protocol to look for after the driver has been dispatched. The GUID does the search; the
// name appears just in the log.
struct DriverProtocol {
  std::string_view name;
  uefi::Guid guid;
};

// What the board needs once the driver's entry has succeeded. Form Browser 2 may be the platform's own; the log
// gives the number of handles that carry each.
constexpr DriverProtocol kDriverProtocols[] = {
    {"PostServicesProtocol", protocols::PostServicesProtocol::kGuid},
    {"FormBrowser2", uefi::FormBrowser2::kGuid},
    {"LogoStatusProtocol", protocols::LogoStatusProtocol::kGuid},
};

// The common end of most steps here: the outcome goes to the log and nothing is returned, so a
// caller that must stop on a failure has to test the status itself. A failure shows the raw
// firmware code in hexadecimal.
void LogResult(std::string_view what, base::Status status) {
  LogLine line("board");
  line.Text(what);
  if (status.ok()) {
    line.Text(": ok");
  } else {
    line.Text(": failed ").Hex(status.raw());
  }
}

void LogSwitches() {
  // Walks the switches by index and writes one line for each. A new switch that carries a password
  // has to be added to the comparison below, or its value appears in the log in full.
  for (size_t i = 0; i < Switches::count(); ++i) {
    const Switch& given = Switches::at(i);
    // A stored password is a secret, and so is the account's of the update test program: the log shows only
    // that one was given.
    const bool secret = given.key == std::u16string_view(u"password") ||
                        given.key == std::u16string_view(u"pppoe_password") ||
                        given.key == std::u16string_view(u"drive-password");
    // The key is written even for a secret: a password of "abc" appears as "switch
    // password=(hidden)".
    LogLine("board").Text("switch ").Text(given.key).Text("=").Text(secret ? u"(hidden)" : given.value);
  }
  if (Switches::ignored() != 0)
    LogLine("board").Text("ignored words on the command line: ").Decimal(Switches::ignored());
}

// Without this the platform has connected only the consoles: no disks, no network, no Disk Info.
void ConnectAllControllers() {
  // Handles with a device path stand for the devices and controllers known so far. The list is
  // taken once, before the loop; handles created while connecting are reached through the
  // recursive flag and not through this list.
  auto handles = uefi::LocateHandles(uefi::DevicePathNode::kGuid);
  if (!handles) {
    LogResult("connect controllers", handles.status());
    return;
  }
  // The two null pointers leave the choice of drivers to the firmware and put no limit on the
  // child devices; the final 1 asks for recursion, so a controller's children are connected too.
  // The status is dropped because a handle that no driver wants reports an error, which is normal
  // here. The count in the log is therefore the number of handles tried.
  for (uefi::Handle handle : handles->handles()) uefi::Boot().ConnectController(handle, nullptr, nullptr, 1);
  LogLine("board").Text("connected controllers: ").Decimal(handles->handles().size());
}

// The Graphics Output that a client finds first: its mode, and its first mode 1024 pixels wide.
void LogScreen() {
  // LocateProtocol gives one instance even where several handles carry the protocol. Without a
  // screen, or with one that has no current mode yet, the function leaves no line in the log.
  auto screen = uefi::LocateProtocol<uefi::GraphicsOutput>();
  if (!screen || (*screen)->Mode == nullptr || (*screen)->Mode->Info == nullptr) return;
  uefi::GraphicsOutput& gop = **screen;
  LogLine line("board");
  line.Text("screen ")
      .Decimal(gop.Mode->Info->HorizontalResolution)
      .Text("x")
      .Decimal(gop.Mode->Info->VerticalResolution)
      .Text(" in mode ")
      .Decimal(gop.Mode->Mode);
  // Mode numbers run from 0 to MaxMode - 1 and may have gaps, so a mode that cannot be queried is
  // skipped and does not end the search. The first match wins: with widths of 800, 1024 and 1024
  // the log names mode 1. If no mode is 1024 wide, the line holds the current mode alone.
  for (uint32_t mode = 0; mode < gop.Mode->MaxMode; ++mode) {
    uint64_t size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (gop.QueryMode(&gop, mode, &size, &info) != 0 || info == nullptr) continue;
    const uint32_t width = info->HorizontalResolution;
    const uint32_t height = info->VerticalResolution;
    // QueryMode allocates the information block and leaves it to the caller to free. Both sizes
    // are copied out first, since the block must not be read after this call.
    uefi::Boot().FreePool(info);
    if (width != 1024) continue;
    line.Text(", first 1024 wide: ").Decimal(width).Text("x").Decimal(height).Text(" in mode ").Decimal(mode);
    return;
  }
}

// The firmware mouse driver is optional, as on a real board: the keypad types into the key-code input and looks at
// the pointer once per pass of the GUI's loop.
void InstallKeypad() {
  // Bounds used when there is no Graphics Output or it has no current mode; otherwise the size of
  // the mode in use replaces them.
  int32_t width = 1024, height = 768;
  if (auto screen = uefi::LocateProtocol<uefi::GraphicsOutput>();
      screen && (*screen)->Mode != nullptr && (*screen)->Mode->Info != nullptr) {
    width = static_cast<int32_t>((*screen)->Mode->Info->HorizontalResolution);
    height = static_cast<int32_t>((*screen)->Mode->Info->VerticalResolution);
  }
  // The keypad gets KeyCodeDevice::Type as the place to send its characters, so the key-code
  // device is installed earlier and, in RemoveDevices, removed later than the keypad.
  const auto installed = MouseKeypadDevice::Install(KeyCodeDevice::Type, width, height);
  // The poll is hooked into the pointer device's pass only when the keypad is really there. This
  // is also why InstallDevices sets up the pointer device before it calls InstallKeypad.
  if (installed) UsbTabletDevice::SetEndOfPass(MouseKeypadDevice::Poll);
  LogResult("mouse driver keypad", installed.status());
}

// Installs the devices one after another and logs each result; a failure does not hold up the next
// device. The order matters: the logs start first so that they cover the rest, the key-code device
// comes before the keypad that types into it, and the graphics modes are in place before the
// screen is logged and the pointer takes its bounds.
void InstallDevices() {
  LogResult("status code log", StatusCodeLog::Start().status());
  LogResult("signal log", SignalLog::Start().status());
  LogResult("console control", ConsoleControlDevice::Install().status());
  LogResult("key code", KeyCodeDevice::Install().status());
  LogResult("variable overlay", VariableOverlay::Install().status());
  LogResult("graphics modes", GraphicsModes::Install().status());
  LogResult("firmware version", FirmwareVersionDevice::Install().status());
  GiveUpPlatformBootLogoTable();
  LogResult("edid", EdidDevice::Install().status());
  LogResult("badging", BadgingDevice::Install().status());
  LogResult("boot-flow image", BootFlowImageDevice::Install().status());
  LogResult("simulated machine", BoardMachine::Install().status());
  // Comes after the simulated machine has been installed and before the driver is loaded, so that
  // the driver meets the machine as the switches describe it.
  ApplyMachineSwitches();
  LogScreen();
  // After the screen's modes: the pointer takes its bounds from the mode in use.
  LogResult("pointer device", UsbTabletDevice::Install().status());
  LogResult("image resources", ImageResourceDevice::Install(kPictures).status());
  // The flash part and the running firmware's own flash driver, which judges every capsule.
  LogResult("flash part", FlashPartDevice::Install(Switches::Find(u"flash-part").value_or(u"")).status());
  LogResult("resident flash driver", ResidentFlashDevice::Install().status());
  // Find returns an optional, and an empty optional never equals a value. A missing switch
  // therefore counts as "not keypad", and the same holds for the other comparisons of this form.
  if (Switches::Find(u"mouse") == std::u16string_view(u"keypad")) InstallKeypad();
  auto stack = NetworkStack::Apply();
  LogResult("network stack", stack.status());
  // Two conditions: Apply must succeed and the value it returns must be true. A success that holds
  // false installs neither the marker nor the filter.
  if (stack.ok() && *stack) {
    LogResult("ip4 config marker", Ip4ConfigMarker::Install().status());
    LogResult("pppoe filter", PppoeFilter::Install().status());
  }
}

// The pop-up switches: a password stored before the driver reads it, and the board's override of the boxes.
void ApplyPopupSwitches() {
  // The presence of the switch is what counts here, so an empty value is passed on to
  // StorePasswordSwitch as well.
  if (std::optional<std::u16string_view> password = Switches::Find(u"password")) {
    LogResult("password stored", StorePasswordSwitch(*password).status());
  }
  if (Switches::Find(u"post-override") == std::u16string_view(u"on")) {
    LogResult("post override", PostOverrideDevice::Install().status());
  }
  // The reset-request switch has an effect only together with this one, because it is read nowhere
  // but in the argument of Install. Without it, Install gets an empty string.
  if (Switches::Find(u"platform-devices") == std::u16string_view(u"on")) {
    LogResult("platform devices", PlatformDevices::Install(Switches::Find(u"reset-request").value_or(u"")).status());
    LogResult("secure-boot defaults", PlatformDevices::WriteSecureBootDefaults().status());
  }
  if (std::optional<std::u16string_view> drives = Switches::Find(u"drives")) {
    base::Result<DriveOptions> wanted = ParseDriveOptions(*drives);
    // The drive passwords are stored before the drives are installed, and only if the drive
    // options could be parsed, because the number of drives comes from them. If the options are
    // bad, no password is stored and the line below logs the parser's error in place of an
    // installation result.
    if (std::optional<std::u16string_view> passwords = Switches::Find(u"drive-password"); passwords && wanted.ok()) {
      LogResult("drive passwords stored", SecurityDrives::PresetPasswords(*passwords, wanted->count).status());
    }
    LogResult("security drives", wanted.ok() ? SecurityDrives::Install(*wanted).status() : wanted.status());
  }
  if (HealthDriver::Wanted()) LogResult("health driver", HealthDriver::Install());
  LogResult("flash tool switch", ResidentFlashDevice::ApplySwitch().status());
  LogResult("hand-off switches", HandOffSwitches::Apply().status());
}

// Called on every run that got as far as installing, without regard to which devices the switches
// chose or which installations failed. Each of these calls must therefore accept a device that was
// never installed. The order is roughly the reverse of the installation: the keypad goes before
// the key-code device it types into, and the two logs stop last so that they still cover the other
// removals.
void RemoveDevices() {
  BoardMachine::Remove();
  PppoeFilter::Remove();
  SecurityDrives::Uninstall();
  HealthDriver::Uninstall();
  PlatformDevices::Uninstall();
  Ip4ConfigMarker::Uninstall();
  FirmwareVersionDevice::Uninstall();
  EdidDevice::Uninstall();
  BadgingDevice::Uninstall();
  BootFlowImageDevice::Uninstall();
  MouseKeypadDevice::Uninstall();
  PostOverrideDevice::Uninstall();
  ImageResourceDevice::Uninstall();
  UsbTabletDevice::Uninstall();
  GraphicsModes::Remove();
  VariableOverlay::Remove();
  KeyCodeDevice::Uninstall();
  ConsoleControlDevice::Uninstall();
  SignalLog::Stop();
  StatusCodeLog::Stop();
}

// The defaults that the board's image carries go to NVRAM before the driver reads its variables.
void WriteNvramDefaults(uefi::Handle volume) {
  auto firmware_volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(volume);
  if (!firmware_volume) {
    LogResult("nvram defaults", firmware_volume.status());
    return;
  }
  // A null buffer pointer asks ReadFile to allocate the buffer from pool and to set the pointer
  // and the size. With a non-null pointer the firmware would take it for a buffer of the caller's.
  void* file = nullptr;
  uint64_t size = 0;
  uint8_t type = 0;
  uint32_t attributes = 0;
  uint32_t authentication = 0;
  const uefi::EfiStatus status =
      (*firmware_volume)
          ->ReadFile(*firmware_volume, &kNvramDefaultsFileGuid, &file, &size, &type, &attributes, &authentication);
  if (status != 0) {
    LogResult("nvram defaults", uefi::ToStatus(status));
    return;
  }
  // Placed after the status check, because only a successful read leaves a buffer to free. The
  // lambda copies the pointer, and the buffer lives until the function returns, past both the
  // parsing and the writing of the defaults.
  base::ScopeExit free_file([file] { uefi::Boot().FreePool(file); });
  // Being static, the object keeps its content between calls; this function runs once per boot,
  // from the callback in LoadDriver.
  static NvramDefaults defaults;  // too large for the firmware's stack
  // The parser sees raw files only. A file of another type under the same name is reported as a
  // corrupted volume without a look at its bytes.
  auto parsed = type == uefi::fv_file::kRaw
                    ? ParseNvramDefaults(base::Bytes(static_cast<const uint8_t*>(file), size), defaults)
                    : base::Result<void>(base::kVolumeCorrupted);
  if (!parsed) {
    LogResult("nvram defaults", parsed.status());
    return;
  }
  // Applying goes on past single failures: the log gives the number carried in the file next to
  // the numbers written and failed.
  const AppliedDefaults applied = ApplyNvramDefaults(defaults);
  LogLine("board")
      .Text("nvram defaults: ")
      .Decimal(defaults.count)
      .Text(" carried, ")
      .Decimal(applied.written)
      .Text(" written, ")
      .Decimal(applied.failed)
      .Text(" failed");
}

// The board's main formset goes into the HII Database before the driver starts, as a platform driver's would,
// published by the board's forms driver, which answers for its stores and callbacks.
void PublishMainFormset() {
  const auto* list = reinterpret_cast<const uefi::HiiPackageListHeader*>(QuorMainFormset);
  // The handle inside the result is not kept; only the status reaches the log. A failure does not
  // stop the launch, and the driver then starts without the board's formset in the database.
  const base::Result<uefi::HiiHandle> published = FormsDriver::Install(list);
  LogLine("board")
      .Text("main formset of ")
      .Decimal(static_cast<uint64_t>(QuorMainFormset_end - QuorMainFormset))
      .Text(" bytes published: ")
      .Hex(uefi::ToRaw(published.status()));
}

void LoadDriver(const uefi::LoadedImage& self) {
  // The callback gets the handle of the published volume because the defaults are a file in that
  // volume and cannot be read earlier. The defaults are written first and the POST settings
  // applied after them, so a setting that touches the same variable has the last word.
  auto published = PublishBoardVolume(self, [](uefi::Handle volume) {
    WriteNvramDefaults(volume);
    ApplyPostSettings();
  });
  if (!published) {
    LogResult("board volume", published.status());
    return;
  }
  // The dispatch status is logged as it came and not judged here. Whether the driver is usable is
  // decided afterwards by FindDriverProtocols, from the protocols it installed.
  LogLine("board")
      .Text("board volume of ")
      .Decimal(published->size)
      .Text(" bytes, dispatch ")
      .Hex(published->dispatch_status);
}

// Counts protocols and not handles, so that the result can be compared with the size of
// kDriverProtocols: Form Browser 2 on two handles adds 1. A failed search counts as no handle and
// logs the protocol as missing. All entries are checked even after one is missing, so the log
// shows the full picture.
size_t FindDriverProtocols() {
  size_t found = 0;
  for (const DriverProtocol& protocol : kDriverProtocols) {
    auto handles = uefi::LocateHandles(protocol.guid);
    const size_t count = handles ? handles->handles().size() : 0;
    LogLine line("board");
    if (count == 0) {
      line.Text("missing ").Text(protocol.name);
      continue;
    }
    ++found;
    line.Text("found ").Text(protocol.name).Text(" on ").Decimal(count).Text(count == 1 ? " handle" : " handles");
  }
  return found;
}

// The showcase and the POST-services client are raw files of the board's volume, each holding a PE32+ application;
// it gets the launcher's own command line, so that it sees the board's switches.
void RunVolumeApplication(uefi::Handle launcher, const uefi::LoadedImage& self, const uefi::Guid& file_guid,
                          std::string_view name) {
  auto volumes = uefi::LocateHandles(uefi::FirmwareVolume2::kGuid);
  if (!volumes) {
    LogResult(name, volumes.status());
    return;
  }
  // Goes through the firmware volumes until one of them holds the file. A volume without it is
  // skipped, but once the file has been read the search is over, whatever becomes of the
  // application: a failed load returns and does not try the next volume.
  for (uefi::Handle handle : volumes->handles()) {
    auto volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume) continue;
    void* file = nullptr;
    uint64_t size = 0;
    uint8_t type = 0;
    uint32_t attributes = 0;
    uint32_t authentication = 0;
    if ((*volume)->ReadFile(*volume, &file_guid, &file, &size, &type, &attributes, &authentication) != 0) {
      continue;
    }
    // The buffer stays allocated until the application has returned, since the guard runs when
    // this pass of the loop is left.
    base::ScopeExit free_file([file] { uefi::Boot().FreePool(file); });
    uefi::Handle image = nullptr;
    // The image is loaded from the buffer: the device path is null and the source pointer and size
    // are given. The launcher's handle becomes the parent of the new image.
    const uefi::EfiStatus loaded = uefi::Boot().LoadImage(0, launcher, nullptr, file, size, &image);
    if (loaded != 0) {
      LogLine("board").Text(name).Text(" load: failed ").Hex(loaded);
      return;
    }
    // Must happen between LoadImage and StartImage, as the application reads its options when it
    // starts. Only the pointer and the size are handed over; the text still belongs to the
    // launcher's image, which outlives the application because StartImage returns before the
    // launcher does.
    if (auto options = uefi::HandleProtocol<uefi::LoadedImage>(image)) {
      (*options)->LoadOptions = self.LoadOptions;
      (*options)->LoadOptionsSize = self.LoadOptionsSize;
    }
    // Does not return until the application ends; its exit status becomes the logged result.
    LogResult(name, uefi::ToStatus(uefi::Boot().StartImage(image, nullptr, nullptr)));
    return;
  }
  LogResult(name, base::kNotFound);
}

// The console takes UTF-16 text and needs both \r and \n for a new line. Without a console output
// the text is dropped.
void Say(const char16_t* text) {
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (out != nullptr) out->OutputString(out, text);
}

// Switches that set up the boot: the POST timeout in seconds, what the boot target does, the CMOS protocols.
void ApplyBootSwitches() {
  if (std::optional<std::u16string_view> timeout = Switches::Find(u"timeout")) {
    uint16_t seconds = 0;
    bool digits = !timeout->empty();
    for (char16_t c : *timeout) {
      // One character that is no digit turns the flag off for good, and the number gathered so far
      // is then ignored: "15" gives 1 and then 15, while "5s" writes nothing. An empty value
      // starts with the flag off and writes nothing either.
      digits = digits && c >= u'0' && c <= u'9';
      seconds = static_cast<uint16_t>(seconds * 10 + (c - u'0'));
    }
    if (digits) {
      constexpr uint32_t kTimeoutAttributes = 0x7;
      const uefi::EfiStatus written = uefi::Runtime().SetVariable(u"Timeout", &uefi::kGlobalVariableGuid,
                                                                  kTimeoutAttributes, sizeof seconds, &seconds);
      LogLine("board").Text("timeout ").Decimal(seconds).Text(written == 0 ? " s" : " s refused");
    }
  }
  // The target action is written on every run, with "halt" standing in for a missing switch, so
  // that an action left by an earlier run does not carry over.
  WriteTargetAction(ParseTargetAction(Switches::Find(u"target").value_or(u"halt")));
  if (std::optional<std::u16string_view> cmos = Switches::Find(u"cmos")) {
    LogResult("cmos check", CmosCheckDevice::Install(*cmos).status());
  }
  if (Switches::Find(u"legacy") == std::u16string_view(u"on")) {
    // The devices come before the variables, because the default LegacyDevOrder refers to them by
    // their place in the device table. An empty order asks for that default.
    LogResult("legacy bios", LegacyBiosDevice::Install().status());
    LegacyBiosDevice::WriteLegacyVariables(Switches::Find(u"legacy-order").value_or(u""));
  }
}

// The driver's boot phase takes over from here; it returns only when a boot flow hands booting elsewhere.
void RunMainStart() {
  // Without the driver this protocol is missing, and the launch ends with a logged failure and the
  // usual clean-up.
  auto services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!services) {
    LogResult("MainStart", services.status());
    return;
  }
  // Armed as late as possible, once the service is known to exist, so that the board's own
  // variable writes earlier in the launch are behind it.
  VariableOverlay::ArmWriteFault();
  LogLine("board").Text("calling MainStart");
  const uefi::EfiStatus status = (*services)->MainStart();
  LogLine("board").Text("MainStart returned ").Hex(status);
}

// A key for the update test program, through the board's own key-code device; the log shows its record. Keys
// typed before are dropped; then the announcement says that the next key counts.
protocols::KeyRecord WaitForKey(std::string_view announcement = {}) {
  const uefi::SystemTable& system = *uefi::Fw().system;
  // Starts out zeroed, and this is what the caller gets if the console has no key-code protocol: a
  // record without a character, which ProbeUpdates takes as "go on" and so does not loop without a
  // keyboard.
  protocols::KeyRecord record{};
  auto keys = uefi::HandleProtocol<protocols::KeyCode>(system.ConsoleInHandle);
  if (!keys) {
    LogResult("waiting for a key", keys.status());
    return record;
  }
  protocols::KeyCode& key_code = **keys;
  // Empties the queue: ReadKey returns 0 as long as it has a record. Without this, an Enter typed
  // before the announcement would count as the answer to it.
  while (key_code.ReadKey(&key_code, &record) == 0) {
  }
  if (!announcement.empty()) LogLine("board").Text(announcement);
  for (;;) {
    uint64_t index = 0;
    uefi::Event event = key_code.WaitForKey;
    uefi::Boot().WaitForEvent(1, &event, &index);
    // The event may be signalled with no key left to read; the loop then goes back to waiting.
    if (key_code.ReadKey(&key_code, &record) != 0) continue;
    // A record that carries only a change of the key state is no key press.
    if (record.ScanCode == 0 && record.UnicodeChar == 0) continue;
    break;
  }
  LogLine("board")
      .Text("key scan ")
      .Hex(record.ScanCode)
      .Text(" char ")
      .Hex(record.UnicodeChar)
      .Text(" shift ")
      .Hex(record.KeyShiftState)
      .Text(" toggle ")
      .Hex(record.KeyToggleState);
  return record;
}

// The update test program: one attempt, and another each time Enter is pressed.
void ProbeUpdates(uefi::Handle image) {
  Say(u"Quor board: trying the internet update; see debug.log.\r\n");
  for (;;) {
    UpdateProbe::Attempt(image);
    Say(u"Press Enter to try again, another key to go on.\r\n");
    // Enter arrives as a carriage return. Any other key, including one that has just a scan code,
    // ends the attempts.
    if (WaitForKey("update waiting for a key").UnicodeChar != u'\r') return;
  }
}

// The one early return comes before anything is installed, so it has nothing to undo. From there
// on the function returns success even if the driver did not load; the log tells the details.
base::Status Launch(uefi::Handle image) {
  LogLine("board").Text("launcher started");
  auto self = uefi::HandleProtocol<uefi::LoadedImage>(image);
  if (!self) {
    LogResult("launcher image", self.status());
    return self.status();
  }
  // Has to precede every use of the switches, including LogSwitches. The options are the command
  // line of the launcher's own image.
  Switches::Parse((*self)->LoadOptions, (*self)->LoadOptionsSize);
  LogSwitches();
  ConnectAllControllers();
  InstallDevices();
  ApplyPopupSwitches();
  // What an operating system and the board's boot manager left in NVRAM, before the driver reads it.
  RemovePlatformApplications();
  // Relies on ConnectAllControllers having run, since the disks are not there before it.
  LogLine("board").Text("boot options written: ").Decimal(WriteDiskBootOptions());
  ApplyVariableSwitches();
  ApplyBootSwitches();
  PublishMainFormset();
  if (RuntimeFormsDriver::Wanted()) {
    LogLine("board").Text("runtime forms driver installed: ").Hex(uefi::ToRaw(RuntimeFormsDriver::Install()));
  }
  LoadDriver(**self);
  const size_t found = FindDriverProtocols();
  LogLine("board").Text(found == std::size(kDriverProtocols) ? "driver ready" : "driver not ready");

  // The POST screen is the driver's: the board writes on it only when there is no driver to draw it.
  if (found != std::size(kDriverProtocols)) Say(u"Quor board: the driver did not load; see debug.log.\r\n");
  // The two values belong to the same switch, so at most one of these calls is made. They stand
  // after LoadDriver, when the driver's forms have had their chance to be published.
  if (Switches::Find(u"send-form") == std::u16string_view(u"all")) CallSendForm();
  if (Switches::Find(u"send-form") == std::u16string_view(u"runtime")) CallSendForm(RuntimeFormsDriver::OwnForms());
  if (Switches::Find(u"showcase") == std::u16string_view(u"gui")) {
    RunVolumeApplication(image, **self, kShowcaseFileGuid, "showcase");
  }
  if (Switches::Find(u"post-client") == std::u16string_view(u"run")) {
    RunVolumeApplication(image, **self, kPostClientFileGuid, "post client");
  }
  // The update test is tried only with all driver protocols present, unlike the showcase and the
  // client above, which run on their switches alone.
  if (found == std::size(kDriverProtocols) && UpdateProbe::Wanted()) ProbeUpdates(image);
  RunMainStart();
  // These two were installed by ApplyBootSwitches and not by InstallDevices, and RemoveDevices
  // does not cover them.
  CmosCheckDevice::Uninstall();
  LegacyBiosDevice::Uninstall();
  RemoveDevices();
  LogLine("board").Text("launcher done");
  return base::kSuccess;
}

}  // namespace
}  // namespace board

// The runtime has bound the firmware by now.
base::Status ApplicationEntry(uefi::Handle image, uefi::SystemTable* system) { return board::Launch(image); }
