// Style tables: for each style id a run of attributes, the last one of which has attribute id 0; a table ends with
// an entry of style id 0. A node's run becomes its attribute list. Positions and sizes are given for a 1024 x 768
// screen and scaled to the real one.
#pragma once

#include <cstdint>
#include <span>

#include "setup/frontend/item_tree.h"

namespace setup {

struct StyleEntry {
  uint32_t style_id = 0;
  uint32_t attribute = 0;
  uint64_t value = 0;              // numbers, colours, flags; 8-byte values
  const uint8_t* bytes = nullptr;  // 16-byte values (GUIDs, image and text references)
};

using StyleTable = std::span<const StyleEntry>;

// Screen width / 1024 and screen height / 768, single precision.
struct ScaleFactors {
  float x = 1.0f;
  float y = 1.0f;
  static ScaleFactors ForScreen(uint32_t width, uint32_t height);
};

// Replaces the list with the run that starts at `run` (up to its entry of attribute id 0 or the end of the span).
// Scaled ids get their value times the factor, truncated toward zero; ids that no widget reads are passed over.
void BuildAttributeList(OwnedAttributes& list, StyleTable run, ScaleFactors scale);

// For the node and every descendant: a full refresh is due, and a node whose style id has a run in the table gets
// that run as its attribute list.
void ApplyStyleTable(PageItemNode& node, StyleTable table, ScaleFactors scale);

}  // namespace setup
