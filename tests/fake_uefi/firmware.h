// A fake UEFI firmware for native tests: real BootServices, RuntimeServices and SystemTable instances whose members
// are functions of this fake, as strict as the platform's firmware. A test constructs one (which binds it as the
// firmware that uefi::Fw() returns), seeds it, runs the code under test, inspects it, and destroys it.
//
//   fake::Firmware firmware;                      // consoles, graphics, a volume holding nothing yet
//   firmware.volume().AddFile(kDriverFile, ...);  // what the driver will read of its own file
//   firmware.clock().Advance(std::chrono::seconds(1));
//   EXPECT_EQ(firmware.console().Row(0), u"...");
//
// Only one exists at a time. Services reach it through Firmware::Current(), since the tables carry no context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/fake_uefi/clock.h"
#include "tests/fake_uefi/console.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/file_system.h"
#include "tests/fake_uefi/firmware_volume.h"
#include "tests/fake_uefi/graphics.h"
#include "tests/fake_uefi/handles.h"
#include "tests/fake_uefi/hardware.h"
#include "tests/fake_uefi/hii_config.h"
#include "tests/fake_uefi/hii_database.h"
#include "tests/fake_uefi/hii_font.h"
#include "tests/fake_uefi/hii_string.h"
#include "tests/fake_uefi/images.h"
#include "tests/fake_uefi/pool.h"
#include "tests/fake_uefi/status_codes.h"
#include "tests/fake_uefi/variables.h"
#include "uefi/system_table.h"

namespace fake {

// The file that the driver's Loaded Image names, unless a test names another.
inline constexpr uefi::Guid kDriverFile = uefi::MakeGuid("3C5F2B7E-61A4-4D0B-8E19-7A2C4B6D9F01");

struct Options {
  bool console_in = true;      // the console-in handle with Simple Text Input and Input Ex, in the system table
  bool console_out = true;     // the console-out handle with Simple Text Output, in the system table
  bool graphics = true;        // a video device handle with Graphics Output and a device path
  bool hii = true;             // HII Database, String, Font and Config Routing
  bool status_code = true;     // the Status Code protocol
  bool collation = false;      // Unicode Collation 2 (English); off, so tests can offer their own
  uint32_t text_mode = 0;      // 0: 80x25, 2: 100x31
  uint32_t graphics_mode = 2;  // index into Graphics::Modes(); 2 is 1024x768
  uefi::Guid driver_file = kDriverFile;
};

class Firmware {
 public:
  struct Reset {
    uefi::ResetType type;
    uefi::EfiStatus status;
    std::vector<uint8_t> data;
  };

  explicit Firmware(Options options = {});
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  // The firmware that is bound now; aborts the test program when there is none.
  static Firmware& Current();

  uefi::Handle image() const { return image_handle_; }
  uefi::SystemTable* system() { return &system_; }
  uefi::BootServices* boot() { return &boot_; }
  uefi::RuntimeServices* runtime() { return &runtime_; }
  const Options& options() const { return options_; }

  Pool& pool() { return pool_; }
  const Pool& pool() const { return pool_; }
  Clock& clock() { return clock_; }
  Events& events() { return events_; }
  Handles& handles() { return handles_; }
  Variables& variables() { return variables_; }
  TextOutput& console() { return *console_out_; }
  TextInput& keyboard() { return *console_in_; }
  Graphics& graphics() { return *graphics_; }
  FirmwareVolume& volume() { return *volume_; }
  StatusCodes& status_codes() { return *status_codes_; }
  SimulatedHardware& hardware() { return hardware_; }
  Images& images() { return images_; }
  HiiDatabase& hii_database() { return *hii_database_; }
  HiiStrings& hii_strings() { return *hii_strings_; }
  HiiFontService& hii_font() { return *hii_font_; }
  HiiConfigRoutingService& hii_config() { return *hii_config_; }

  uefi::Handle console_in_handle() const { return console_in_handle_; }
  uefi::Handle console_out_handle() const { return console_out_handle_; }
  uefi::Handle graphics_handle() const { return graphics_handle_; }
  uefi::Handle volume_handle() const { return volume_handle_; }
  // The agent that HandleProtocol() opens on behalf of.
  uefi::Handle core_handle() const { return core_handle_; }
  uefi::LoadedImage& loaded_image() { return loaded_image_; }

  // Installs the HII package list protocol on the image handle, as the loader does for an image with resources.
  void SetImagePackageList(std::vector<uint8_t> package_list);

  // Consoles that arrive late, for a firmware built without them (Options): each installs its protocols on its
  // handle, which signals whoever watches for them, and leaves the system table as it is.
  void InstallConsoleIn();
  void InstallConsoleOut();
  void InstallGraphics();
  // Then the console splitter names them in the system table.
  void SetSystemTableConsoleIn();
  void SetSystemTableConsoleOut();

  // A file-system volume on a new handle with the device path given (a USB stick's by default).
  FileSystem& AddVolume(std::u16string label = u"STICK", std::vector<uint8_t> device_path = UsbStickPath(1));
  const std::vector<std::unique_ptr<FileSystem>>& file_systems() const { return file_systems_; }

  // Requests to reset the system, in order; the call returns to the caller instead of resetting.
  const std::vector<Reset>& resets() const { return resets_; }
  // Watchdog timeouts set, in seconds, in order.
  const std::vector<uint64_t>& watchdog() const { return watchdog_; }
  bool exited_boot_services() const { return exited_boot_services_; }

  // Misuse that real firmware would crash, hang or assert on; the test fixture fails the test for each.
  const std::vector<std::string>& faults() const { return faults_; }
  void Fault(std::string what) { faults_.push_back(std::move(what)); }
  void ClearFaults() { faults_.clear(); }

  // Called when the configuration tables change: the system table shows them and its checksum is renewed.
  void TablesChanged();

  // Runtime services that keep their state here.
  uefi::EfiStatus GetTime(uefi::Time* time, uefi::TimeCapabilities* capabilities);
  uefi::EfiStatus SetTime(const uefi::Time* time);
  void ResetSystem(uefi::ResetType type, uefi::EfiStatus status, uint64_t size, const void* data);
  uefi::EfiStatus SetWatchdogTimer(uint64_t timeout);
  uefi::EfiStatus GetMemoryMap(uint64_t* map_size, uefi::MemoryDescriptor* map, uint64_t* map_key,
                               uint64_t* descriptor_size, uint32_t* descriptor_version);
  uefi::EfiStatus ExitBootServices(uefi::Handle image, uint64_t map_key);
  uint64_t NextMonotonicCount() { return ++monotonic_count_; }

 private:
  void BuildTables();

  Options options_;
  std::vector<std::string> faults_;
  Pool pool_;
  Clock clock_;
  Events events_;
  Handles handles_;
  Variables variables_;
  SimulatedHardware hardware_;
  Images images_;
  std::unique_ptr<TextOutput> console_out_;
  std::unique_ptr<TextOutput> standard_error_;
  std::unique_ptr<TextInput> console_in_;
  std::unique_ptr<Graphics> graphics_;
  std::unique_ptr<FirmwareVolume> volume_;
  std::unique_ptr<StatusCodes> status_codes_;
  std::unique_ptr<HiiDatabase> hii_database_;
  std::unique_ptr<HiiStrings> hii_strings_;
  std::unique_ptr<HiiFontService> hii_font_;
  std::unique_ptr<HiiConfigRoutingService> hii_config_;
  std::vector<std::unique_ptr<FileSystem>> file_systems_;
  std::vector<std::vector<uint8_t>> volume_paths_;

  uefi::SystemTable system_{};
  uefi::BootServices boot_{};
  uefi::RuntimeServices runtime_{};
  uefi::LoadedImage loaded_image_{};
  std::vector<uint8_t> image_file_path_;
  std::vector<uint8_t> graphics_path_;
  std::vector<uint8_t> image_package_list_;
  std::u16string vendor_ = u"Quor fake firmware";

  uefi::Handle core_handle_ = nullptr;
  uefi::Handle image_handle_ = nullptr;
  uefi::Handle console_in_handle_ = nullptr;
  uefi::Handle console_out_handle_ = nullptr;
  uefi::Handle standard_error_handle_ = nullptr;
  uefi::Handle graphics_handle_ = nullptr;
  uefi::Handle volume_handle_ = nullptr;

  std::vector<Reset> resets_;
  std::vector<uint64_t> watchdog_;
  int64_t time_zone_ = 0x7FF;  // unspecified
  uint8_t daylight_ = 0;
  uint64_t monotonic_count_ = 0;
  uint64_t memory_map_key_ = 1;
  bool exited_boot_services_ = false;
};

// The standard CRC-32 of the boot service CalculateCrc32.
uint32_t Crc32(const void* data, size_t size);

}  // namespace fake
