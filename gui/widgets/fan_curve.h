// The fan curve graph: the curve of a fan's mode in a 495 x 246 graph, and five point widgets of which the three
// inner ones are dragged in the manual mode. The points stay in temperature order, their duties rise from left to
// right, the dragged point shows its temperature and duty in the tooltip, and the end of every drag is reported.
// Graph x is temperature x 495 / 100 and graph y is 246 - duty x 246 / 100, from the graph origin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gui/widgets/layout.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kFanTable = 361;
inline constexpr uint32_t kGraphOriginX = 364;
inline constexpr uint32_t kGraphOriginY = 365;
}  // namespace attr

// The fan's control table in graph coordinates, as the fan pages keep it (224 bytes).
struct FanCurveTable {
  static constexpr size_t kSize = 224;
  static constexpr size_t kCurves = 5;
  static constexpr size_t kManual = 4;
  struct Curve {
    std::array<int32_t, 5> x{}, y{};
  };
  uint32_t fan_id = 0;
  uint32_t choice = 0;
  uint32_t drive = 0;
  uint8_t fan_stop = 0;
  std::array<Curve, kCurves> curves{};
  std::array<uint8_t, kSize> raw{};  // the bytes this class does not read, kept for the way back

  static FanCurveTable Parse(base::Bytes bytes);
  std::array<uint8_t, kSize> Serialize() const;
};

int32_t TemperatureOf(int32_t x);
int32_t XOfTemperature(int32_t t);
int32_t DutyOf(int32_t y);

class FanCurve : public Widget {
 public:
  static constexpr int32_t kGraphWidth = 495;
  static constexpr int32_t kGraphHeight = 246;
  static constexpr uint32_t kManualMode = 3;
  static constexpr size_t kPoints = 5;

  static FanCurve* Create(View* parent) { return Make<FanCurve>(parent); }
  explicit FanCurve(View* parent);

  void Paint(Canvas& canvas) override;
  void OnLeftUp(const PointerEvent& e) override;
  bool OnKey(KeyActionCode) override { return false; }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnNotify(WidgetMessage message) override;
  void ApplyAttributes(AttributeList list) override;
  View* GetContentView() override { return holder_; }

  void SetMode(uint32_t mode);
  uint32_t mode() const { return mode_; }
  std::array<int32_t, 10> GetPoints() const;
  void SavePoints();
  void RestorePoints();
  const FanCurveTable& table() const { return table_; }
  // Taken from the table (attribute 361) and set by the fan control page; saving writes the first two back.
  bool fan_stop = false;
  uint32_t drive = 0;
  uint32_t fan_id = 0;
  bool edited = false;

  // The rules, run at the end of the pass in which the dragged point moved.
  void XRule();
  void YRule();

 private:
  friend class CurvePointLayout;
  View* DraggedPoint(size_t* index) const;
  void AfterRule(View* p);
  void ShowTooltip(View* p);
  const std::vector<View*>& points() const;

  View* holder_ = nullptr;
  class CurvePointLayout* layout_ = nullptr;
  int32_t origin_x_ = 0, origin_y_ = 0;
  FanCurveTable table_;
  uint32_t mode_ = kManualMode;
  std::u16string tip_;
};

}  // namespace gui
