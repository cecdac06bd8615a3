/*
 * Lays out and draws text with one built-in set of box-shaped glyphs, behind the HII Font
 * protocol. StringIdToImage finds a string in the database's string packages and hands it to
 * StringToImage, which takes rows and glyph positions from LayOut, renders them to a private
 * canvas and then copies the canvas to a new image, an existing image or the screen. GetGlyph
 * draws a single cell by the same Inked rule. Images, row tables and font descriptions returned to
 * the caller are allocated from the firmware's pool through AllocateForCaller.
 */
#include "tests/fake_uefi/hii_font.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "base/ucs2.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/glyphs.h"

namespace fake {
namespace {
using base::kInvalidParameter;

// Relies on protocol being the first member of the service's Port, so that self also points to the
// Port that holds the owner.
HiiFontService& Of(const uefi::HiiFont* self) { return *reinterpret_cast<const HiiFontService::Port*>(self)->owner; }

EFIAPI uefi::EfiStatus FontStringToImage(const uefi::HiiFont* self, uint32_t flags, const char16_t* string,
                                         const uefi::FontDisplayInfo* info, uefi::ImageOutput** blt, uint64_t x,
                                         uint64_t y, uefi::HiiRowInfo** rows, uint64_t* row_count, uint64_t* columns) {
  return Of(self).StringToImage(flags, string, info, blt, x, y, rows, row_count, columns);
}
EFIAPI uefi::EfiStatus FontStringIdToImage(const uefi::HiiFont* self, uint32_t flags, uefi::HiiHandle handle,
                                           uefi::StringId id, const char* language, const uefi::FontDisplayInfo* info,
                                           uefi::ImageOutput** blt, uint64_t x, uint64_t y, uefi::HiiRowInfo** rows,
                                           uint64_t* row_count, uint64_t* columns) {
  return Of(self).StringIdToImage(flags, handle, id, language, info, blt, x, y, rows, row_count, columns);
}
EFIAPI uefi::EfiStatus FontGetGlyph(const uefi::HiiFont* self, char16_t character, const uefi::FontDisplayInfo* info,
                                    uefi::ImageOutput** blt, uint64_t* baseline) {
  return Of(self).GetGlyph(character, info, blt, baseline);
}
EFIAPI uefi::EfiStatus FontGetFontInfo(const uefi::HiiFont* self, void** font_handle, const uefi::FontDisplayInfo* in,
                                       uefi::FontDisplayInfo** out, const char16_t* string) {
  return Of(self).GetFontInfo(font_handle, in, out, string);
}

constexpr uefi::BltPixel kWhite = {0xFF, 0xFF, 0xFF, 0};
constexpr uefi::BltPixel kBlack = {0, 0, 0, 0};

struct Colours {
  uefi::BltPixel foreground;
  uefi::BltPixel background;
};
// Without display info, text is white on black.
Colours ColoursOf(const uefi::FontDisplayInfo* info) {
  return info == nullptr ? Colours{kWhite, kBlack} : Colours{info->ForegroundColor, info->BackgroundColor};
}

// Whether pixel (x, y) of a glyph cell is foreground.
bool Inked(char16_t character, uint32_t width, uint32_t x, uint32_t y) {
  if (character == u' ') return false;
  // The ink leaves a one-pixel column free on both sides, so neighbouring boxes do not touch: in a
  // cell 8 wide it covers x from 1 to 6.
  const bool inside = x >= 1 && x + 1 < width && y >= 3 && y <= kGlyphBaseline;
  if (HasGlyph(character)) return inside;
  // These are the outermost rows and columns of the inked area; for a width of 8 the right edge is
  // x = 6.
  const bool edge = x == 1 || x + 2 == width || y == 3 || y == kGlyphBaseline;
  return inside && edge;  // the replacement glyph: a hollow box
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028; }

// A laid-out glyph: where its cell goes in the image.
struct Placed {
  // Index into the text, not into glyphs. The two drift apart once a line break or a skipped
  // character has no cell.
  size_t index;
  char16_t character;
  // Measured in pixels from the start of the line, not from the image's edge.
  uint32_t x;
  uint32_t line;
};
struct Layout {
  std::vector<Placed> glyphs;
  std::vector<uefi::HiiRowInfo> rows;
  uint32_t width = 0;  // of the widest line
  bool unknown = false;
};

// Lines break at line-break characters (unless told not to) and, with kWrap and a limit, before a glyph that
// would cross the limit.
Layout LayOut(std::u16string_view text, uint32_t flags, uint32_t limit) {
  // A limit of 0 means no limit, so kWrap then has no effect.
  Layout layout;
  uint32_t x = 0;
  uint32_t line = 0;
  size_t line_start = 0;
  // Closes the current row and starts the next one at next_start. The width of the row is whatever
  // x has reached, so this must run before x is changed for the next line.
  const auto end_line = [&](size_t next_start, size_t last_index) {
    layout.rows.push_back({line_start, last_index, kGlyphHeight, x, kGlyphBaseline});
    layout.width = std::max(layout.width, x);
    ++line;
    x = 0;
    line_start = next_start;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsLineBreak(c) && !(flags & uefi::hii_out::kIgnoreLineBreak)) {
      // A carriage return followed by a line feed is one break, not two. Stepping over the line
      // feed also makes it the last index of the row it ends.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      end_line(i + 1, i);
      continue;
    }
    if (!HasGlyph(c)) {
      // The character is dropped without taking up width, though its index still lies within the
      // row's range.
      if (flags & uefi::hii_out::kIgnoreIfNoGlyph) continue;
      layout.unknown = true;
    }
    const uint32_t width = GlyphWidth(c);
    // With a limit of 20 and glyphs 8 wide, the third glyph would end at 24, so it opens a new row
    // at x = 0. The test for x != 0 lets a glyph wider than the limit stand alone on its row
    // instead of producing an empty row before it. It also ensures that a character came before
    // this one, so i - 1 cannot wrap.
    if ((flags & uefi::hii_out::kWrap) && limit != 0 && x + width > limit && x != 0) end_line(i, i - 1);
    layout.glyphs.push_back({i, c, x, line});
    x += width;
  }
  // The last row is closed here even when nothing is on it, so there is always at least one row.
  // An empty text gives one row of width 0, and a text ending in a line break gives an extra empty
  // row.
  end_line(text.size(), text.empty() ? 0 : text.size() - 1);
  return layout;
}
}  // namespace

HiiFontService::HiiFontService(Firmware& firmware) : firmware_(firmware) {
  // Positional, so the functions must follow the order of the protocol's members.
  port_.protocol = {FontStringToImage, FontStringIdToImage, FontGetGlyph, FontGetFontInfo};
  port_.owner = this;
}

// An image is two pool blocks, the header and its bitmap; the caller frees both.
uefi::ImageOutput* HiiFontService::AllocateImage(uint32_t width, uint32_t height) {
  auto* image = static_cast<uefi::ImageOutput*>(firmware_.pool().AllocateForCaller(sizeof(uefi::ImageOutput)));
  if (image == nullptr) return nullptr;
  auto* bitmap =
      static_cast<uefi::BltPixel*>(firmware_.pool().AllocateForCaller(size_t{width} * height * sizeof(uefi::BltPixel)));
  if (bitmap == nullptr) {
    // The caller gets no pointer on failure, so the header block has to be released here.
    firmware_.pool().FreePool(image);
    return nullptr;
  }
  image->Width = static_cast<uint16_t>(width);
  image->Height = static_cast<uint16_t>(height);
  image->Image.Bitmap = bitmap;
  return image;
}

// Draws one character into a new image. The caller must pass a blt that points to null, since an
// existing image is refused and not drawn into.
uefi::EfiStatus HiiFontService::GetGlyph(char16_t character, const uefi::FontDisplayInfo* info, uefi::ImageOutput** blt,
                                         uint64_t* baseline) {
  if (blt == nullptr || *blt != nullptr) return kInvalidParameter.raw();
  ++glyph_requests_;
  // With replacement turned off, an unknown character gives a warning status and no image: blt
  // stays null, though the baseline is still filled in.
  if (!HasGlyph(character) && !replace_unknown) {
    if (baseline != nullptr) *baseline = kGlyphBaseline;
    return base::kWarnUnknownGlyph.raw();
  }
  const uint32_t width = GlyphWidth(character);
  uefi::ImageOutput* image = AllocateImage(width, kGlyphHeight);
  if (image == nullptr) return base::kOutOfResources.raw();
  const Colours colours = ColoursOf(info);
  for (uint32_t y = 0; y < kGlyphHeight; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image->Image.Bitmap[y * width + x] = Inked(character, width, x, y) ? colours.foreground : colours.background;
    }
  }
  *blt = image;
  if (baseline != nullptr) *baseline = kGlyphBaseline;
  // A warning does not mean that there is no image. When the hollow box was drawn for an unknown
  // character, the image is returned along with the warning.
  return HasGlyph(character) ? 0 : base::kWarnUnknownGlyph.raw();
}

// The target depends on flags and blt: a null image pointer asks for a new image, kDirectToScreen
// draws to the screen named by the image, and otherwise the text is drawn into the given bitmap at
// (x, y).
uefi::EfiStatus HiiFontService::StringToImage(uint32_t flags, const char16_t* string, const uefi::FontDisplayInfo* info,
                                              uefi::ImageOutput** blt, uint64_t x, uint64_t y, uefi::HiiRowInfo** rows,
                                              uint64_t* row_count, uint64_t* columns) {
  if (string == nullptr || blt == nullptr) return kInvalidParameter.raw();
  const bool direct = (flags & uefi::hii_out::kDirectToScreen) != 0;
  // Drawing to the screen needs an existing image, because that is where the screen's protocol
  // pointer is found.
  if (direct && *blt == nullptr) return kInvalidParameter.raw();
  const std::u16string_view text = base::Ucs2Of(string);

  uint32_t limit = 0;
  // The room for wrapping runs from x to the right edge: 70 pixels for x = 30 in an image 100
  // wide. A new image has no edge yet, so its rows end only at line breaks.
  if (*blt != nullptr) {
    const uint32_t image_width = direct ? (*blt)->Image.Screen->Mode->Info->HorizontalResolution : (*blt)->Width;
    limit = x < image_width ? static_cast<uint32_t>(image_width - x) : 0;
  }
  const Layout layout = LayOut(text, flags, limit);
  const uint32_t height = static_cast<uint32_t>(layout.rows.size()) * kGlyphHeight;

  // Draw into a bitmap of the text's own size, then place it.
  std::vector<uefi::BltPixel> canvas(size_t{std::max(layout.width, 1u)} * height);
  const Colours colours = ColoursOf(info);
  // Kept apart from the colours because transparent drawing must tell ink from background even
  // when both have the same colour.
  std::vector<bool> inked(canvas.size(), false);
  for (const Placed& glyph : layout.glyphs) {
    const uint32_t width = GlyphWidth(glyph.character);
    for (uint32_t gy = 0; gy < kGlyphHeight; ++gy) {
      for (uint32_t gx = 0; gx < width; ++gx) {
        // Rows of the canvas are as wide as the widest line, so shorter lines leave pixels at
        // their right that stay background.
        const size_t at = size_t{glyph.line * kGlyphHeight + gy} * layout.width + glyph.x + gx;
        inked[at] = Inked(glyph.character, width, gx, gy);
      }
    }
  }
  for (size_t i = 0; i < canvas.size(); ++i) canvas[i] = inked[i] ? colours.foreground : colours.background;

  if (*blt == nullptr) {
    // A text without any visible width still gets a bitmap one pixel wide, so that the allocation
    // is not empty. The header's width is then set back to the true 0 below.
    uefi::ImageOutput* image = AllocateImage(std::max(layout.width, 1u), height);
    if (image == nullptr) return base::kOutOfResources.raw();
    std::memcpy(image->Image.Bitmap, canvas.data(), canvas.size() * sizeof(uefi::BltPixel));
    image->Width = static_cast<uint16_t>(layout.width);
    *blt = image;
  } else if (direct) {
    uefi::GraphicsOutput* screen = (*blt)->Image.Screen;
    const uint64_t screen_w = screen->Mode->Info->HorizontalResolution;
    const uint64_t screen_h = screen->Mode->Info->VerticalResolution;
    // Blt is skipped when nothing would be visible. This check also keeps the two subtractions
    // below from wrapping around.
    if (layout.width != 0 && x < screen_w && y < screen_h) {
      const uint64_t w = std::min<uint64_t>(layout.width, screen_w - x);
      const uint64_t h = std::min<uint64_t>(height, screen_h - y);
      // The size is clipped but the row stride stays that of the whole canvas: text 50 wide at x =
      // 780 on a screen 800 wide copies 20 pixels per row, with rows still 50 pixels apart.
      screen->Blt(screen, canvas.data(), uefi::BltOperation::kBufferToVideo, 0, 0, x, y, w, h,
                  layout.width * sizeof(uefi::BltPixel));
    }
  } else {
    uefi::ImageOutput* image = *blt;
    const bool transparent = (flags & uefi::hii_out::kTransparent) != 0;
    for (uint32_t cy = 0; cy < height; ++cy) {
      // Text past the bottom or right edge is cut off and is not an error.
      if (y + cy >= image->Height) break;
      for (uint32_t cx = 0; cx < layout.width; ++cx) {
        if (x + cx >= image->Width) break;
        const size_t from = size_t{cy} * layout.width + cx;
        // Skipping the background pixels leaves what the image already showed between the strokes.
        if (transparent && !inked[from]) continue;
        image->Image.Bitmap[(y + cy) * image->Width + x + cx] = canvas[from];
      }
    }
  }

  if (row_count != nullptr) *row_count = layout.rows.size();
  if (rows != nullptr) {
    // The table is a pool block of its own, separate from the image, with one entry per row.
    auto* out = static_cast<uefi::HiiRowInfo*>(
        firmware_.pool().AllocateForCaller(layout.rows.size() * sizeof(uefi::HiiRowInfo)));
    if (out == nullptr) return base::kOutOfResources.raw();
    std::copy(layout.rows.begin(), layout.rows.end(), out);
    *rows = out;
  }
  if (columns != nullptr) {
    // The caller's array needs one entry per character of the text. Characters without a cell,
    // such as line breaks and skipped ones, keep the 0 set here.
    for (size_t i = 0; i < text.size(); ++i) columns[i] = 0;
    for (const Placed& glyph : layout.glyphs) columns[glyph.index] = glyph.x;
  }
  return 0;
}

uefi::EfiStatus HiiFontService::StringIdToImage(uint32_t flags, uefi::HiiHandle handle, uefi::StringId id,
                                                const char* language, const uefi::FontDisplayInfo* info,
                                                uefi::ImageOutput** blt, uint64_t x, uint64_t y,
                                                uefi::HiiRowInfo** rows, uint64_t* row_count, uint64_t* columns) {
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return base::kNotFound.raw();
  const std::u16string* text = nullptr;
  for (const HiiDatabase::Package& package : list->packages) {
    if (!package.strings) continue;
    // With no language given, the list's first string package is used, whatever its language.
    if (language != nullptr && !SameLanguage(package.strings->language, language)) continue;
    // The search ends at the first package whose language fits. If the id is missing there, the
    // result is not found, with no fallback to another language.
    text = firmware_.hii_strings().Lookup(handle, package.strings->language, id);
    break;
  }
  if (text == nullptr) return base::kNotFound.raw();
  return StringToImage(flags, text->c_str(), info, blt, x, y, rows, row_count, columns);
}

uefi::EfiStatus HiiFontService::GetFontInfo(void** font_handle, const uefi::FontDisplayInfo* in,
                                            uefi::FontDisplayInfo** out, const char16_t* string) {
  // One font: the first call finds it, a call that continues from it finds no more.
  static constexpr char16_t kName[] = u"box";
  // A font handle that is not null means the one font was already reported. Clearing it lets the
  // caller start a new enumeration with the same variable.
  if (font_handle != nullptr && *font_handle != nullptr) {
    *font_handle = nullptr;
    return base::kNotFound.raw();
  }
  // The font qualifies only if it has a glyph for every character of the string; an empty string
  // qualifies too.
  if (string != nullptr) {
    for (const char16_t* c = string; *c != 0; ++c) {
      if (!HasGlyph(*c)) return base::kNotFound.raw();
    }
  }
  if (out != nullptr) {
    // The name is stored at the end of the structure, so the block is made larger by the name's
    // size: three letters and the terminator, 8 bytes.
    auto* info = static_cast<uefi::FontDisplayInfo*>(
        firmware_.pool().AllocateForCaller(sizeof(uefi::FontDisplayInfo) + sizeof kName));
    if (info == nullptr) return base::kOutOfResources.raw();
    // Clears the fields that are not set below, since the caller receives the whole block.
    std::memset(info, 0, sizeof(uefi::FontDisplayInfo) + sizeof kName);
    const Colours colours = ColoursOf(in);
    info->ForegroundColor = colours.foreground;
    info->BackgroundColor = colours.background;
    info->FontInfo.FontSize = kGlyphHeight;
    std::memcpy(info->FontInfo.FontName, kName, sizeof kName);
    *out = info;
  }
  // The service's own address serves as the handle. It just has to be non-null, so that the next
  // call ends the enumeration.
  if (font_handle != nullptr) *font_handle = this;
  return 0;
}

}  // namespace fake
