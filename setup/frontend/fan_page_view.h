// The fan control page: a full screen on which the user picks one of the three fans, sees the curve of its mode
// and sets the mode (Standard, Silent, Turbo, Full Speed or Manual), the DC/PWM drive, the fan-stop option and, in
// Manual mode, the curve's three inner points by dragging them. Every mode change, drive change and Apply goes to
// the fan setup variable and the fan controller at once (ApplyFanModeSetting); the variable is stored with the
// other setup changes when the user saves. F6 or the "Ventrik Control" buttons of the Advanced Mode and Qv Mode
// pages open it; each opening builds it anew from the fan tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "protocols/fan_table.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/page_rows.h"
#include "uefi/guid.h"

namespace gui {
class FanCurve;
}

namespace setup {

class SetupSession;

// Item kinds of the page.
namespace fan_kind {
inline constexpr uint32_t kRoot = 0x1001B;
inline constexpr uint32_t kButton = 0x10015;     // activation runs the row's handler
inline constexpr uint32_t kLabel = 0x10013;      // a fixed text
inline constexpr uint32_t kToggle = 0x41003;     // the DC/PWM switch: activation stores the value, then the handler
inline constexpr uint32_t kFanButton = 0x10027;  // a fan of the list: activation, and the list's focus
inline constexpr uint32_t kGraph = 0x10038;      // a fan's curve: the end of a drag
inline constexpr uint32_t kPoint = 0x10017;      // a point of a curve
}  // namespace fan_kind

// Strings of the page (the setup's own package).
namespace fan_text {
inline constexpr uint16_t kExit = 190;
inline constexpr uint16_t kTitle = 234;
inline constexpr uint16_t kHelp = 235;
inline constexpr uint16_t kStandard = 236;
inline constexpr uint16_t kSilent = 237;
inline constexpr uint16_t kTurbo = 238;
inline constexpr uint16_t kFullSpeed = 239;
inline constexpr uint16_t kManual = 240;
inline constexpr uint16_t kUndo = 241;
inline constexpr uint16_t kOptimizeAll = 243;
inline constexpr uint16_t kApply = 244;
inline constexpr uint16_t kFanOff = 245;
inline constexpr uint16_t kCpuFan = 267;
inline constexpr uint16_t kCha1Fan = 268;
inline constexpr uint16_t kCha2Fan = 269;
inline constexpr uint16_t kOpenTip = 522;
}  // namespace fan_text

// A signal to the board's fan driver, installed with no interface on a new handle by "Optimize All": the driver may
// calibrate the fans again before the tables are rebuilt.
inline constexpr uefi::Guid kFanTuningSignalGuid = uefi::MakeGuid("11E1E16E-6536-45B2-B4BD-1BD92C051655");

// One row of the page's fan list: the fan id, its name, and its index among the live tables.
struct FanInfo {
  uint32_t fan_id;
  uint16_t name;
  uint32_t index;
};
inline constexpr FanInfo kFanInfoTable[] = {
    {14, fan_text::kCpuFan, 0},
    {15, fan_text::kCha1Fan, 1},
    {16, fan_text::kCha2Fan, 2},
};

// The table the page gives a fan's graph: the live table with its Manual curve lifted to the floor temperature and
// the minimum duty, its last duty full, every curve in the graph's pixels.
protocols::FanControlTable GraphTableOf(const protocols::FanControlTable& live);

class FanControlPage {
 public:
  explicit FanControlPage(SetupSession& session) : session_(session) {}
  ~FanControlPage();
  FanControlPage(const FanControlPage&) = delete;
  FanControlPage& operator=(const FanControlPage&) = delete;

  // The page of the running visit once it was opened; null before and after.
  static FanControlPage* Current();

  // Builds the page anew from the fan tables and shows it, the CPU fan's graph current.
  void Open();
  bool shown() const;
  PageItemNode* root() const { return tree_.root; }

  // The handlers.
  void OnModeButton(uint32_t mode);
  void OnDriveToggle(bool pwm);
  void OnFanStopToggle();
  void OnApply();
  void OnUndo();
  void OnCurveChanged();
  void OnFanListEvent(uint32_t fan_id, std::optional<uint32_t> data);
  void OptimizeAll();
  void Exit();

  // What the page shows now, for the tests and the hot keys.
  gui::FanCurve* current_graph() const { return current_; }
  bool IsCurveEdited() const;

 private:
  void Build();
  void Free();
  PageItemNode* Find(uint32_t local_id);
  PageItemNode* FindGraph(uint16_t name);
  void HideGraphs();
  void ShowGraph(PageItemNode& graph);
  void Focus(PageItemNode& node);
  void FocusModeButton(uint32_t mode);
  void ShowDriveToggle(bool show);
  void SyncDriveToggle();
  void UpdateModeButtons(bool stop_available, uint32_t mode);
  void SetApplyGreyed(bool grey);
  void SetControlsDimmed(bool dim);
  void SetView(bool normal);
  void ApplyCurveFromGraph();
  void GiveTable(gui::FanCurve& graph, const protocols::FanControlTable& table);
  void Repaint(PageItemNode* node);
  void Repaint(gui::FanCurve& graph);
  void SyncPageState();

  SetupSession& session_;
  PageTree tree_;
  gui::FanCurve* current_ = nullptr;
  PageItemNode* current_node_ = nullptr;
  // The graphs' tables as given to their widgets, which keep pointers into the attribute lists.
  std::array<std::array<uint8_t, 224>, std::size(kFanInfoTable)> graph_tables_{};
};

// F6: opens the page from the Advanced Mode page or the Qv Mode page only.
void OnFanKey();
// The "Ventrik Control" buttons' handler: no data opens the page; the pointer entering (data 0) or leaving (1)
// shows or hides the buttons' tooltip.
uint64_t OpenFanControlPage(uint64_t record, uint64_t data);

// The page's item behaviours into the visit's registry.
void RegisterFanPageBehaviours(ItemBehaviours& behaviours);

}  // namespace setup
