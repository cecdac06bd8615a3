// The GUI's fonts: the font host with its faces, and the table that maps the 16-byte font ids of widgets to
// typefaces. The first row is every text element's default face.
#pragma once

#include <vector>

#include "gui/graphics/font.h"
#include "uefi/guid.h"

namespace gui {

class FontTable {
 public:
  void Add(const uefi::Guid& id, Typeface* face) { rows_.push_back({id, face}); }
  // The face of the row whose id matches, else the first row's; null when the table is empty.
  Typeface* Find(const uefi::Guid* id) const {
    if (id != nullptr) {
      for (const Row& r : rows_) {
        if (r.id == *id) return r.face;
      }
    }
    return rows_.empty() ? nullptr : rows_.front().face;
  }
  void Remove(const Typeface* face) {
    std::erase_if(rows_, [face](const Row& r) { return r.face == face; });
  }
  size_t size() const { return rows_.size(); }

 private:
  struct Row {
    uefi::Guid id;
    Typeface* face;
  };
  std::vector<Row> rows_;
};

// The font host and table of the running GUI; text elements draw with them.
struct GuiFonts {
  FontHost* host = nullptr;
  FontTable* table = nullptr;
};
GuiFonts& CurrentFonts();

}  // namespace gui
