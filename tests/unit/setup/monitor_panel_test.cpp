#include "setup/frontend/monitor_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gui/widgets/widget_attribute.h"

namespace setup {
namespace {

// A board whose readings are a table; a key it lacks gives no text.
class FakeHost final : public MonitorHost {
 public:
  std::optional<std::u16string> ReadingText(uint32_t key) override {
    asked.push_back(key);
    auto found = readings.find(key);
    if (found == readings.end()) return std::nullopt;
    return found->second;
  }
  void SetString(uint16_t id, std::u16string_view text) override { strings[id] = std::u16string(text); }
  void Repaint(PageItemNode&) override { ++repaints; }
  bool PointerBusy() override { return busy; }
  bool PanelShown(const PageItemNode&) override { return shown; }

  std::map<uint32_t, std::u16string> readings;
  std::map<uint16_t, std::u16string> strings;
  std::vector<uint32_t> asked;
  int repaints = 0;
  bool busy = false;
  bool shown = true;
};

int32_t AttributeOf(const PageItemNode& node, uint32_t id) {
  for (const gui::WidgetAttribute& a : node.attributes.list()) {
    if (a.id == id) return static_cast<int32_t>(a.U32());
  }
  return -1;
}

// The nodes under the panel that show a string, by string id.
std::map<uint16_t, const PageItemNode*> TextNodes(const PageItemNode& panel) {
  std::map<uint16_t, const PageItemNode*> found;
  for (const PageItemNode* c = panel.first_child; c != nullptr; c = c->next) {
    if (c->record != nullptr && c->record->gui && c->record->gui->string_id != 0) {
      found[static_cast<uint16_t>(c->record->gui->string_id)] = c;
    }
  }
  return found;
}

TEST(MonitorPanelTest, ReadingsStandTwoALineWithTheOddLastOneAtFullWidth) {
  FakeHost host;
  std::unique_ptr<HardwareMonitorPanel> panel = HardwareMonitorPanel::Build(host, ScaleFactors{});
  ASSERT_NE(panel, nullptr);
  const auto nodes = TextNodes(*panel->root());
  for (const MonitorGroup& group : MonitorGroups()) {
    ASSERT_TRUE(nodes.count(group.title)) << group.title;
    for (size_t i = 0; i < group.items.size(); ++i) {
      const MonitorItem& item = group.items[i];
      ASSERT_TRUE(nodes.count(item.label) && nodes.count(item.value)) << item.label;
      const PageItemNode& label = *nodes.at(item.label);
      const PageItemNode& value = *nodes.at(item.value);
      // The value stands under its label, and both carry the board item.
      EXPECT_EQ(AttributeOf(label, gui::attr::kX), AttributeOf(value, gui::attr::kX));
      EXPECT_GT(AttributeOf(value, gui::attr::kY), AttributeOf(label, gui::attr::kY));
      EXPECT_EQ(value.record->gui->value, item.key);
      const bool wide = i + 1 == group.items.size() && group.items.size() % 2 == 1;
      const int32_t width = AttributeOf(value, gui::attr::kWidth);
      if (wide) {
        EXPECT_GT(width, 2 * AttributeOf(*nodes.at(group.items[0].value), gui::attr::kWidth)) << item.label;
      } else if (i % 2 == 1) {
        // The right one of a pair: on its partner's line, to its right.
        const PageItemNode& left = *nodes.at(group.items[i - 1].value);
        EXPECT_EQ(AttributeOf(value, gui::attr::kY), AttributeOf(left, gui::attr::kY));
        EXPECT_GE(AttributeOf(value, gui::attr::kX),
                  AttributeOf(left, gui::attr::kX) + AttributeOf(left, gui::attr::kWidth));
      }
    }
  }
  // Every reading starts as "N/A".
  for (const MonitorRefresh& r : MonitorRefreshOrder()) EXPECT_EQ(host.strings[r.value], u"N/A") << r.value;
}

TEST(MonitorPanelTest, OneReadingATickAndARepaintACycle) {
  FakeHost host;
  std::unique_ptr<HardwareMonitorPanel> panel = HardwareMonitorPanel::Build(host, ScaleFactors{});
  ASSERT_NE(panel, nullptr);
  const auto order = MonitorRefreshOrder();
  for (const MonitorRefresh& r : order)
    host.readings[r.key] = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + r.key));
  // The processor's temperature is not given: its text stays as it was.
  host.readings.erase(order[1].key);
  host.strings[order[1].value] = u"55\u00B0C";
  for (size_t i = 0; i < order.size(); ++i) panel->Tick();
  EXPECT_EQ(host.repaints, 0);
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(host.asked[i], order[i].key);
    if (i != 1) EXPECT_EQ(host.strings[order[i].value], host.readings[order[i].key]) << i;
  }
  EXPECT_EQ(host.strings[order[1].value], u"55\u00B0C");
  // The twelfth tick repaints and starts the next cycle with the first reading.
  panel->Tick();
  EXPECT_EQ(host.repaints, 1);
  EXPECT_EQ(host.asked.back(), order[0].key);
  EXPECT_EQ(panel->position(), 1u);
  // A busy pointer, or another page shown, leaves the step out.
  host.busy = true;
  panel->Tick();
  host.busy = false;
  host.shown = false;
  panel->Tick();
  EXPECT_EQ(panel->position(), 1u);
  EXPECT_EQ(host.asked.size(), order.size() + 1);
}

}  // namespace
}  // namespace setup
