// The built-in font table: the font files the toolkit knows by name, grouped in families with the family names
// they answer to. The files are opened through the file port as they stand, so only those served from memory (the
// embedded default font) load; the others are skipped. The family of the first row is the default.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "gui/graphics/font.h"
#include "gui/runtime/file_port.h"

namespace gui {

struct SystemFontRow {
  const char* file;
  std::span<const char* const> family_names;  // empty: the row joins the family of the row before
};
std::span<const SystemFontRow> SystemFontTable();

class SystemFonts {
 public:
  // Makes the faces of the table once; nothing more while a default face exists. The default face becomes the
  // host's default.
  void Load(FilePort& files, FontHost& host);
  // Destroys a face made here: its family loses it, and an empty family loses its names.
  void Remove(Typeface* face, FontHost& host);

  Typeface* default_face() const { return default_face_; }
  // Families that still hold a face; one whose last face went is gone with its names.
  size_t family_count() const;
  std::vector<std::string> registered_names() const;

 private:
  struct Family {
    Typeface* faces[4] = {};  // by style: regular, bold, italic, bold italic
  };
  static Typeface* DefaultOf(const Family& family);

  std::vector<Family> families_;
  std::vector<std::pair<std::string, size_t>> registry_;  // sorted by name; the family's index
  Typeface* default_face_ = nullptr;
};

}  // namespace gui
