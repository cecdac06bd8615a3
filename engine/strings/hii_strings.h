// Texts from HII string packages in the user's language, with a fixed fallback order; adding and changing strings;
// measuring and rendering them. One object lives as long as the driver; its protocol pointers, its two copies of
// PlatformLang and its glyph-width table are filled on first use.
//
// Sizes passed as `uint64_t& size` are in bytes, terminator included, as the HII String protocol counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/buffer.h"
#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/text/glyph_widths.h"
#include "uefi/hii.h"
#include "uefi/unicode_collation.h"

namespace engine {

// Stands for the engine's own package list wherever a handle is asked for.
inline const uefi::HiiHandle kEngineStrings = reinterpret_cast<uefi::HiiHandle>(~uintptr_t{0});
inline constexpr uefi::StringId kNoStringId = 0xFFFF;

enum class LanguageRefresh : uint8_t { kCached, kReread };

// A language list as GetLanguages gives it, terminated.
class LanguageList {
 public:
  LanguageList() = default;
  explicit LanguageList(base::Buffer bytes) : bytes_(std::move(bytes)) {}
  std::string_view view() const;

 private:
  base::Buffer bytes_;
};

// One line of text drawn into 32-bit pixels (blue, green, red, reserved), rows top-down.
struct RenderedLine {
  base::Buffer pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

class HiiStrings final : public GlyphWidths {
 public:
  // The glyph-width table: one byte per UCS-2 code point, the width in pixels, 0 while not measured.
  static constexpr size_t kGlyphTableSize = 0x10000;
  static constexpr size_t kEngineLanguageSize = 40;  // bytes, terminator included
  static constexpr uint64_t kColumnPixels = 8;
  static constexpr uint64_t kWidthUnitsPerColumn = 19;

  explicit HiiStrings(uefi::HiiHandle engine_handle = nullptr) : engine_handle_(engine_handle) {}

  void SetEngineHandle(uefi::HiiHandle handle) { engine_handle_ = handle; }
  uefi::HiiHandle engine_handle() const { return engine_handle_; }

  // Locates HII Font, Database and String on every call and Config Routing until it has been found once; returns
  // the first failure.
  base::Status LocateHiiProtocols();
  // Unicode Collation 2, else Unicode Collation.
  base::Status LocateUnicodeCollation();
  uefi::HiiFont* font() const { return font_; }
  uefi::HiiDatabase* database() const { return database_; }
  uefi::HiiString* string() const { return string_; }
  uefi::HiiConfigRouting* config_routing() const { return config_routing_; }
  uefi::UnicodeCollation* collation() const { return collation_; }

  // The text of a string id, in `language` (null: the user's language) or the best fallback. Empty when the id has
  // no text in any language; kNotFound without the HII protocols; kOutOfResources.
  base::Result<base::Text> GetHiiString(uefi::HiiHandle handle, uefi::StringId id, const char16_t* language = nullptr);
  // GetLocalizedString into `storage`, which the caller keeps between calls and which grows when too small.
  base::Result<base::Ucs2View> GetHiiStringGrow(uefi::HiiHandle handle, uefi::StringId id, base::Buffer& storage);

  // In the best language for the user: PlatformLang read again, then en-US, then the handle's first language.
  base::Status GetLocalizedString(uefi::HiiHandle handle, uefi::StringId id, char16_t* buffer, uint64_t& size);
  // In `language`, else the cached PlatformLang, en-US, the handle's first language, then any language it has.
  base::Status GetStringInLanguage(uefi::HiiHandle handle, uefi::StringId id, std::string_view language,
                                   char16_t* buffer, uint64_t& size);
  // GetString in each language of the list while the answer is EFI_INVALID_LANGUAGE; the first other answer, or
  // kNotFound for an empty list.
  base::Status GetStringAnyLanguage(std::string_view languages, uefi::HiiHandle handle, uefi::StringId id,
                                    char16_t* buffer, uint64_t& size);
  base::Result<LanguageList> GetSupportedLanguages(uefi::HiiHandle handle);

  // PlatformLang, read from NVRAM when asked to or when nothing is cached yet; "en-US" when it is missing. The view
  // is valid until the next read.
  std::string_view GetPlatformLanguage(LanguageRefresh refresh);
  // The engine's own copy of the user's language, which GetHiiString uses when given none: read from PlatformLang
  // on first use, and set by the graphical setup when the user picks another language. At most 39 characters.
  std::string_view engine_language();
  void SetEngineLanguage(std::string_view language);

  // Creates (id 0) or replaces the text of a string in the handle's language that best fits `language`. Returns the
  // id, or kNoStringId when no language of the handle fits or HII refuses. A null text changes nothing and returns
  // the id as given.
  uefi::StringId SetStringInLanguage(uefi::HiiHandle handle, uefi::StringId id, const char16_t* language,
                                     const char16_t* text);

  // The width of a glyph in pixels (low byte), measured once. A character without a glyph image measures as a
  // space. Fails with HII Font's error, or kOutOfResources when there is no table.
  base::Result<uint8_t> GlyphPixelWidth(char16_t c);
  // Frees the glyph-width table; the next measurement makes it again.
  void ForgetGlyphWidths() { glyph_widths_.reset(); }
  // (sum of the glyphs' pixel widths / 8) x 19: callers divide by 19 for text columns. A glyph error ends the sum
  // there. 0 for null or without the table.
  uint64_t GetStringGlyphWidth(const char16_t* text);
  // For the text screen: a glyph that measures two 8-pixel columns or more takes two cells, a narrower one takes one.
  // Without a font every glyph is narrow.
  bool IsWide(char16_t c) override;

  // The text drawn in one line in the two colours (0xRRGGBB, as a frame-buffer pixel holds them).
  base::Result<RenderedLine> RenderStringImage(const char16_t* text, uint32_t foreground, uint32_t background);

 private:
  uefi::HiiHandle Resolve(uefi::HiiHandle handle) const { return handle == kEngineStrings ? engine_handle_ : handle; }
  base::Status GetStringPreferring(uefi::HiiHandle handle, uefi::StringId id,
                                   std::initializer_list<std::string_view> preferred, char16_t* buffer, uint64_t& size);

  uefi::HiiHandle engine_handle_ = nullptr;
  uefi::HiiFont* font_ = nullptr;
  uefi::HiiDatabase* database_ = nullptr;
  uefi::HiiString* string_ = nullptr;
  uefi::HiiConfigRouting* config_routing_ = nullptr;
  uefi::UnicodeCollation* collation_ = nullptr;

  base::Buffer platform_language_;  // PlatformLang with a terminator after it
  bool platform_language_read_ = false;
  bool platform_language_found_ = false;

  char engine_language_[kEngineLanguageSize] = {};
  bool engine_language_set_ = false;

  std::unique_ptr<uint8_t[]> glyph_widths_;
};

}  // namespace engine
