// The fan control page's arithmetic: fan curves (degrees and duties 0-255) to the pixels of a graph and back, in
// single precision with truncation, as the page and the Qv Mode page's fan chart draw them. In a graph, x grows
// with the temperature (100 degrees at the right edge) and y downward from the top (full duty at y = 0).
#pragma once

#include <cstdint>

#include "protocols/fan_table.h"

namespace setup {

// The fan page's graph.
inline constexpr int32_t kFanGraphWidth = 495;
inline constexpr int32_t kFanGraphHeight = 246;

// In place: each temperature t becomes trunc(W t / 100 + 0.5); each duty d becomes p = trunc(100 d / 255 + 0.5),
// then trunc(H - p H / 100 + 0.5).
void MapFanCurveToGraph(protocols::FanCurve& curve, int32_t width, int32_t height);
// In place, for the fan page's 495 x 246 graph: x to degrees, y to a percentage and then to a duty.
void MapGraphToFanCurve(protocols::FanCurve& curve);
// Every curve of the table to the fan page's graph.
void MapFanTableToGraph(protocols::FanControlTable& table);

}  // namespace setup
