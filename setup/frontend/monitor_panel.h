// The hardware monitor on the right of the "Advanced Mode" page: the processor's, the memory's and the supply
// rails' readings in three groups under a title, two readings a line with the odd last one of a group alone at
// full width. The panel's own timer reads one value every 200 ms from the board's information providers, so that a
// cycle of eleven readings takes 2.2 s and the panel repaints once per cycle.
//
// One panel per visit; it hangs under the Advanced Mode page's root and leaves it when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"
#include "setup/frontend/style_table.h"

namespace setup {

// Item kinds of the panel.
namespace monitor_kind {
inline constexpr uint32_t kPanel = 0x10019;  // the panel's page container: its timer reaches the panel through it
inline constexpr uint32_t kText = 0x10013;   // a label or a reading, a string of the setup's package
}  // namespace monitor_kind

// Strings of the panel (the setup's own package).
namespace monitor_text {
inline constexpr uint16_t kTitle = 206;
inline constexpr uint16_t kCpu = 207;
inline constexpr uint16_t kMemory = 218;
inline constexpr uint16_t kVoltage = 227;
}  // namespace monitor_text

// One reading of a group: the board item it shows, its label and the string that holds its value.
struct MonitorItem {
  uint32_t key = 0;
  uint16_t label = 0;
  uint16_t value = 0;
};
struct MonitorGroup {
  uint16_t title = 0;
  std::span<const MonitorItem> items;
};
// The groups in the order shown: CPU, Memory, Voltage.
std::span<const MonitorGroup> MonitorGroups();
// The refresh order: the provider's item key and the value string it rewrites, one per 200 ms.
struct MonitorRefresh {
  uint32_t key = 0;
  uint16_t value = 0;
};
std::span<const MonitorRefresh> MonitorRefreshOrder();

// What the panel needs of the visit.
class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  // The display text of a board item (GetQvInfoText); nullopt when the board has none.
  virtual std::optional<std::u16string> ReadingText(uint32_t key) = 0;
  // Sets a string of the setup's package in every language.
  virtual void SetString(uint16_t id, std::u16string_view text) = 0;
  // The panel's values read again and its widgets repainted.
  virtual void Repaint(PageItemNode& panel) = 0;
  // The pointer device is busy: this step is left out.
  virtual bool PointerBusy() = 0;
  // The page that the panel lies in is the one shown.
  virtual bool PanelShown(const PageItemNode& panel) = 0;
};

class HardwareMonitorPanel {
 public:
  // Builds the panel's tree (not linked anywhere yet) with every reading at "N/A".
  static std::unique_ptr<HardwareMonitorPanel> Build(MonitorHost& host, ScaleFactors scale);
  // The panel of the visit while it exists; its timer's handler reaches it so.
  static HardwareMonitorPanel* Current();
  ~HardwareMonitorPanel();
  HardwareMonitorPanel(const HardwareMonitorPanel&) = delete;
  HardwareMonitorPanel& operator=(const HardwareMonitorPanel&) = delete;

  PageItemNode* root() const { return tree_.root; }
  // Links the panel under the page's root; it leaves it again when the panel goes.
  void AttachTo(PageItemNode& page_root);

  // One step of the refresh: a repaint once a cycle, then the next reading.
  void Tick();
  uint32_t position() const { return position_; }

  // For the tests: the node of a row, by its local id.
  PageItemNode* FindByLocalId(uint32_t local_id);

 private:
  explicit HardwareMonitorPanel(MonitorHost& host) : host_(host) {}

  MonitorHost& host_;
  PageTree tree_;
  PageItemNode* attached_to_ = nullptr;
  uint32_t position_ = 0;
};

class SetupSession;
// The host of a visit: the board's information providers, the engine's strings, the visit's display and pointer.
std::unique_ptr<MonitorHost> MakeVisitMonitorHost(SetupSession& session);

// The panel's timer handler (the row handler of its page container).
uint64_t OnHardwareMonitorTick(uint64_t record, uint64_t detail);

// The behaviour of a page's timer row (the panel's, the Qv Mode page's): a tick runs the row's handler.
const ItemBehaviour& TimerRowBehaviour();
void RegisterMonitorPanelBehaviours(ItemBehaviours& behaviours);

}  // namespace setup
