// The HII Database, String, Font and Config Routing protocols, and the package formats they carry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/device_path.h"
#include "uefi/graphics_output.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

using HiiHandle = void*;
using StringId = uint16_t;

struct HiiPackageListHeader {
  Guid PackageListGuid;
  uint32_t PackageLength;
};
static_assert(sizeof(HiiPackageListHeader) == 20);

// A package starts with a 24-bit length and an 8-bit type.
struct HiiPackageHeader {
  uint32_t LengthAndType;

  uint32_t length() const { return LengthAndType & 0xFFFFFF; }
  uint8_t type() const { return static_cast<uint8_t>(LengthAndType >> 24); }
};
static_assert(sizeof(HiiPackageHeader) == 4);

namespace hii_package {
inline constexpr uint8_t kTypeAll = 0x00;
inline constexpr uint8_t kGuid = 0x01;
inline constexpr uint8_t kForms = 0x02;
inline constexpr uint8_t kStrings = 0x04;
inline constexpr uint8_t kFonts = 0x05;
inline constexpr uint8_t kImages = 0x06;
inline constexpr uint8_t kSimpleFonts = 0x07;
inline constexpr uint8_t kDevicePath = 0x08;
inline constexpr uint8_t kKeyboardLayout = 0x09;
inline constexpr uint8_t kAnimations = 0x0A;
inline constexpr uint8_t kEnd = 0xDF;
}  // namespace hii_package

// The package list that an image carries in its resources, installed on the image handle.
struct HiiPackageListProtocol {
  static constexpr Guid kGuid = MakeGuid("6A1EE763-D47A-43B4-AABE-EF1DE2AB56FC");
};

namespace hii_notify {
inline constexpr uint64_t kNewPack = 0x1;
inline constexpr uint64_t kRemovePack = 0x2;
inline constexpr uint64_t kExportPack = 0x4;
inline constexpr uint64_t kAddPack = 0x8;
}  // namespace hii_notify

using HiiPackageNotify = EfiStatus(EFIAPI*)(uint8_t package_type, const Guid* package_guid,
                                            const HiiPackageHeader* package, HiiHandle handle, uint64_t notify_type);

struct HiiDatabase {
  static constexpr Guid kGuid = MakeGuid("EF9FC172-A1B2-4693-B327-6D32FC416042");

  EfiStatus(EFIAPI* NewPackageList)(const HiiDatabase* self, const HiiPackageListHeader* package_list,
                                    Handle driver_handle, HiiHandle* handle);
  EfiStatus(EFIAPI* RemovePackageList)(const HiiDatabase* self, HiiHandle handle);
  EfiStatus(EFIAPI* UpdatePackageList)(const HiiDatabase* self, HiiHandle handle,
                                       const HiiPackageListHeader* package_list);
  EfiStatus(EFIAPI* ListPackageLists)(const HiiDatabase* self, uint8_t package_type, const Guid* package_guid,
                                      uint64_t* handle_buffer_length, HiiHandle* handles);
  EfiStatus(EFIAPI* ExportPackageLists)(const HiiDatabase* self, HiiHandle handle, uint64_t* buffer_size,
                                        HiiPackageListHeader* buffer);
  EfiStatus(EFIAPI* RegisterPackageNotify)(const HiiDatabase* self, uint8_t package_type, const Guid* package_guid,
                                           HiiPackageNotify notify, uint64_t notify_type, Handle* notify_handle);
  EfiStatus(EFIAPI* UnregisterPackageNotify)(const HiiDatabase* self, Handle notify_handle);
  EfiStatus(EFIAPI* FindKeyboardLayouts)(const HiiDatabase* self, uint16_t* key_guid_buffer_length,
                                         Guid* key_guid_buffer);
  EfiStatus(EFIAPI* GetKeyboardLayout)(const HiiDatabase* self, const Guid* key_guid, uint16_t* keyboard_layout_length,
                                       void* keyboard_layout);
  EfiStatus(EFIAPI* SetKeyboardLayout)(const HiiDatabase* self, const Guid* key_guid);
  EfiStatus(EFIAPI* GetPackageListHandle)(const HiiDatabase* self, HiiHandle package_list_handle,
                                          Handle* driver_handle);
};

struct FontInfo {
  uint32_t FontStyle;
  uint16_t FontSize;
  char16_t FontName[1];
};

struct FontDisplayInfo {
  BltPixel ForegroundColor;
  BltPixel BackgroundColor;
  uint32_t FontInfoMask;
  FontInfo FontInfo;
};

struct HiiString {
  static constexpr Guid kGuid = MakeGuid("0FD96974-23AA-4CDC-B9CB-98D17750322A");

  EfiStatus(EFIAPI* NewString)(const HiiString* self, HiiHandle package_list, StringId* string_id, const char* language,
                               const char16_t* language_name, const char16_t* string, const FontInfo* string_font_info);
  EfiStatus(EFIAPI* GetString)(const HiiString* self, const char* language, HiiHandle package_list, StringId string_id,
                               char16_t* string, uint64_t* string_size, FontInfo** string_font_info);
  EfiStatus(EFIAPI* SetString)(const HiiString* self, HiiHandle package_list, StringId string_id, const char* language,
                               const char16_t* string, const FontInfo* string_font_info);
  EfiStatus(EFIAPI* GetLanguages)(const HiiString* self, HiiHandle package_list, char* languages,
                                  uint64_t* languages_size);
  EfiStatus(EFIAPI* GetSecondaryLanguages)(const HiiString* self, HiiHandle package_list, const char* primary_language,
                                           char* secondary_languages, uint64_t* secondary_languages_size);
};

struct ImageOutput {
  uint16_t Width;
  uint16_t Height;
  union {
    BltPixel* Bitmap;
    GraphicsOutput* Screen;
  } Image;
};

struct HiiRowInfo {
  uint64_t StartIndex;
  uint64_t EndIndex;
  uint64_t LineHeight;
  uint64_t LineWidth;
  uint64_t BaselineOffset;
};

struct GlyphInfo {
  uint16_t Width;
  uint16_t Height;
  int16_t OffsetX;
  int16_t OffsetY;
  int16_t AdvanceX;
};

// StringToImage flags.
namespace hii_out {
inline constexpr uint32_t kClipClean = 0x00000001;
inline constexpr uint32_t kWrap = 0x00000002;
inline constexpr uint32_t kClipClipped = 0x00000004;
inline constexpr uint32_t kIgnoreIfNoGlyph = 0x00000010;
inline constexpr uint32_t kIgnoreLineBreak = 0x00000020;
inline constexpr uint32_t kDirectToScreen = 0x00000040;
inline constexpr uint32_t kTransparent = 0x00000080;
}  // namespace hii_out

struct HiiFont {
  static constexpr Guid kGuid = MakeGuid("E9CA4775-8657-47FC-97E7-7ED65A084324");

  EfiStatus(EFIAPI* StringToImage)(const HiiFont* self, uint32_t flags, const char16_t* string,
                                   const FontDisplayInfo* string_info, ImageOutput** blt, uint64_t blt_x,
                                   uint64_t blt_y, HiiRowInfo** row_info_array, uint64_t* row_info_array_size,
                                   uint64_t* column_info_array);
  EfiStatus(EFIAPI* StringIdToImage)(const HiiFont* self, uint32_t flags, HiiHandle package_list, StringId string_id,
                                     const char* language, const FontDisplayInfo* string_info, ImageOutput** blt,
                                     uint64_t blt_x, uint64_t blt_y, HiiRowInfo** row_info_array,
                                     uint64_t* row_info_array_size, uint64_t* column_info_array);
  EfiStatus(EFIAPI* GetGlyph)(const HiiFont* self, char16_t character, const FontDisplayInfo* string_info,
                              ImageOutput** blt, uint64_t* baseline);
  EfiStatus(EFIAPI* GetFontInfo)(const HiiFont* self, void** font_handle, const FontDisplayInfo* string_info_in,
                                 FontDisplayInfo** string_info_out, const char16_t* string);
};

struct HiiConfigRouting {
  static constexpr Guid kGuid = MakeGuid("587E72D7-CC50-4F79-8209-CA291FC1A10F");

  EfiStatus(EFIAPI* ExtractConfig)(const HiiConfigRouting* self, const char16_t* request, char16_t** progress,
                                   char16_t** results);
  EfiStatus(EFIAPI* ExportConfig)(const HiiConfigRouting* self, char16_t** results);
  EfiStatus(EFIAPI* RouteConfig)(const HiiConfigRouting* self, const char16_t* configuration, char16_t** progress);
  EfiStatus(EFIAPI* BlockToConfig)(const HiiConfigRouting* self, const char16_t* config_request, const uint8_t* block,
                                   uint64_t block_size, char16_t** config, char16_t** progress);
  EfiStatus(EFIAPI* ConfigToBlock)(const HiiConfigRouting* self, const char16_t* config_response, uint8_t* block,
                                   uint64_t* block_size, char16_t** progress);
  EfiStatus(EFIAPI* GetAltConfig)(const HiiConfigRouting* self, const char16_t* config_response, const Guid* guid,
                                  const char16_t* name, const DevicePathNode* device_path, const uint16_t* alt_cfg_id,
                                  char16_t** alt_cfg_response);
};

}  // namespace uefi
