// The "Qv Mode" page: the one-screen face of setup. It shows the board's facts (model, processor, memory, disks),
// its live readings (temperatures, the core voltage, the fans, a moving temperature chart and the CPU fan's curve),
// the system tuning box, the memory profile choice, the boot priority list that the user reorders by dragging, and
// the buttons to the boot menu, the defaults, saving and the "Advanced Mode" page. It is built once per visit and
// entered and left any number of times; F7 goes back and forth between the two faces.
//
// The page never talks to the hardware: what it shows comes through QvBoardFacts, which the board's information
// providers supply. Without them every fact reads "N/A" and the page works all the same.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/buffer.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"
#include "setup/frontend/style_table.h"

namespace engine {
class Engine;
}

namespace setup {

class PageDisplay;
struct WidgetFactoryContext;

// Item kinds of the page.
namespace qv_kind {
inline constexpr uint32_t kRoot = 0x1001A;
inline constexpr uint32_t kButton = 0x10015;     // activation runs the row's handler
inline constexpr uint32_t kBarButton = 0x10028;  // the same, and the pointer passing
inline constexpr uint32_t kTicker = 0x10019;     // the page's timer reaches the page through it
inline constexpr uint32_t kLabel = 0x10013;      // a fixed text of the setup's strings
inline constexpr uint32_t kValue = 0x100B0;      // a text that the page rewrites; its colour follows the text
inline constexpr uint32_t kBootList = 0x10053;
inline constexpr uint32_t kBootItem = 0x10054;
inline constexpr uint32_t kMemoryProfile = 0x41002;  // the memory profile's drop-down
}  // namespace qv_kind

// Strings of the page (the setup's own package).
namespace qv_text {
inline constexpr uint16_t kInformation = 278;
inline constexpr uint16_t kBoardLine = 279;
inline constexpr uint16_t kProcessor = 280;
inline constexpr uint16_t kSpeedPrefix = 281;
inline constexpr uint16_t kSpeed = 282;
inline constexpr uint16_t kMemoryPrefix = 283;
inline constexpr uint16_t kMemory = 284;
inline constexpr uint16_t kCpuTemperature = 285;
inline constexpr uint16_t kCpuTemperatureValue = 286;
inline constexpr uint16_t kCoreVoltage = 288;
inline constexpr uint16_t kCoreVoltageValue = 289;
inline constexpr uint16_t kBoardTemperature = 290;
inline constexpr uint16_t kBoardTemperatureValue = 291;
inline constexpr uint16_t kDramStatus = 292;
inline constexpr uint16_t kFirstSlot = 294;  // 294, 296, 298, 300
inline constexpr uint16_t kSataInformation = 309;
inline constexpr uint16_t kFirstPort = 311;  // 311, 313, ... 323
inline constexpr uint16_t kMemoryProfileValue = 335;
inline constexpr uint16_t kFanProfile = 338;
inline constexpr uint16_t kCpuFan = 339;
inline constexpr uint16_t kCpuFanValue = 340;
inline constexpr uint16_t kCha1Fan = 341;
inline constexpr uint16_t kCha1FanValue = 342;
inline constexpr uint16_t kCha2Fan = 343;
inline constexpr uint16_t kCha2FanValue = 344;
inline constexpr uint16_t kCpuFanCurve = 361;
inline constexpr uint16_t kFanControl = 362;
inline constexpr uint16_t kTuningTitle = 364;
inline constexpr uint16_t kTuningHelp = 365;
inline constexpr uint16_t kQuiet = 367;
inline constexpr uint16_t kPerformance = 368;
inline constexpr uint16_t kEnergySaving = 369;
inline constexpr uint16_t kFirstProfile = 370;  // 370-373
inline constexpr uint16_t kBootPriority = 375;
inline constexpr uint16_t kBootHint = 376;
inline constexpr uint16_t kSwitchAll = 377;
inline constexpr uint16_t kBootMenu = 403;
inline constexpr uint16_t kDefault = 404;
inline constexpr uint16_t kSaveExit = 405;
inline constexpr uint16_t kAdvancedMode = 406;
inline constexpr uint16_t kMemoryProfile = 407;
inline constexpr uint16_t kProfile1 = 408;
inline constexpr uint16_t kProfile2 = 409;
inline constexpr uint16_t kProfileDisabled = 411;
inline constexpr uint16_t kModeName = 412;
}  // namespace qv_text

// The board's facts as the page asks for them. Every member answers "nothing" by default: a board without its
// information providers shows "N/A" throughout.
class QvBoardFacts {
 public:
  virtual ~QvBoardFacts() = default;
  // The display text of a board item; for a fan item also its speed in RPM. A text may start with a colour
  // escape (ESC "[;42;m" warning, "[;37;m" grey, "[;45;m" white).
  virtual std::optional<std::u16string> InfoText(uint32_t item, uint64_t* value);
  // A raw reading: 4 is the processor's temperature in degrees.
  virtual uint64_t HwValue(uint32_t item);
  virtual std::optional<std::u16string> DimmSlotText(uint32_t slot);
  virtual std::optional<std::u16string> StorageText(uint32_t entry);
  // The system tuning profile kept in the settings, and the number of profiles.
  virtual std::optional<uint8_t> TuningProfile();
  virtual void SetTuningProfile(uint8_t index);
  // Settings changed elsewhere turn the profile into "Customized".
  virtual void SyncTuningProfile();
  // The platform does not offer "Power Saving".
  virtual bool WithoutPowerSaving();
  // The memory profiles: 0 none, 1 profile 1, 2 profile 2, 3 both; nullopt without the board's protocol.
  virtual std::optional<uint8_t> MemoryProfileKind();
  virtual void SelectMemoryProfile(uint8_t option);
  // The current profile's index (0xFF: none) and name.
  virtual std::optional<uint8_t> CurrentMemoryProfile();
  virtual std::u16string MemoryProfileName();
  // The CPU fan's live table in the pixels of a graph of that size (the five curves and the mode); nullopt
  // without fan tables.
  virtual std::optional<std::array<uint8_t, 224>> CpuFanGraph(int32_t width, int32_t height);
};

// The colour that a text's escapes leave it in (the last one counts), and the text without them.
struct ColouredText {
  enum class Tone : uint8_t { kPlain, kWarning, kGrey, kWhite };
  Tone tone = Tone::kPlain;
  std::u16string text;
};
ColouredText SplitColourEscape(std::u16string_view text);

// The boot list's order after a drag applied to BootOrder: the listed (visible) options take the listed entries'
// places in their new order; the other entries keep their places. Nullopt when the new order is not a permutation
// of the listed entries, or an entry's place cannot be found.
std::optional<std::vector<uint16_t>> PermuteListedEntries(std::span<const uint16_t> boot_order,
                                                          std::span<const uint16_t> listed_before,
                                                          std::span<const uint16_t> listed_after);

// The memory profile's options (string ids) for a kind of available profiles: 0 none, 1 profile 1, 2 profile 2,
// 3 both; "Disabled" is the last one.
std::vector<uint16_t> MemoryProfileOptions(uint8_t kind);

// Device kinds of boot options, by the icon they show.
enum class BootDeviceKind : uint8_t { kFloppy = 1, kHardDisk = 2, kOptical = 3, kUsb = 5 };
BootDeviceKind GetBootDeviceKind(engine::Engine& engine, uint16_t option);

struct QvPageOptions {
  ScaleFactors scale;
  bool without_logo = false;  // byte 9 of the board's item control variable
  bool without_sata = false;  // byte 250 of Setup is 1
  // Handlers of the buttons that other parts of setup supply; a button without one is shown unavailable.
  ItemHandler language = nullptr;
  ItemHandler search = nullptr;
  ItemHandler led = nullptr;
  ItemHandler fan_control = nullptr;
  ItemHandler boot_menu = nullptr;
  ItemHandler faq = nullptr;
  ItemHandler date_time = nullptr;
};

// What the page needs of the visit.
class QvPageHost {
 public:
  virtual ~QvPageHost() = default;
  virtual engine::Engine& Engine() = 0;
  virtual PageDisplay& Display() = 0;
  virtual ItemContext& Items() = 0;
  virtual const WidgetFactoryContext& Factory() = 0;
  // The two faces: the "Advanced Mode" page is shown (its first form when it was never shown), or the Qv page
  // becomes the page that dialogs return to.
  virtual void ShowAdvancedFace() = 0;
  virtual void SetMainPage(PageItemNode* page, ItemRecord* focus) = 0;
  // The questions of the bottom bar.
  virtual void AskLoadDefaults() = 0;
  virtual void AskSaveAndExit() = 0;
  // Escape: leave without saving.
  virtual void AskExit() = 0;
};

class QvModePage {
 public:
  static std::unique_ptr<QvModePage> Build(QvPageHost& host, QvBoardFacts& board, const QvPageOptions& options);
  // The page of the visit while it exists.
  static QvModePage* Current();
  ~QvModePage();
  QvModePage(const QvModePage&) = delete;
  QvModePage& operator=(const QvModePage&) = delete;

  PageItemNode* root() const { return tree_.root; }
  bool shown() const;

  // Shows the page: the boot list built again, the values read again, the page the main page.
  void Enter();
  // The dragged boot order and the tuning profile into the settings, then the "Advanced Mode" page.
  void Leave();
  // One step of the live readings (the page's timer).
  void Tick();
  // Before a save: a dragged boot order goes into the engine's BootOrder, once; the tuning profile into Setup.
  void ApplyPendingChanges();
  // "Load Optimized Defaults": a dragged order that was not applied is dropped.
  void DropPendingBootOrder() { new_order_.clear(); }

  // The boot list reordered by a drag: the option numbers in their new order.
  void OnBootListDropped(std::span<const uint16_t> order);
  void OnTuningNext();
  void OnTuningPrevious();
  // The memory profile's drop-down chose an option: the board's protocol selects it at once.
  void OnMemoryProfileSelected(uint32_t index);
  void OnSwitchAll();
  void OnDefault() { host_.AskLoadDefaults(); }
  void OnSaveExit() { host_.AskSaveAndExit(); }
  void OnEscape() { host_.AskExit(); }

  // For the tests: what the page holds now.
  const std::vector<uint16_t>& listed_options() const { return listed_; }
  const std::vector<uint16_t>& pending_order() const { return new_order_; }
  uint8_t memory_index() const { return memory_index_; }
  uint8_t tuning_index() const { return tuning_index_; }
  PageItemNode* FindByLocalId(uint32_t local_id);

 private:
  QvModePage(QvPageHost& host, QvBoardFacts& board, const QvPageOptions& options)
      : host_(host), board_(board), options_(options) {}
  void FillInformationStrings();
  void BuildBootList();
  void FreeBootList();
  void ApplyBootOrder();
  void UpdateTuningBox(bool animate);
  void UpdateMemoryProfile();
  void ShowMemoryProfileChoices();
  void RefreshCpuFanChart();
  void DrawHistory();
  void UpdateFanRows();
  void SetString(uint16_t id, std::u16string_view text);
  void RefreshValueColours(PageItemNode& node);
  void Repaint(PageItemNode& node);

  QvPageHost& host_;
  QvBoardFacts& board_;
  QvPageOptions options_;
  PageTree tree_;
  std::vector<uint32_t> dropped_rows_;
  bool shown_before_ = false;
  // The live readings: the next entry, the last fan speeds (items 16-18).
  uint32_t live_step_ = 0;
  uint64_t fan_speeds_[3] = {};
  // The processor's temperature, one reading a cycle, oldest first.
  std::array<uint16_t, 31> history_{};
  // The boot list: the visible options as listed, and a new order made by a drag (empty: none).
  std::vector<uint16_t> listed_;
  std::vector<uint16_t> new_order_;
  // Tuning: the index shown, whether the user chose one here.
  uint8_t tuning_index_ = 1;
  bool tuning_chosen_ = false;
  // Memory profile: the options and the current one.
  std::vector<uint16_t> memory_options_;
  uint8_t memory_index_ = 0;
  bool boot_expanded_ = false;
  // The settings of the two charts, given to them by pointer.
  std::array<uint8_t, 16> temperature_settings_{};
  std::array<uint8_t, 16> fan_settings_{};
  std::array<uint8_t, 224> fan_graph_{};
};

// The page's item behaviours (its values, its timer, its boot list) into the visit's registry.
void RegisterQvPageBehaviours(ItemBehaviours& behaviours);

}  // namespace setup
