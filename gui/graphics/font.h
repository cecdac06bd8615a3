// Typefaces over the font engine, the glyph cache and the fallback list. A face holds the font file's bytes for
// as long as it lives; glyphs are rasterised once per face, size and character and kept until the face goes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace gui {

enum class FontStyle : uint8_t { kRegular = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

struct Glyph {
  int32_t advance = 0;    // 26.6 pixels
  int32_t lsb_delta = 0;  // 26.6 side-bearing changes from hinting, for auto-kerning
  int32_t rsb_delta = 0;
  int32_t left = 0;  // bitmap offset from the pen position
  int32_t top = 0;   // bitmap top above the baseline
  int32_t width = 0;
  int32_t height = 0;
  base::Buffer coverage;  // width x height bytes
};

struct FontMetrics {
  float ascent = 0;   // negative: above the baseline
  float descent = 0;  // positive: below it
  float leading = 0;
};

class FontHost;

class Typeface {
 public:
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  uint32_t unique_id() const { return unique_id_; }
  FontStyle style() const { return style_; }
  bool fixed_pitch() const { return fixed_pitch_; }
  std::string_view family_name() const { return family_name_; }
  bool HasChar(char32_t c) const;

 private:
  friend class FontHost;
  Typeface() = default;

  void* face_ = nullptr;  // the font engine's face
  base::Buffer data_;
  uint32_t unique_id_ = 0;
  FontStyle style_ = FontStyle::kRegular;
  bool fixed_pitch_ = false;
  std::string family_name_;
  uint32_t size_set_ = 0;  // pixel size the face is set to now
};

class FontHost {
 public:
  // Room in the fallback list (the default face is not in it).
  static constexpr size_t kMaxFallbacks = 19;
  // Sizes a glyph cache entry is made for; larger requests are refused rather than rasterising huge glyphs.
  static constexpr uint32_t kMaxPixelSize = 512;

  FontHost();
  ~FontHost();
  FontHost(const FontHost&) = delete;
  FontHost& operator=(const FontHost&) = delete;

  bool ready() const { return library_ != nullptr; }

  // Makes a face of a TrueType file (the bytes are copied). The first face made becomes the default.
  base::Result<Typeface*> AddFace(base::Bytes file);
  // As AddFace, and the face joins the fallback list, which serves characters that a face in use lacks.
  base::Result<Typeface*> AddFallbackFace(base::Bytes file);
  // Destroys a face; it leaves the fallback list and stops being the default.
  void RemoveFace(Typeface* face);
  void SetDefault(Typeface* face) { default_ = face; }

  Typeface* default_face() const { return default_; }
  Typeface* FindById(uint32_t unique_id) const;
  // The fallback walk: the id after the given one, or the first when it is not listed; 0 ends the walk.
  uint32_t NextFallback(uint32_t unique_id) const;
  std::span<const uint32_t> fallbacks() const { return {fallbacks_.data(), fallbacks_.size()}; }

  // The face that draws c: the preferred one (or the default) when it has the glyph, else the first fallback
  // that has it, else the preferred one (which then shows its missing-glyph box).
  Typeface* FaceFor(char32_t c, Typeface* preferred);
  // A cached glyph, or null when the face cannot render it.
  const Glyph* GetGlyph(Typeface* face, uint32_t pixel_size, char32_t c);
  FontMetrics Metrics(Typeface* face, uint32_t pixel_size);

  size_t cached_glyphs() const { return glyphs_.size(); }

 private:
  struct GlyphKey {
    uint32_t face;
    uint32_t size;
    uint32_t code;
    friend bool operator<(const GlyphKey& a, const GlyphKey& b) {
      if (a.face != b.face) return a.face < b.face;
      if (a.size != b.size) return a.size < b.size;
      return a.code < b.code;
    }
  };
  base::Result<Typeface*> MakeFace(base::Bytes file);
  bool SetSize(Typeface* face, uint32_t pixel_size);

  void* library_ = nullptr;
  uint32_t next_id_ = 0;
  std::vector<std::unique_ptr<Typeface>> faces_;
  std::vector<uint32_t> fallbacks_;
  Typeface* default_ = nullptr;
  std::map<GlyphKey, Glyph> glyphs_;
};

// Combines a surrogate pair; a lone surrogate stands for itself. Advances index past what it read.
char32_t NextCodePoint(std::u16string_view text, size_t& index);

}  // namespace gui
