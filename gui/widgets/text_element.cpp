/*
 * Measures text, sizes views to it and draws it. SetText keeps a pointer to the caller's
 * characters, resizes the view as its automatic-size flags ask and invalidates it; Paint later
 * reads the same characters, so they must outlive the call. Measuring and drawing share the font,
 * the text rectangle and the layout settings, which keeps them in step. The tooltip wraps such an
 * element in a panel and holds its own copy of the text.
 */
#include "gui/widgets/text_element.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/runtime/font_table.h"
#include "gui/widgets/view.h"

namespace gui {
namespace {
// Centring counts in whole pixels.
int32_t HalfOf(int32_t width) { return width / 2; }
}  // namespace

// One set of fonts serves all text elements. Font reads it afresh on each use, so a changed table
// affects the next measuring or drawing.
GuiFonts& CurrentFonts() {
  static GuiFonts fonts;
  return fonts;
}

TextElement* TextElement::Create(View* parent) {
  Ref<TextElement> element = Ref<TextElement>::Adopt(new TextElement());
  View* view = View::Create(parent);
  view->SetOwner(element.get());
  view->SetDrawsItself(true);
  if (parent) parent->ChildAdded();
  return element.get();  // the view holds the element now
}

// Without a font table the face stays null. A size of zero or less becomes 12, where a plain cast
// would turn a negative one into a huge number.
TextFont TextElement::Font() const {
  GuiFonts& fonts = CurrentFonts();
  TextFont f;
  f.host = fonts.host;
  f.face = fonts.table ? fonts.table->Find(font_id) : nullptr;
  f.size = font_size > 0 ? static_cast<uint32_t>(font_size) : 12;
  return f;
}

LayoutMode TextElement::Mode() const {
  if (multi_line) return word_wrap ? LayoutMode::kMultiWords : LayoutMode::kMultiChars;
  return word_wrap ? LayoutMode::kSingleWords : LayoutMode::kSingleChars;
}

// The reserve is taken from the right only, and x_offset shifts the rectangle without narrowing
// it. A width of 200 with h_inset 5, right_reserve 10 and no offset gives 5 to 185.
Rect TextElement::TextRect(int32_t width, int32_t height) const {
  const float left = static_cast<float>(x_offset + h_inset);
  return {left, static_cast<float>(v_inset), left + static_cast<float>(width - 2 * h_inset - right_reserve),
          static_cast<float>(height - v_inset)};
}

void TextElement::SetText(std::u16string_view text) {
  const bool was_empty = text_.empty();
  text_ = text;
  // Empty over empty changes nothing, but emptying a shown text goes on, so that the view is
  // resized and repainted.
  if (text.empty() && was_empty) return;
  View* v = view();
  if (v == nullptr) return;
  const TextFont font = Font();
  auto text_height = [&](LayoutMode mode, const Rect& rect) {
    TextLayout layout;
    layout.mode = mode;
    layout.placement = Placement::kBottom;
    layout.line_height_factor = line_height_factor;
    layout.line_spacing = line_spacing;
    layout.bounds = rect;
    layout.SetText(text_, font, v->foreground_color());
    // Four spare pixels come on top of both insets, and the fraction is dropped: a measured 24.6
    // with v_inset 2 gives 32.
    return static_cast<int32_t>(layout.MeasureHeight() + 2.0f * static_cast<float>(v_inset) + 4.0f);
  };
  auto text_width = [&]() {
    // Colour sequences are not drawn as characters, so they are stripped before the width is
    // measured.
    const StyledText styled = StripColorSequences(text_, 0);
    return static_cast<int32_t>(2 * h_inset + MeasureTextWidth(styled.text, font) - right_reserve);
  };
  // Room on both sides: the default glow_inset of 4 adds 8 to a measured width or height.
  const int32_t glow = v->glow_on() ? 2 * glow_inset : 0;
  // Only one of the three flags acts, auto size first. It lays the text out in the parent's size,
  // because the view's own size is what is being worked out.
  if (v->auto_size()) {
    View* p = v->parent();
    const int32_t pw = p ? p->width() : v->width(), ph = p ? p->height() : v->height();
    const int32_t height = text_height(Mode(), TextRect(pw, ph)) + glow;
    const int32_t width = text_width() + glow;
    v->SetHeight(height);
    v->SetWidth(width);
  } else if (v->auto_height()) {
    v->SetHeight(text_height(Mode(), TextRect(v->width(), v->height())) + glow);
  } else if (v->auto_width()) {
    v->SetWidth(text_width() + glow);
  }
  v->Invalidate();
}

// Returns 0 for an empty text, insets included. The 65536 stands for a height without limit, the
// single-line modes count one line, and adding 0.5 rounds to the nearest pixel.
int32_t TextElement::MeasureHeight(int32_t width) const {
  View* v = view();
  if (v == nullptr || text_.empty()) return 0;
  TextLayout layout;
  layout.mode = Mode();
  layout.placement = Placement::kBottom;
  layout.line_height_factor = line_height_factor;
  layout.line_spacing = line_spacing;
  layout.bounds = TextRect(width, 1 << 16);
  layout.SetText(text_, Font(), v->foreground_color());
  const float lines = layout.mode == LayoutMode::kMultiWords || layout.mode == LayoutMode::kMultiChars
                          ? std::max(layout.MeasureHeight(), layout.LineHeight())
                          : layout.LineHeight();
  return static_cast<int32_t>(lines + 2.0f * static_cast<float>(v_inset) + 0.5f);
}

void TextElement::PaintText(Canvas& canvas, const gui::Paint& paint, Rect rect, LayoutMode mode, Color color) {
  View* v = view();
  const TextFont font = Font();
  TextLayout layout;
  layout.mode = mode;
  layout.line_height_factor = line_height_factor;
  layout.line_spacing = line_spacing;
  layout.caret_on = caret_on;
  layout.caret_index = caret_index;
  layout.SetText(text_, font, color);
  layout.bounds = rect;
  if (v_align == 0) {
    layout.placement = Placement::kTop;
  } else {
    layout.placement = Placement::kBottom;
    const float text_height = mode == LayoutMode::kMultiWords || mode == LayoutMode::kMultiChars
                                  ? std::max(layout.MeasureHeight(), layout.LineHeight())
                                  : layout.LineHeight();
    if (v_align == 1) {
      // A rectangle 40 high and a text 24 high move the top down by 8; a text taller than the
      // rectangle moves it up instead.
      rect.top += (rect.height() - text_height) / 2;
    } else if (v_align == 2) {
      rect.top = rect.bottom - text_height;
      layout.placement = Placement::kTop;
    }
  }
  // Alignment measures the text as one line against the full view width, not the inset rectangle:
  // a view 201 wide and a text 60 wide start at 100 - 30 = 70.
  if (h_align == 1 || h_align == 2) {
    const float single = static_cast<float>(MeasureTextWidth(layout.styled().text, font));
    rect.left =
        h_align == 1 ? static_cast<float>(HalfOf(v->width())) - single * 0.5f : static_cast<float>(v->width()) - single;
  }
  // The earlier bounds served for measuring; the aligned rectangle has to replace them before
  // drawing.
  layout.bounds = rect;
  layout.Draw(canvas, paint);
}

void TextElement::Paint(Canvas& canvas) {
  View* v = view();
  // An empty text is still painted when the caret is on, since the layout draws the caret.
  if (v == nullptr || (text_.empty() && !caret_on)) return;
  const LayoutMode mode = Mode();
  // The glow goes first so that the text lies over it. A glow_inset of 4 gives a blur radius of 2
  // and a rectangle shifted by 2.
  if (v->glow_on()) {
    gui::Paint glow;
    glow.color = glow_color;
    glow.blur = BlurStyle::kNormal;
    glow.blur_radius = static_cast<float>(std::max(0, glow_inset - 2));
    const float shift = static_cast<float>(glow_inset - 2);
    PaintText(canvas, glow, TextRect(v->width(), v->height()).Offset(shift, shift),
              multi_line ? LayoutMode::kMultiWords : LayoutMode::kSingleWords, glow_color);
  }
  gui::Paint paint;
  paint.color = v->foreground_color();
  if (blur_on && blur_radius > 0) {
    paint.blur = BlurStyle::kNormal;
    paint.blur_radius = static_cast<float>(blur_radius);
  }
  PaintText(canvas, paint, TextRect(v->width(), v->height()), mode, v->foreground_color());
}

Tooltip* Tooltip::Create(View* parent, float vertical_factor) {
  Ref<Tooltip> tooltip = Ref<Tooltip>::Adopt(new Tooltip());
  View* panel = View::Create(parent);
  panel->SetWidth(100);
  panel->SetHeight(100);
  panel->SetBackgroundColor(0xffffffff);
  // Nothing here shows the panel again: SetText only resizes and repaints it, so the caller makes
  // it visible.
  panel->SetVisible(false);
  panel->SetOwner(tooltip.get());
  TextElement* text = TextElement::Create(panel);
  text->view()->SetWidth(300);
  text->font_size = static_cast<int32_t>(12 * vertical_factor);
  text->view()->SetForegroundColor(0xff000000);
  text->view()->SetAutoHeight(true);
  text->v_align = 1;
  tooltip->text_ = text;
  return tooltip.get();
}

void Tooltip::SetText(std::u16string_view text) {
  copy_.assign(text);
  text_->SetText(copy_);
  View* panel = view();
  View* t = text_->view();
  // OnWidthChanged takes the 6 off again, so a text 300 wide gives a panel of 306 and stays at 300
  // itself.
  panel->SetWidth(t->width() + 6);
  panel->SetHeight(t->height() + 6);
  panel->Invalidate();
}

void Tooltip::OnXChanged() {
  // Three pixels are half of the 6 by which the panel exceeds the text, which leaves an equal
  // border on both sides.
  if (text_ && text_->view()) text_->view()->SetX(3);
}
void Tooltip::OnYChanged() {
  if (text_ && text_->view()) text_->view()->SetY(3);
}
void Tooltip::OnWidthChanged() {
  if (text_ && text_->view() && view()) text_->view()->SetWidth(view()->width() - 6);
}

}  // namespace gui
