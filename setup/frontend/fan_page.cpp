/*
 * Converts fan curves in place between stored units and graph pixels, so a curve must be in the
 * unit the called function expects, and a second call in the same direction garbles it.
 */
#include "setup/frontend/fan_page.h"

namespace setup {
namespace {

// A value of the stored curve read as the signed pixel it becomes, and back.
uint32_t Truncate(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

}  // namespace

void MapFanCurveToGraph(protocols::FanCurve& curve, int32_t width, int32_t height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  for (uint32_t i = 0; i < protocols::fan_curve::kPoints; ++i) {
    curve.temperature[i] = Truncate(w * static_cast<float>(curve.temperature[i]) / 100.0f + 0.5f);
    // The percentage is cut to a whole number before it becomes a height, so the round trip can
    // shift a duty: on a graph 246 high, 129 becomes 51 percent and y = 121, which comes back as
    // 130.
    const auto p = static_cast<float>(Truncate(static_cast<float>(curve.duty[i]) * 100.0f / 255.0f + 0.5f));
    curve.duty[i] = Truncate(h - p * h / 100.0f + 0.5f);
  }
}

void MapGraphToFanCurve(protocols::FanCurve& curve) {
  const auto w = static_cast<float>(kFanGraphWidth);
  const auto h = static_cast<float>(kFanGraphHeight);
  for (uint32_t i = 0; i < protocols::fan_curve::kPoints; ++i) {
    // Going through int32_t keeps the sign of a negative pixel held in the unsigned field.
    const auto x = static_cast<float>(static_cast<int32_t>(curve.temperature[i]));
    const auto y = static_cast<float>(static_cast<int32_t>(curve.duty[i]));
    curve.temperature[i] = Truncate(x * 100.0f / w + 0.5f);
    const auto p = static_cast<float>(Truncate((h - y) * 100.0f / h + 0.5f));
    curve.duty[i] = Truncate(p * 255.0f / 100.0f + 0.5f);
  }
}

void MapFanTableToGraph(protocols::FanControlTable& table) {
  for (protocols::FanCurve& curve : table.curves) MapFanCurveToGraph(curve, kFanGraphWidth, kFanGraphHeight);
}

}  // namespace setup
