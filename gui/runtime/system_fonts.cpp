/*
 * Turns a fixed table of font files into faces grouped by family, and keeps a sorted list of
 * lower-case names, each with the index of its family. Load walks the table in order, because a
 * row without names belongs with the named row above it. Remove clears slots but leaves the family
 * in its vector: erasing it would shift the indices held in the name list.
 */
#include "gui/runtime/system_fonts.h"

#include <algorithm>

namespace gui {
namespace {

constexpr const char* kSans[] = {"sans-serif", "arial", "helvetica", "tahoma", "verdana"};
constexpr const char* kSerif[] = {"serif",       "times", "times new roman", "palatino", "georgia",
                                  "baskerville", "goudy", "fantasy",         "cursive",  "ITC Stone Serif"};
constexpr const char* kMono[] = {"monospace", "courier", "courier new", "monaco"};
constexpr SystemFontRow kRows[] = {
    {"DroidSans.ttf", kSans},    {"DroidSans-Bold.ttf", {}},    {"DroidSerif-Regular.ttf", kSerif},
    {"DroidSerif-Bold.ttf", {}}, {"DroidSerif-Italic.ttf", {}}, {"DroidSansMono.ttf", kMono},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // Changes ASCII capitals only, by adding 32: 'A' is 65 and becomes 97, 'a'. "ITC Stone Serif" is
  // registered as "itc stone serif".
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

}  // namespace

std::span<const SystemFontRow> SystemFontTable() { return kRows; }

Typeface* SystemFonts::DefaultOf(const Family& family) {
  if (family.faces[0]) return family.faces[0];
  // Without a regular face, italic (slot 2) is preferred to bold (slot 1), which the loop below
  // would otherwise reach first.
  if (family.faces[2]) return family.faces[2];
  for (Typeface* f : family.faces) {
    if (f) return f;
  }
  return nullptr;
}

void SystemFonts::Load(FilePort& files, FontHost& host) {
  if (default_face_ != nullptr) return;
  size_t member = static_cast<size_t>(-1);  // the family that rows without names join
  size_t default_family = static_cast<size_t>(-1);
  for (size_t row = 0; row < std::size(kRows); ++row) {
    const SystemFontRow& r = kRows[row];
    // A named row lets go of the previous family. If its own file does not load, the next unnamed
    // row that does load opens a family without names.
    if (!r.family_names.empty()) member = static_cast<size_t>(-1);
    auto data = files.ReadAll(r.file);
    if (!data || data->empty()) continue;  // no such file: skipped
    auto made = host.AddFace(data.value());
    if (!made) continue;
    Typeface* face = made.value();
    if (member == static_cast<size_t>(-1)) {
      families_.push_back(Family{});
      member = families_.size() - 1;
    }
    // Taken after the push_back, which may move the families and would leave an earlier reference
    // dangling.
    Family& family = families_[member];
    const size_t slot = static_cast<size_t>(face->style());
    if (family.faces[slot] != nullptr) {
      host.RemoveFace(face);  // the style is taken already
      continue;
    }
    family.faces[slot] = face;
    if (!r.family_names.empty()) {
      if (row == 0) default_family = member;
      for (const char* name : r.family_names) {
        const std::string key = Lower(name);
        auto at = std::lower_bound(registry_.begin(), registry_.end(), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
        // Inserting at the lower bound keeps the list sorted for the next search. A name that is
        // already there stays with the family that registered it first.
        if (at == registry_.end() || at->first != key) registry_.insert(at, {key, member});
      }
    }
  }
  if (default_family != static_cast<size_t>(-1)) default_face_ = DefaultOf(families_[default_family]);
  if (default_face_) host.SetDefault(default_face_);
}

void SystemFonts::Remove(Typeface* face, FontHost& host) {
  for (size_t i = 0; i < families_.size(); ++i) {
    Family& family = families_[i];
    for (Typeface*& slot : family.faces) {
      if (slot == face) slot = nullptr;
    }
    // An emptied family keeps its index and only loses its names; family_count passes over it.
    if (DefaultOf(family) == nullptr) {
      std::erase_if(registry_, [i](const auto& entry) { return entry.second == i; });
    }
  }
  if (default_face_ == face) default_face_ = nullptr;
  host.RemoveFace(face);
}

size_t SystemFonts::family_count() const {
  return static_cast<size_t>(
      std::count_if(families_.begin(), families_.end(), [](const Family& f) { return DefaultOf(f) != nullptr; }));
}

std::vector<std::string> SystemFonts::registered_names() const {
  std::vector<std::string> names;
  for (const auto& entry : registry_) names.push_back(entry.first);
  return names;
}

}  // namespace gui
