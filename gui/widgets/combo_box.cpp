/*
 * Joins a label, a button and a drop-down list into one control, where the list owns the options
 * and the value and the box shows the chosen text. Clicks, keys and the button lead to Open and
 * Close, which keep open_, the list's visibility and the host's timed refresh in step. A choice in
 * the list closes it and is reported to the owner with its index; the label changes only when
 * SetValue is called. SetValue may replace the colour sets for tagged options, and goes back to
 * the copies that ApplyAttributes saved.
 */
#include "gui/widgets/combo_box.h"

#include <algorithm>
#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/runtime/display_manager.h"
#include "gui/runtime/focus.h"
#include "gui/widgets/option_tags.h"
#include "gui/widgets/widget_env.h"

namespace gui {
namespace {

// The combo box is the context of its own button and list, which live inside it.
uint64_t ContextOf(ComboBox* c) { return reinterpret_cast<uint64_t>(c); }  // NOLINT(performance-no-int-to-ptr)
ComboBox* FromContext(uint64_t c) {
  return reinterpret_cast<ComboBox*>(c);  // NOLINT(performance-no-int-to-ptr)
}

constexpr int32_t kListGap = 2;
constexpr int32_t kAboveGap = 6;

}  // namespace

ComboBox::ComboBox(View* parent) : Widget(parent) {
  View* v = view();
  inner_->SetClipChildren(false);
  border_color = 0xffffffff;
  label_ = TextElement::Create(inner_);
  label_->font_size = static_cast<int32_t>(20.0f * Host().ScaleY());
  label_->v_align = 1;
  label_->multi_line = false;
  label_->word_wrap = false;
  View* l = label_->view();
  l->SetAutoHeight(true);
  l->SetWidth(300);
  l->SetForegroundColor(0xff404040);
  button_ = TextButton::Create(inner_);
  button_->SetCallbackContext(ContextOf(this));
  button_->SetCallback(&ComboBox::OnButton);
  // The list is a child of the outer view, while the label and button sit in inner_. Its position
  // is therefore counted from the edge of the whole box, as Open does with the box's height.
  list_ = ListBox::Create(v);
  list_->SetCallbackContext(ContextOf(this));
  list_->SetCallback(&ComboBox::OnList);
  View* lv = list_->view();
  // The closed state, the same as Close leaves: hidden, at the back, and out of reach of focus and
  // pointer. The height stays 0 until ApplyAttributes works it out from the rows.
  lv->SendToBack();
  lv->SetVisible(false);
  lv->SetFocusable(false);
  lv->SetAcceptsPointer(false);
  lv->SetHeight(0);
  v->SetBorderOn(true);
  v->SetFillOn(true);
  v->SetGlowOn(true);
}

// ---- Callbacks of the parts ----

void ComboBox::OnButton(uint64_t context, uint32_t code, void*) {
  ComboBox* c = FromContext(context);
  if (code != cb::kActivated || c->view() == nullptr) return;
  // Close notifies owners, whose handlers may drop the box; the reference keeps it alive until the
  // method returns.
  Ref<ComboBox> keep(c);
  if (c->open_) {
    c->Close();
  } else {
    // Focus comes before opening, because a box that loses focus closes its list and allows timed
    // refresh again. Done the other way round, another box closing could undo what Open has just
    // set.
    if (Env().focus) Env().focus->SetFocus(c->view());
    c->Open();
  }
}

void ComboBox::OnList(uint64_t context, uint32_t code, void* detail) {
  ComboBox* c = FromContext(context);
  if (c->view() == nullptr) return;
  Ref<ComboBox> keep(c);
  if (code == cb::kActivated) {
    // Closed before the report, so the receiver finds the list already shut and may change the
    // value or the page from its handler.
    c->Close();
    uint32_t index = 0;
    // The detail is an untyped pointer to the index, copied out byte by byte. Without a detail,
    // index 0 is reported.
    if (detail) std::memcpy(&index, detail, sizeof index);
    // The page sets the new value itself; the box reports the index it was given.
    c->Fire(cb::kActivated, &index);
  } else if (code == cb::kClosed && c->open_) {
    // The test of open_ keeps a list that reports its closing during Close from starting a second
    // one.
    c->Close();
  }
}

// ---- Opening and closing ----

void ComboBox::Open() {
  View* v = view();
  if (v == nullptr) return;
  View* lv = list_->view();
  lv->SetX(0);
  lv->SetY(v->height() + ScaledY(kListGap));
  lv->SetVisible(true);
  lv->BringToFront();
  // The highlighted row starts at the chosen option, whatever row was current when the list was
  // last open.
  list_->SetCurrent(list_->chosen_index());
  lv->SetFocusable(true);
  lv->SetAcceptsPointer(true);
  // Drawn over the neighbouring widgets: the nearest owned ancestors come to the front.
  for (View* p = v->parent(); p; p = p->parent()) {
    if (p->owner()) {
      p->BringToFront();
      break;
    }
  }
  if (place_above) {
    // The list must end inside the second owned ancestor (the page), or, on a bare screen, inside the screen.
    const View* bound = nullptr;
    int found = 0;
    for (View* p = v->parent(); p && bound == nullptr; p = p->parent()) {
      if (p->owner() && ++found == 2) bound = p;
    }
    if (bound == nullptr && found < 2 && Env().display) bound = Env().display->screen_view();
    if (bound) {
      // At scale 1, a box at y 560 with height 30 and a list of 120 ends at 560 + 30 + 2 + 120 =
      // 712. If the bound ends at 600, the list moves to y = -120 - 6 = -126, above the box.
      const int32_t bottom = v->abs_y() + v->height() + ScaledY(kListGap) + lv->height();
      if (bottom > bound->abs_y() + bound->height()) lv->SetY(-lv->height() - ScaledY(kAboveGap));
    }
  }
  open_ = true;
  // Held off for as long as the list is open; Close must run to allow it again.
  Host().SetTimedRefreshAllowed(false);
}

void ComboBox::Close() {
  View* v = view();
  if (v == nullptr) return;
  // Cleared first, so that anything called back from the steps below sees the box as closed.
  open_ = false;
  View* lv = list_->view();
  lv->SetVisible(false);
  lv->SendToBack();
  lv->SetFocusable(false);
  lv->SetAcceptsPointer(false);
  Ref<ComboBox> keep(this);
  if (View* p = v->parent(); p && p->layout()) p->layout()->ApplyOrder(*p);
  for (View* p = v->parent(); p; p = p->parent()) {
    if (p->owner()) {
      // The first message may make the owner release this view, and it is still needed for the
      // second. Only the nearest owned ancestor is told.
      Ref<View> hold(p);
      p->NotifyOwner(msg::kRelayout);
      p->NotifyOwner(msg::kListClosed);
      break;
    }
  }
  Host().SetTimedRefreshAllowed(true);
}

// ---- Input ----

void ComboBox::OnLeftUpElsewhere(const PointerEvent& e) {
  if (state() != WidgetState::kNormal || view() == nullptr) return;
  // The button toggles the list through its own callback. Closing here as well would make that
  // callback find the list closed and open it again.
  if (e.hit && (e.hit == button_->view() || button_->view()->IsAncestorOf(e.hit))) return;
  // A release inside the list is left for the list to handle, since closing now would take the row
  // away before it is chosen.
  const bool on_list = e.hit && list_->view()->IsAncestorOf(e.hit);
  if (!on_list && open_) Close();
}

void ComboBox::OnClick(const PointerEvent&) {
  if (state() != WidgetState::kNormal) return;
  UpdateColors();
  if (open_) {
    Close();
  } else {
    Open();
  }
}

void ComboBox::OnPointerEnter(const PointerEvent& e) { HoverAndRecolour(e); }

void ComboBox::OnPointerLeave(const PointerEvent& e) { UnhoverAndRecolour(e); }

bool ComboBox::OnKey(KeyActionCode action) {
  // A key passed to the list can end in the owner's callback, so the box is held until the method
  // returns.
  Ref<ComboBox> keep(this);
  if (open_) {
    // Left and right close without choosing. Other keys go to the list while it is open, and the
    // box's own handling below is not reached.
    if (action == key::kLeft || action == key::kRight) {
      Close();
      return true;
    }
    return list_->OnKey(action);
  }
  if (action == key::kEnter) {
    Open();
    return true;
  }
  // Plus and minus work on the closed box too: the list handles them without being shown.
  if (action == key::kPlus || action == key::kMinus) return list_->OnKey(action);
  return Widget::OnKey(action);
}

void ComboBox::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void ComboBox::OnFocusOut() {
  Widget::OnFocusOut();
  if (open_) Close();
  UpdateColors();
}

void ComboBox::OnWidthChanged() {
  if (view() == nullptr) return;
  // The padding counts on both sides: width 200 with h_padding 5 leaves 190. The label follows
  // only if it does not size itself.
  inner_->SetWidth(view()->width() - 2 * h_padding);
  if (!label_->view()->auto_width()) label_->view()->SetWidth(inner_->width());
}

void ComboBox::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  if (!label_->view()->auto_height()) label_->view()->SetHeight(inner_->height());
}

// ---- Attributes ----

void ComboBox::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* l = label_->view();
  View* b = button_->view();
  for (const WidgetAttribute& a : list) {
    switch (a.id) {
      case attr::kFontId:
        list_->font_id = a.Guid();
        break;
      case attr::kFontSize:
        list_->font_size = a.U32();
        break;
      case attr::kClassValue:
        label_->v_align = a.U8();
        l->Invalidate();
        break;
      case attr::kImageData1:
        button_->image_data[0] = a.Guid();
        break;
      case attr::kDisabledTextColor:
        list_->text_colors[kDisabledSet] = a.U32();
        break;
      case attr::kImageData2:
        button_->SetFocusedImage(a.value, 0);
        break;
      case attr::kImageData4:
        button_->SetHoverImage(a.value, 0);
        break;
      case attr::kContentX:
        l->SetX(a.I32());
        break;
      case attr::kRightInset:
        label_->right_reserve = a.I32();
        break;
      case attr::kFocusable:
        // Only a set flag has an effect here; a clear one leaves the button and list as they were.
        if (a.Flag()) {
          b->SetFocusable(true);
          list_->view()->SetFocusable(true);
        }
        break;
      case attr::kPlaceAbove:
        place_above = a.Flag();
        break;
      case attr::kButtonHeight:
        // The button's size must be settled in this loop, because the label's width and the
        // button's position below are worked out from it.
        b->SetHeight(a.I32());
        break;
      case attr::kButtonWidth:
        b->SetWidth(a.I32());
        break;
      case attr::kComboArrowColor:
        arrow_color_ = a.U32();
        v->Invalidate();
        break;
      default:
        if ((a.id >= attr::kListOwnColors && a.id <= attr::kListItemColors + 7) || a.id == attr::kListThumbColor) {
          const WidgetAttribute one[1] = {a};
          // The list reads its own colour ids; its base walk passes over them.
          list_->ApplyAttributes(AttributeList(one));
        }
        break;
    }
  }
  GiveFontTo(*label_);
  if (background_colors[kNormalSet] != 0) l->SetBackgroundColor(background_colors[kNormalSet]);
  const int32_t H = v->h_margin(), V = v->v_margin();
  // With width 200, margin 4 and a button 20 wide, the label gets 200 - 24 - 20 = 156 and the
  // button goes to x = 200 - 12 - 20 = 168.
  l->SetWidth(v->width() - 6 * H - b->width());
  b->SetX(v->width() - 3 * H - b->width());
  b->SetY((v->height() - b->height()) / 2 - V);
  View* lv = list_->view();
  lv->SetX(0);
  lv->SetY(v->height() + ScaledY(kListGap));
  lv->SetWidth(v->width());
  const OptionListData* o = list_->options();
  // One label height for each option, up to kMaxVisibleRows: 5 options and a label of 24 give 120
  // if the limit allows 5. Without option data the height is 0.
  const int32_t rows = o ? static_cast<int32_t>(std::min<size_t>(o->options.size(), ListBox::kMaxVisibleRows)) : 0;
  lv->SetHeight(l->height() * rows);
  // SetValue overwrites some of these colours for tagged options and restores them from here, so
  // the copies must be taken after the attributes have been read.
  saved_text_ = text_colors;
  for (int i = 0; i < 5; ++i) saved_fill_[i] = fill_colors[i];
  // The list that drops down wears the box's frame, and the box's own fill behind its rows.
  for (int i = 0; i < 5; ++i) {
    if (border_colors[i] != 0) list_->border_colors[i] = border_colors[i];
    if (fill_colors[kNormalSet] != 0) list_->fill_colors[i] = fill_colors[kNormalSet];
  }
  list_->view()->SetGlowOn(v->glow_on());
  list_->UpdateColors();
  // The frame and fill of the attributes show at once, not only from the first change of state.
  if (!status_mode_) UpdateColors();
}

// ---- Values ----

void ComboBox::SetValueType(ValueType t) {
  Widget::SetValueType(t);
  // The list keeps and shows the value, so its type must match the one SetValue uses here to
  // decode it.
  list_->SetValueType(t);
}

void ComboBox::SetValueFormat(ValueFormat f) {
  Widget::SetValueFormat(f);
  list_->SetValueFormat(f);
}

void ComboBox::SetData(std::unique_ptr<DataRecord> data) {
  // Ownership of the record passes to the list; the box reads the options back through
  // list_->options().
  list_->SetData(std::move(data));
  if (view() && list_->view()) list_->view()->SetWidth(view()->width());
}

void ComboBox::SetStatusMode(bool on) {
  View* v = view();
  status_mode_ = on;
  v->SetGlowOn(!on);
  v->SetBorderOn(!on);
  v->Invalidate();
  // Status mode leaves plain text without button, glow or border. Leaving it gives the button the
  // state the box has now.
  button_->SetState(on ? WidgetState::kHidden : state());
}

void ComboBox::SetValue(base::Buffer value) {
  View* v = view();
  if (v == nullptr) return;
  // The list owns the value; the box reads it there.
  list_->SetValue(std::move(value));
  const base::Buffer& val = list_->value();
  // A value of another type, or one shorter than 2 bytes, shows option 0.
  int32_t index = 0;
  if (value_type() == ValueType::kOption && val.size() >= 2) {
    int16_t i;
    // The index is signed 16-bit: bytes 02 00 give 2 on a little-endian machine, and FF FF gives
    // -1, which the range test below turns away. The label then keeps its old text, though the
    // list already holds the new value.
    std::memcpy(&i, val.data(), 2);
    index = i;
  }
  const OptionListData* o = list_->options();
  if (o == nullptr || index < 0 || static_cast<size_t>(index) >= o->options.size()) return;
  const std::u16string& chosen = o->options[static_cast<size_t>(index)].text;
  if (chosen.empty() && !o->fixed_text) return;
  std::u16string previous;
  previous.swap(shown_);
  // A fixed text takes the place of the option's own, and also turns off the colour tag handling
  // below.
  shown_ = o->fixed_text ? *o->fixed_text : chosen;
  // A colour tag sets colours for its option only: the next choice starts from the colours of the attributes.
  if (colour_tagged_) {
    // Hover with focus too: the tag set it, so its own colour comes back, not the hover one.
    for (int k : {kNormalSet, kFocusedSet, kHoverSet, kHoverFocusedSet}) text_colors[k] = saved_text_[k];
    for (int i = 0; i < 5; ++i) fill_colors[i] = saved_fill_[i];
    colour_tagged_ = false;
  }
  std::optional<StatusTag> status;
  // Only an option value with exactly three options can be a status: the third option's text
  // carries the tag, whichever option is chosen.
  if (value_type() == ValueType::kOption && o->options.size() == 3) status = ParseStatusTag(o->options[2].text);
  if (status && !status->off) {
    shown_ = status->text;
    text_colors[kNormalSet] = text_colors[kHoverSet] = text_colors[kFocusedSet] = status->color;
    SetStatusMode(true);
  } else {
    if (status_mode_) {
      // Brings back the attribute colours before the colour tag is looked at, so that a tag on the
      // new option is applied over them and not wiped out.
      for (int k : {kNormalSet, kFocusedSet, kDisabledSet, kHoverSet}) text_colors[k] = saved_text_[k];
      SetStatusMode(false);
    }
    if (const std::optional<ColorTag> tag = ParseColorTag(chosen); tag && !o->fixed_text && !tag->text.empty()) {
      shown_ = tag->text;
      text_colors[kNormalSet] = text_colors[kFocusedSet] = text_colors[kHoverSet] = tag->text_color;
      text_colors[kHoverFocusedSet] = tag->text_color;
      fill_colors[kNormalSet] = fill_colors[kFocusedSet] = fill_colors[kHoverFocusedSet] = tag->background;
      colour_tagged_ = true;
    }
  }
  // The label points at the text: it is given the new one, even an empty one, before the old one is freed.
  label_->SetText(shown_);
  // Runs after the colour sets are final, since it copies from them into the label and the frame.
  UpdateColors();
}

void ComboBox::SetState(WidgetState s) {
  Widget::SetState(s);
  View* v = view();
  if (v == nullptr) return;
  View* lv = list_->view();
  if (s == WidgetState::kHidden) {
    label_->view()->SetVisible(false);
    button_->view()->SetVisible(false);
    lv->SetVisible(false);
    lv->SendToBack();
    lv->SetFocusable(false);
    // Hidden needs no colours, and going on would make the parts visible again.
    return;
  }
  label_->view()->SetVisible(true);
  button_->view()->SetVisible(true);
  lv->BringToFront();
  // Focus on the list depends on open_, so enabling a closed box does not put an unseen list among
  // the focusable views.
  lv->SetFocusable(open_);
  UpdateColors();
  if (status_mode_) {
    // Applied again because the lines above have just made the button visible, which a status does
    // not show.
    SetStatusMode(true);
  } else {
    button_->SetState(s);
    v->SetGlowOn(true);
    v->SetBorderOn(true);
    v->Invalidate();
  }
}

void ComboBox::Paint(Canvas& canvas) {
  StyledElement::Paint(canvas);
  View* v = view();
  View* b = button_->view();
  if (v == nullptr || arrow_color_ == 0 || status_mode_ || !b->visible()) return;
  // A chevron pointing down (up while the list is open) in the middle of the button.
  const float cx = static_cast<float>(inner_->x() + b->x()) + static_cast<float>(b->width()) / 2;
  const float cy = static_cast<float>(inner_->y() + b->y()) + static_cast<float>(b->height()) / 2;
  // Half the chevron's width, at least 4. For a height of 42 it is 6 and the rise is 3, so the
  // points are (cx - 6, cy - 3), (cx, cy + 3) and (cx + 6, cy - 3). An open list makes the rise -3
  // and turns it over.
  const float half = static_cast<float>(std::max(4, v->height() / 7));
  const float rise = open_ ? -half / 2 : half / 2;
  const Point chevron[3] = {{cx - half, cy - rise}, {cx, cy + rise}, {cx + half, cy - rise}};
  gui::Paint p;
  p.color =
      state() == WidgetState::kDisabled && text_colors[kDisabledSet] != 0 ? text_colors[kDisabledSet] : arrow_color_;
  p.style = PaintStyle::kStroke;
  p.stroke_width = 1.6f;
  canvas.DrawPolyline(chevron, 3, p);
}

void ComboBox::UpdateColors() {
  View* v = view();
  if (v == nullptr) return;
  int s = kNormalSet;
  // Disabled comes first, then hover, then focus. A set whose text colour is 0 is passed over, so
  // the choice falls to the next one and in the end to the normal set.
  if (state() == WidgetState::kDisabled && text_colors[kDisabledSet] != 0) {
    s = kDisabledSet;
  } else if (hovered() && text_colors[kHoverSet] != 0) {
    s = kHoverSet;
  } else if (focused() && text_colors[kFocusedSet] != 0) {
    s = kFocusedSet;
  }
  Color text = text_colors[s];
  // Frame and fill can come from different sets: with hover and focus together the frame and, if
  // set, the text use kHoverFocusedSet, while the fill stays with kHoverSet.
  int frame = s;
  if (s == kHoverSet && focused()) {
    frame = kHoverFocusedSet;
    if (text_colors[kHoverFocusedSet] != 0) text = text_colors[kHoverFocusedSet];
  }
  View* l = label_->view();
  if (text != 0 && text != l->foreground_color()) l->SetForegroundColor(text);
  // A colour of 0 keeps the present one, and an unchanged colour does not cause a repaint.
  if (border_colors[frame] != 0 && border_colors[frame] != border_color) {
    border_color = border_colors[frame];
    v->Invalidate();
  }
  if (fill_colors[s] != 0 && fill_colors[s] != fill_color) {
    fill_color = fill_colors[s];
    v->Invalidate();
  }
}

}  // namespace gui
