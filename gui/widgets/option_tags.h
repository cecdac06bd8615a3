// Tags that option texts may carry. A colour tag "[:C?NN?TTTTTTTT?BBBBBBBB?text" shows the NN characters from
// position 25 in text colour T on background B; a status tag has '[' and ':' at 0 and 1 and ']' at 12, and as the
// third of exactly three options turns a combo box into a coloured status text. Hexadecimal digits are 0-9 and
// A-F; any other character counts as 0. A text too short for its tag is plain text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/graphics/color.h"

namespace gui {

struct ColorTag {
  std::u16string text;
  Color text_color;
  Color background;
};
std::optional<ColorTag> ParseColorTag(std::u16string_view s);

struct StatusTag {
  bool off;  // 'N' at position 2: the box behaves as a plain choice
  Color color;
  std::u16string text;
};
bool IsStatusTag(std::u16string_view s);
std::optional<StatusTag> ParseStatusTag(std::u16string_view s);

}  // namespace gui
