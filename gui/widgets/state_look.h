// The look of a widget that shows a text over a picture or colour of its state, with an optional icon: the text
// button and the list item share it. The state's picture goes behind the text; without one, the state's
// background colour goes to the widget's view. The text takes the state's text colour and text background, and
// the icon the state's icon picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gui/graphics/color.h"
#include "gui/widgets/view.h"

namespace gui {

class Widget;

struct StateLook {
  enum class Kind : uint8_t { kDisabled, kHover, kHoverFocused, kNormal, kFocused, kHighlighted };
  // The widget's image flags: which states have a picture of their own.
  enum PictureFlag : int { kFocusedPicture = 0, kDisabledPicture = 1, kHoverPicture = 2, kHoverFocusedPicture = 3 };

  View* picture = nullptr;  // shows the state's picture behind the text
  View* text = nullptr;     // the label's view
  View* icon = nullptr;     // null when the widget has no icon layout
  Color normal_text_background = 0;
  Color focused_text_background = 0;
  // The text colour of the look reached by the focus highlight alone.
  Color highlighted_text = 0;
  // The picture view's opacity, set again by every look but the highlighted one; that one sets its own when given.
  uint8_t picture_alpha = 255;
  std::optional<uint8_t> highlighted_alpha;
  // The image reference of the icon while hovered with the focus (the other looks' icons are fixed).
  size_t hover_focused_icon = 8;

  // Disabled (and, when selection counts as disabled, selected); hover; hover with focus; normal; focused; only
  // highlighted.
  static Kind Choose(const Widget& w, bool selected_is_disabled);
  // Sets the image flags from the widget's state pictures and references.
  static void SetPictureFlags(Widget& w);
  void Apply(Widget& w, Kind kind) const;
};

}  // namespace gui
