/*
 * Loads font files through FreeType and turns characters into cached coverage bitmaps. A face is
 * made from a copy of the file's bytes and owned by the host; callers hold plain pointers that end
 * with RemoveFace or the host. To draw text, NextCodePoint yields a character, FaceFor picks a
 * face that has it, and GetGlyph renders it or finds it in the cache. GetGlyph and Metrics both
 * set the face's current pixel size through SetSize, so neither relies on what the other left
 * behind.
 */
#include "gui/graphics/font.h"

#include <ft2build.h>

#include <algorithm>
#include <cstring>
#include FT_FREETYPE_H

namespace gui {

// The caller must make sure that index < text.size(), as the first unit is read unchecked. D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. When the second unit is no low surrogate,
// index stays on it and the next call reads it as a character of its own.
char32_t NextCodePoint(std::u16string_view text, size_t& index) {
  const char16_t first = text[index++];
  if (first >= 0xD800 && first <= 0xDBFF && index < text.size()) {
    const char16_t second = text[index];
    if (second >= 0xDC00 && second <= 0xDFFF) {
      ++index;
      return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
    }
  }
  return first;
}

// This body runs before data_ is destroyed, which matters because FreeType reads a memory face
// from those bytes until FT_Done_Face.
Typeface::~Typeface() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Glyph index 0 is FreeType's answer for a character that the face does not map.
bool Typeface::HasChar(char32_t c) const {
  return face_ != nullptr && FT_Get_Char_Index(static_cast<FT_Face>(face_), c) != 0;
}

FontHost::FontHost() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

// Faces must go before the library: FT_Done_FreeType destroys the faces still open, and a Typeface
// destructor running after it would free its face a second time.
FontHost::~FontHost() {
  glyphs_.clear();
  faces_.clear();
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

base::Result<Typeface*> FontHost::MakeFace(base::Bytes file) {
  if (library_ == nullptr) return base::kNotReady;
  if (file.empty()) return base::kInvalidParameter;
  std::unique_ptr<Typeface> face(new (std::nothrow) Typeface());
  if (!face) return base::kOutOfResources;
  // FreeType keeps pointing into the bytes it is given, so the face needs a copy that lives as
  // long as it does.
  face->data_ = TRY(base::Buffer::CopyOf(file));
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(static_cast<FT_Library>(library_), face->data_.data(),
                         static_cast<FT_Long>(face->data_.size()), 0, &ft) != 0) {
    return base::kVolumeCorrupted;
  }
  face->face_ = ft;
  if (ft->family_name == nullptr || ft->family_name[0] == 0 || (ft->face_flags & FT_FACE_FLAG_SCALABLE) == 0) {
    return base::kUnsupported;  // the face's destructor frees the engine's face
  }
  face->family_name_ = ft->family_name;
  const bool bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // The two bits match the FontStyle values: bold and italic give 1 | 2 = 3, kBoldItalic.
  face->style_ = static_cast<FontStyle>((bold ? 1 : 0) | (italic ? 2 : 0));
  face->fixed_pitch_ = (ft->face_flags & FT_FACE_FLAG_FIXED_WIDTH) != 0;
  // Ids start at 1, which leaves 0 free to mean the end of the fallback walk.
  face->unique_id_ = ++next_id_;
  Typeface* made = face.get();
  faces_.push_back(std::move(face));
  if (default_ == nullptr) default_ = made;
  return made;
}

base::Result<Typeface*> FontHost::AddFace(base::Bytes file) { return MakeFace(file); }

base::Result<Typeface*> FontHost::AddFallbackFace(base::Bytes file) {
  // Checked before the face is made, so a full list does not leave behind a face that nobody asked
  // to keep.
  if (fallbacks_.size() >= kMaxFallbacks) return base::kOutOfResources;
  Typeface* face = TRY(MakeFace(file));
  fallbacks_.push_back(face->unique_id());
  return face;
}

// The id is read first because the face is gone by the end. Pointers to its glyphs die here too.
// If it was the default, the oldest remaining face takes over, or null when none is left.
void FontHost::RemoveFace(Typeface* face) {
  if (face == nullptr) return;
  const uint32_t id = face->unique_id();
  std::erase(fallbacks_, id);
  for (auto it = glyphs_.begin(); it != glyphs_.end();) it = it->first.face == id ? glyphs_.erase(it) : std::next(it);
  if (default_ == face) default_ = nullptr;
  std::erase_if(faces_, [face](const std::unique_ptr<Typeface>& f) { return f.get() == face; });
  if (default_ == nullptr && !faces_.empty()) default_ = faces_.front().get();
}

Typeface* FontHost::FindById(uint32_t unique_id) const {
  for (const auto& f : faces_) {
    if (f->unique_id() == unique_id) return f.get();
  }
  return nullptr;
}

// With fallbacks {3, 5}: 3 gives 5, 5 gives 0, and 0 or any unlisted id gives 3.
uint32_t FontHost::NextFallback(uint32_t unique_id) const {
  for (size_t i = 0; i < fallbacks_.size(); ++i) {
    if (fallbacks_[i] == unique_id) return i + 1 < fallbacks_.size() ? fallbacks_[i + 1] : 0;
  }
  return fallbacks_.empty() ? 0 : fallbacks_.front();
}

Typeface* FontHost::FaceFor(char32_t c, Typeface* preferred) {
  Typeface* face = preferred ? preferred : default_;
  if (face != nullptr && face->HasChar(c)) return face;
  for (uint32_t id = NextFallback(face ? face->unique_id() : 0); id != 0; id = NextFallback(id)) {
    Typeface* fallback = FindById(id);
    if (fallback != nullptr && fallback != face && fallback->HasChar(c)) return fallback;
  }
  return face;
}

// A FreeType face holds one current size, so the last one set is remembered to skip repeated
// calls. After a failure size_set_ is unchanged and the next call tries again.
bool FontHost::SetSize(Typeface* face, uint32_t pixel_size) {
  if (face->size_set_ == pixel_size) return true;
  if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face->face_), 0, pixel_size) != 0) return false;
  face->size_set_ = pixel_size;
  return true;
}

const Glyph* FontHost::GetGlyph(Typeface* face, uint32_t pixel_size, char32_t c) {
  if (face == nullptr || face->face_ == nullptr || pixel_size == 0 || pixel_size > kMaxPixelSize) return nullptr;
  const GlyphKey key{face->unique_id(), pixel_size, static_cast<uint32_t>(c)};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  if (!SetSize(face, pixel_size)) return nullptr;
  FT_Face ft = static_cast<FT_Face>(face->face_);
  const FT_UInt index = FT_Get_Char_Index(ft, c);
  // A character the face lacks has index 0 here, so its missing-glyph box is rendered and cached
  // like any other glyph.
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
  const FT_GlyphSlot slot = ft->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  Glyph glyph;
  glyph.advance = static_cast<int32_t>(slot->advance.x);
  glyph.lsb_delta = static_cast<int32_t>(slot->lsb_delta);
  glyph.rsb_delta = static_cast<int32_t>(slot->rsb_delta);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  // A space has no bitmap but still has an advance, so it is cached with zero width and height.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    auto coverage = base::Buffer::Allocate(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
    if (!coverage) return nullptr;
    glyph.coverage = std::move(coverage.value());
    for (int32_t y = 0; y < glyph.height; ++y) {
      // The slot's bitmap is overwritten by the next load, so it is copied. Rows are packed to
      // width bytes; pitch may be larger, or negative for a bottom-up bitmap, hence the signed
      // offset.
      std::memcpy(glyph.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(glyph.width),
                  bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, static_cast<size_t>(glyph.width));
    }
  }
  // Map nodes do not move when others are added, so the returned pointer holds until the face is
  // removed.
  return &glyphs_.emplace(key, std::move(glyph)).first->second;
}

// A null face means the default one, and all zeros come back when no size can be set. FreeType
// counts in 1/64 pixel with y up: ascender 768, descender -192 and height 1024 give ascent -12,
// descent 3 and leading (1024 - 960) / 64 = 1.
FontMetrics FontHost::Metrics(Typeface* face, uint32_t pixel_size) {
  FontMetrics m;
  if (face == nullptr) face = default_;
  if (face == nullptr || face->face_ == nullptr || pixel_size == 0 || pixel_size > kMaxPixelSize) return m;
  if (!SetSize(face, pixel_size)) return m;
  const FT_Size_Metrics& sm = static_cast<FT_Face>(face->face_)->size->metrics;
  m.ascent = -static_cast<float>(sm.ascender) / 64.0f;
  m.descent = -static_cast<float>(sm.descender) / 64.0f;
  m.leading = static_cast<float>(sm.height - (sm.ascender - sm.descender)) / 64.0f;
  return m;
}

}  // namespace gui
