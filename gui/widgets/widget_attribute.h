// The attribute list that describes a widget: records of an id and its value bytes, built by the page from its
// style tables. The list stays its builder's; a widget copies every text, GUID and byte value it keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "uefi/guid.h"

namespace gui {

struct WidgetAttribute {
  uint32_t id = 0;
  base::Bytes value;

  // Numbers are read from the first bytes of the value; a value too short for the width reads as 0.
  uint32_t U32() const;
  int32_t I32() const { return static_cast<int32_t>(U32()); }
  uint16_t U16() const;
  uint8_t U8() const { return value.empty() ? 0 : value[0]; }
  bool Flag() const { return U8() != 0; }
  // At most 16 bytes; the rest of a shorter value is zero.
  uefi::Guid Guid() const;
};

using AttributeList = std::span<const WidgetAttribute>;

// Ids understood by the widget base; the classes read their own ids after these.
namespace attr {
inline constexpr uint32_t kX = 301;
inline constexpr uint32_t kY = 302;
inline constexpr uint32_t kWidth = 303;
inline constexpr uint32_t kHeight = 304;
inline constexpr uint32_t kTextColor = 305;
inline constexpr uint32_t kBackgroundColor = 306;
inline constexpr uint32_t kText = 308;
inline constexpr uint32_t kFontId = 309;
inline constexpr uint32_t kFontSize = 310;
inline constexpr uint32_t kClassValue = 312;
inline constexpr uint32_t kImageData1 = 313;
inline constexpr uint32_t kFocusedTextColor = 314;
inline constexpr uint32_t kDisabledTextColor = 315;
inline constexpr uint32_t kHoverTextColor = 316;
inline constexpr uint32_t kHoverFocusedTextColor = 317;
inline constexpr uint32_t kHMargin = 322;
inline constexpr uint32_t kVMargin = 323;
inline constexpr uint32_t kImageData2 = 324;
inline constexpr uint32_t kImageData4 = 326;
inline constexpr uint32_t kImageData5 = 327;
inline constexpr uint32_t kVAlign = 328;
inline constexpr uint32_t kOpacity = 329;
inline constexpr uint32_t kAutoHeight = 330;
inline constexpr uint32_t kAutoWidth = 331;
inline constexpr uint32_t kAutoSize = 332;
inline constexpr uint32_t kContentX = 333;
inline constexpr uint32_t kRightInset = 334;
inline constexpr uint32_t kFocusable = 335;
inline constexpr uint32_t kFocusedBackground = 336;
inline constexpr uint32_t kHoverBackground = 337;
inline constexpr uint32_t kHoverFocusedBackground = 338;
inline constexpr uint32_t kDisabledBackground = 339;
inline constexpr uint32_t kLayoutFirst = 340;  // 340-347: the eight layout parameters
inline constexpr uint32_t kLayoutLast = 347;
inline constexpr uint32_t kTracksFocus = 366;
inline constexpr uint32_t kPackage1 = 367;
inline constexpr uint32_t kPackage2 = 368;
inline constexpr uint32_t kPackage4 = 370;
inline constexpr uint32_t kPackage5 = 371;
inline constexpr uint32_t kImageId1 = 372;
inline constexpr uint32_t kImageId2 = 373;
inline constexpr uint32_t kImageId4 = 375;
inline constexpr uint32_t kImageId5 = 376;
inline constexpr uint32_t kPackage6 = 377;  // 377-381: packages of references 6-10
inline constexpr uint32_t kImageId6 = 382;  // 382-386: ids of references 6-10
inline constexpr uint32_t kFillOn = 393;
inline constexpr uint32_t kBorderOn = 394;
inline constexpr uint32_t kGlowOn = 395;
inline constexpr uint32_t kKeysToPrevious = 409;
inline constexpr uint32_t kBorderColors = 1000;  // 1000-1004 by state
inline constexpr uint32_t kFillColors = 1005;    // 1005-1009 by state
inline constexpr uint32_t kPlainTextColor = 1024;
}  // namespace attr

// Builds attribute lists for pages and tests; the values live in the builder.
class AttributeBuilder {
 public:
  AttributeBuilder& U32(uint32_t id, uint32_t v);
  AttributeBuilder& U16(uint32_t id, uint16_t v);
  AttributeBuilder& U8(uint32_t id, uint8_t v);
  AttributeBuilder& Guid(uint32_t id, const uefi::Guid& g);
  AttributeBuilder& Text(uint32_t id, std::u16string_view text);
  AttributeBuilder& Bytes(uint32_t id, base::Bytes bytes);
  AttributeList list();

 private:
  std::vector<std::vector<uint8_t>> values_;
  std::vector<uint32_t> ids_;
  std::vector<WidgetAttribute> records_;
};

}  // namespace gui
