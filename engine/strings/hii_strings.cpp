#include "engine/strings/hii_strings.h"

#include <cstring>
#include <new>

#include "engine/strings/language_match.h"
#include "engine/support/pool.h"
#include "engine/support/variable_read.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr std::string_view kDefaultLanguage = "en-US";
constexpr size_t kLanguageListStart = 4096;
constexpr char16_t kSpace = u' ';

// A language code terminated for the firmware. Codes longer than any real one are refused.
class LanguageCode {
 public:
  static constexpr size_t kMaxLength = 63;

  static base::Result<LanguageCode> From(std::string_view language) {
    if (language.size() > kMaxLength) return base::kInvalidLanguage;
    LanguageCode code;
    std::memcpy(code.text_, language.data(), language.size());
    code.text_[language.size()] = 0;
    return code;
  }
  static base::Result<LanguageCode> FromUcs2(base::Ucs2View language) {
    if (language.size() > kMaxLength) return base::kInvalidLanguage;
    LanguageCode code;
    for (size_t i = 0; i < language.size(); ++i) code.text_[i] = static_cast<char>(language[i] & 0xFF);
    code.text_[language.size()] = 0;
    return code;
  }
  const char* c_str() const { return text_; }
  std::string_view view() const { return text_; }

 private:
  char text_[kMaxLength + 1] = {};
};

std::string_view TerminatedView(const base::Buffer& bytes) {
  if (bytes.empty()) return {};
  const char* text = reinterpret_cast<const char*>(bytes.data());
  return std::string_view(text, strnlen(text, bytes.size()));
}

base::Status GetString(uefi::HiiString* string, std::string_view language, uefi::HiiHandle handle, uefi::StringId id,
                       char16_t* buffer, uint64_t& size) {
  auto code = LanguageCode::From(language);
  if (!code) return code.status();
  return uefi::ToStatus(string->GetString(string, code->c_str(), handle, id, buffer, &size, nullptr));
}

void FreeImage(uefi::ImageOutput* image) {
  if (image == nullptr) return;
  uefi::PoolFree(image->Image.Bitmap);
  uefi::PoolFree(image);
}

uefi::BltPixel PixelOf(uint32_t colour) {
  uefi::BltPixel pixel;
  std::memcpy(&pixel, &colour, sizeof pixel);
  return pixel;
}

}  // namespace

std::string_view LanguageList::view() const { return TerminatedView(bytes_); }

base::Status HiiStrings::LocateHiiProtocols() {
  base::Status first_failure;
  auto keep = [&](auto located, auto*& slot) {
    slot = located ? *located : nullptr;
    if (!located && first_failure.ok()) first_failure = located.status();
  };
  keep(uefi::LocateProtocol<uefi::HiiFont>(), font_);
  keep(uefi::LocateProtocol<uefi::HiiDatabase>(), database_);
  keep(uefi::LocateProtocol<uefi::HiiString>(), string_);
  if (config_routing_ == nullptr) keep(uefi::LocateProtocol<uefi::HiiConfigRouting>(), config_routing_);
  return first_failure;
}

base::Status HiiStrings::LocateUnicodeCollation() {
  if (auto second = uefi::LocateProtocol<uefi::UnicodeCollation2>()) {
    collation_ = *second;
    return base::kSuccess;
  }
  auto first = uefi::LocateProtocol<uefi::UnicodeCollation>();
  collation_ = first ? *first : nullptr;
  return first.status();
}

base::Result<base::Text> HiiStrings::GetHiiString(uefi::HiiHandle handle, uefi::StringId id, const char16_t* language) {
  if (string_ == nullptr) return base::kNotFound;
  handle = Resolve(handle);
  LanguageCode wanted;
  if (language != nullptr) {
    wanted = TRY(LanguageCode::FromUcs2(base::Ucs2Of(language)));
  } else {
    wanted = TRY(LanguageCode::From(engine_language()));
  }

  uint64_t size = 0;
  base::Status status = GetStringInLanguage(handle, id, wanted.view(), nullptr, size);
  if (status == base::kInvalidParameter) {
    char16_t probe[1];
    size = sizeof probe;
    status = GetStringInLanguage(handle, id, wanted.view(), probe, size);
  }
  const bool sized = size != 0 && (status == base::kBufferTooSmall || status.ok());
  if (!sized) {
    size = 0;
    status = GetString(string_, kDefaultLanguage, handle, id, nullptr, size);
    if (status != base::kBufferTooSmall || size == 0) return base::Text::WithLength(0);
    wanted = TRY(LanguageCode::From(kDefaultLanguage));
  }

  base::Text text = TRY(base::Text::WithLength((size + 1) / sizeof(char16_t)));
  uint64_t capacity = (text.length() + 1) * sizeof(char16_t);
  TRY(base::Check(GetStringInLanguage(handle, id, wanted.view(), text.data(), capacity)));
  text.TrimAtTerminator();
  return text;
}

base::Result<base::Ucs2View> HiiStrings::GetHiiStringGrow(uefi::HiiHandle handle, uefi::StringId id,
                                                          base::Buffer& storage) {
  uint64_t size = storage.size() & ~uint64_t{1};
  base::Status status = GetLocalizedString(handle, id, reinterpret_cast<char16_t*>(storage.data()), size);
  if (status == base::kBufferTooSmall) {
    storage = TRY(base::Buffer::Allocate(size + sizeof(char16_t)));
    size = storage.size() & ~uint64_t{1};
    status = GetLocalizedString(handle, id, reinterpret_cast<char16_t*>(storage.data()), size);
  }
  TRY(base::Check(status));
  // The buffer may end without a terminator when the firmware filled it exactly; never read past it.
  const auto* text = reinterpret_cast<const char16_t*>(storage.data());
  size_t length = 0;
  while (length < storage.size() / sizeof(char16_t) && text[length] != 0) ++length;
  return base::Ucs2View(text, length);
}

base::Status HiiStrings::GetStringPreferring(uefi::HiiHandle handle, uefi::StringId id,
                                             std::initializer_list<std::string_view> preferred, char16_t* buffer,
                                             uint64_t& size) {
  if (string_ == nullptr) return base::kNotFound;
  auto supported = GetSupportedLanguages(handle);
  if (!supported) return base::kNotFound;
  const std::string_view list = supported->view();

  std::string_view wanted[8];
  size_t count = 0;
  for (std::string_view language : preferred) wanted[count++] = language;
  wanted[count++] = list;  // the list itself as the last wish: its first entry is the final fallback
  const auto chosen = GetBestLanguage(list, std::span<const std::string_view>(wanted, count));

  base::Status status = base::kInvalidLanguage;
  if (chosen) status = GetString(string_, *chosen, handle, id, buffer, size);
  if (status == base::kInvalidLanguage) status = GetStringAnyLanguage(list, handle, id, buffer, size);
  return status;
}

base::Status HiiStrings::GetLocalizedString(uefi::HiiHandle handle, uefi::StringId id, char16_t* buffer,
                                            uint64_t& size) {
  handle = Resolve(handle);
  const std::string_view platform = GetPlatformLanguage(LanguageRefresh::kReread);
  return GetStringPreferring(handle, id, {platform, kDefaultLanguage, kDefaultLanguage}, buffer, size);
}

base::Status HiiStrings::GetStringInLanguage(uefi::HiiHandle handle, uefi::StringId id, std::string_view language,
                                             char16_t* buffer, uint64_t& size) {
  handle = Resolve(handle);
  const std::string_view platform = GetPlatformLanguage(LanguageRefresh::kCached);
  return GetStringPreferring(handle, id, {language, platform, kDefaultLanguage, kDefaultLanguage}, buffer, size);
}

base::Status HiiStrings::GetStringAnyLanguage(std::string_view languages, uefi::HiiHandle handle, uefi::StringId id,
                                              char16_t* buffer, uint64_t& size) {
  if (string_ == nullptr) return base::kNotFound;
  handle = Resolve(handle);
  base::Status status = base::kNotFound;
  const uint64_t given = size;
  ForEachLanguage(languages, [&](std::string_view language) {
    size = given;
    status = GetString(string_, language, handle, id, buffer, size);
    return status != base::kInvalidLanguage;
  });
  return status;
}

base::Result<LanguageList> HiiStrings::GetSupportedLanguages(uefi::HiiHandle handle) {
  if (string_ == nullptr) return base::kNotFound;
  handle = Resolve(handle);
  uint64_t size = 0;
  const base::Status asked = uefi::ToStatus(string_->GetLanguages(string_, handle, nullptr, &size));
  if (asked != base::kBufferTooSmall) return asked.IsError() ? asked : base::kNotFound;
  base::Buffer list = TRY(base::Buffer::Allocate(size + 1));
  TRY(base::Check(uefi::ToStatus(string_->GetLanguages(string_, handle, reinterpret_cast<char*>(list.data()), &size))));
  return LanguageList(std::move(list));
}

std::string_view HiiStrings::GetPlatformLanguage(LanguageRefresh refresh) {
  if (refresh == LanguageRefresh::kReread || !platform_language_read_) {
    auto variable = ReadVariableAlloc(u"PlatformLang", uefi::kGlobalVariableGuid);
    platform_language_found_ = variable.ok();
    platform_language_ = variable ? std::move(variable->bytes) : base::Buffer();
    platform_language_read_ = true;
  }
  return platform_language_found_ ? TerminatedView(platform_language_) : kDefaultLanguage;
}

std::string_view HiiStrings::engine_language() {
  if (!engine_language_set_) {
    auto variable = ReadVariableAlloc(u"PlatformLang", uefi::kGlobalVariableGuid);
    SetEngineLanguage(variable ? TerminatedView(variable->bytes) : std::string_view());
  }
  return engine_language_;
}

void HiiStrings::SetEngineLanguage(std::string_view language) {
  const size_t length = language.size() < kEngineLanguageSize ? language.size() : kEngineLanguageSize - 1;
  if (length != 0) std::memcpy(engine_language_, language.data(), length);
  engine_language_[length] = 0;
  engine_language_set_ = true;
}

uefi::StringId HiiStrings::SetStringInLanguage(uefi::HiiHandle handle, uefi::StringId id, const char16_t* language,
                                               const char16_t* text) {
  if (text == nullptr) return id;
  if (string_ == nullptr || language == nullptr) return kNoStringId;
  handle = Resolve(handle);
  auto wanted = LanguageCode::FromUcs2(base::Ucs2Of(language));
  if (!wanted) return kNoStringId;

  auto list = base::Buffer::Allocate(kLanguageListStart);
  if (!list) return kNoStringId;
  uint64_t size = list->size() - 1;
  base::Status status =
      uefi::ToStatus(string_->GetLanguages(string_, handle, reinterpret_cast<char*>(list->data()), &size));
  if (status == base::kBufferTooSmall) {
    list = base::Buffer::Allocate(size + 1);
    if (!list) return kNoStringId;
    status = uefi::ToStatus(string_->GetLanguages(string_, handle, reinterpret_cast<char*>(list->data()), &size));
  }
  if (status.IsError()) return kNoStringId;

  const auto entry = FindLanguageByPrefix(TerminatedView(*list), wanted->view());
  if (!entry) return kNoStringId;
  auto matched = LanguageCode::From(*entry);
  if (!matched) return kNoStringId;
  if (id == 0) {
    uefi::StringId created = 0;
    status = uefi::ToStatus(string_->NewString(string_, handle, &created, matched->c_str(), nullptr, text, nullptr));
    return status.IsError() ? kNoStringId : created;
  }
  status = uefi::ToStatus(string_->SetString(string_, handle, id, matched->c_str(), text, nullptr));
  return status.IsError() ? kNoStringId : id;
}

base::Result<uint8_t> HiiStrings::GlyphPixelWidth(char16_t c) {
  if (font_ == nullptr) return base::kNotFound;
  if (glyph_widths_ == nullptr) {
    glyph_widths_.reset(new (std::nothrow) uint8_t[kGlyphTableSize]());
    if (glyph_widths_ == nullptr) return base::kOutOfResources;
  }
  if (glyph_widths_[c] != 0) return glyph_widths_[c];

  uefi::ImageOutput* image = nullptr;
  uint64_t baseline = 0;
  const base::Status status = uefi::ToStatus(font_->GetGlyph(font_, c, nullptr, &image, &baseline));
  if (status.IsError()) {
    FreeImage(image);
    return status;
  }
  if (image == nullptr || image->Image.Bitmap == nullptr) {
    FreeImage(image);
    if (c == kSpace) return uint8_t{0};
    return GlyphPixelWidth(kSpace);
  }
  const uint8_t width = static_cast<uint8_t>(image->Width);
  FreeImage(image);
  glyph_widths_[c] = width;
  return width;
}

uint64_t HiiStrings::GetStringGlyphWidth(const char16_t* text) {
  if (text == nullptr) return 0;
  uint64_t pixels = 0;
  for (; *text != 0; ++text) {
    auto width = GlyphPixelWidth(*text);
    if (!width) {
      if (width.status() == base::kOutOfResources) return 0;
      break;
    }
    pixels += *width;
  }
  return pixels / kColumnPixels * kWidthUnitsPerColumn;
}

bool HiiStrings::IsWide(char16_t c) {
  // Wide as GetStringGlyphWidth measures it: a glyph short of two full columns still takes one cell.
  auto width = GlyphPixelWidth(c);
  return width && *width / kColumnPixels >= 2;
}

base::Result<RenderedLine> HiiStrings::RenderStringImage(const char16_t* text, uint32_t foreground,
                                                         uint32_t background) {
  if (font_ == nullptr) return base::kNotFound;
  if (text == nullptr) return base::kInvalidParameter;
  uefi::FontDisplayInfo colours{};
  colours.ForegroundColor = PixelOf(foreground);
  colours.BackgroundColor = PixelOf(background);

  // First pass: the firmware makes an image of its own, which tells the line's size.
  uefi::ImageOutput* probe = nullptr;
  uefi::HiiRowInfo* rows = nullptr;
  uint64_t row_count = 0;
  base::Status status = uefi::ToStatus(
      font_->StringToImage(font_, uefi::hii_out::kWrap, text, &colours, &probe, 0, 0, &rows, &row_count, nullptr));
  uint64_t width = probe != nullptr ? probe->Width : 0;
  uint64_t height = probe != nullptr ? probe->Height : 0;
  if (rows != nullptr && row_count != 0) {
    width = rows[0].LineWidth;
    height = rows[0].LineHeight;
  }
  FreeImage(probe);
  uefi::PoolFree(rows);
  if (status.IsError()) return status;
  if (width > 0xFFFF || height > 0xFFFF) return base::kUnsupported;

  RenderedLine line;
  line.width = static_cast<uint32_t>(width);
  line.height = static_cast<uint32_t>(height);
  line.pixels = TRY(base::Buffer::Allocate(width * height * sizeof(uefi::BltPixel)));
  uefi::ImageOutput image{};
  image.Width = static_cast<uint16_t>(width);
  image.Height = static_cast<uint16_t>(height);
  image.Image.Bitmap = reinterpret_cast<uefi::BltPixel*>(line.pixels.data());
  uefi::ImageOutput* target = &image;
  rows = nullptr;
  row_count = 0;
  status = uefi::ToStatus(
      font_->StringToImage(font_, uefi::hii_out::kWrap, text, &colours, &target, 0, 0, &rows, &row_count, nullptr));
  uefi::PoolFree(rows);
  if (status.IsError()) return status;
  return line;
}

}  // namespace engine
