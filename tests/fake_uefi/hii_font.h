// HII Font over a made-up font of boxes: each glyph is a filled box in the foreground colour, 8 pixels wide, or 16
// for wide (East Asian) characters, 19 high. Characters without a glyph come back as a hollow replacement box
// with EFI_WARN_UNKNOWN_GLYPH. Enough to measure text and see where each character went.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uefi/hii.h"

namespace fake {

class Firmware;

inline constexpr uint32_t kGlyphBaseline = 15;

class HiiFontService {
 public:
  explicit HiiFontService(Firmware& firmware);
  HiiFontService(const HiiFontService&) = delete;
  HiiFontService& operator=(const HiiFontService&) = delete;

  uefi::HiiFont* protocol() { return &port_.protocol; }
  uint64_t glyph_requests() const { return glyph_requests_; }
  // GetGlyph answers an unknown character with the replacement glyph and EFI_WARN_UNKNOWN_GLYPH; false makes it a
  // font that lacks the replacement glyph too: the same warning and no image at all.
  bool replace_unknown = true;

  // The services.
  uefi::EfiStatus StringToImage(uint32_t flags, const char16_t* string, const uefi::FontDisplayInfo* info,
                                uefi::ImageOutput** blt, uint64_t x, uint64_t y, uefi::HiiRowInfo** rows,
                                uint64_t* row_count, uint64_t* columns);
  uefi::EfiStatus StringIdToImage(uint32_t flags, uefi::HiiHandle handle, uefi::StringId id, const char* language,
                                  const uefi::FontDisplayInfo* info, uefi::ImageOutput** blt, uint64_t x, uint64_t y,
                                  uefi::HiiRowInfo** rows, uint64_t* row_count, uint64_t* columns);
  uefi::EfiStatus GetGlyph(char16_t character, const uefi::FontDisplayInfo* info, uefi::ImageOutput** blt,
                           uint64_t* baseline);
  uefi::EfiStatus GetFontInfo(void** font_handle, const uefi::FontDisplayInfo* in, uefi::FontDisplayInfo** out,
                              const char16_t* string);

  struct Port {
    uefi::HiiFont protocol;
    HiiFontService* owner;
  };

 private:
  uefi::ImageOutput* AllocateImage(uint32_t width, uint32_t height);

  Firmware& firmware_;
  Port port_;
  uint64_t glyph_requests_ = 0;
};

}  // namespace fake
