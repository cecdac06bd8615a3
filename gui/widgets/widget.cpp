/*
 * Turns attribute lists, input events and state changes into settings on a view and into messages
 * for the widgets above it. ApplyAttributes records colours, pictures and sizes and pushes some of
 * them to the view at once; pointer and focus events set flags from which ChosenSet picks the
 * colours that UpdateColors shows. Events climb through NotifyAncestors, while Fire calls the
 * page's callback. Either path can end with the widget off the screen, hence the references held
 * across calls and the fresh view checks after them. One focus record, shared by all widgets, lets
 * each container learn which child a focus notice came through.
 */
#include "gui/widgets/widget.h"

#include "gui/runtime/application.h"
#include "gui/runtime/display_manager.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/layout.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/widget_env.h"
#include "protocols/image_resource.h"

namespace gui {
namespace {

// The record is a weak pointer, so it does not keep a removed view alive. It is built on first
// use.
WeakPtr<View>& FocusRecordSlot() {
  static WeakPtr<View> v;
  return v;
}

bool InRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

}  // namespace

View* Widget::FocusRecord() { return FocusRecordSlot().get(); }
void Widget::SetFocusRecord(View* v) { FocusRecordSlot() = v; }

// The search starts at the parent, so an owner of v itself is not returned. A null v gives null.
Element* NearestAncestorElement(const View* v) {
  for (View* p = v ? v->parent() : nullptr; p; p = p->parent()) {
    if (p->owner()) return p->owner();
  }
  return nullptr;
}

Widget::Widget(View* parent) : StyledElement(parent), animation_(this, 0, kScrollMs, EaseCubic) {
  h_padding = v_padding = 0;
  corner_radius = 0;
  fill_color = 0;
  border_color = 0;
  inset = 3;
  // With the package preset, an attribute that gives just an image id is enough to name a picture.
  // The ids start at 0, which shows nothing.
  for (ImageRef& r : image_refs) r.package = protocols::kCursorImagePackage;
  inner_->SetHMargin(0);
  inner_->SetVMargin(0);
  inner_->SetX(0);
  inner_->SetY(0);
  View* v = view();
  v->SetAcceptsPointer(true);
  v->SetEnabled(true);  // the normal state
  v->SetBorderOn(false);
  v->SetFillOn(false);
  v->SetGlowOn(false);
}

Widget::~Widget() = default;

// ---- Values and state ----

void Widget::SetValue(base::Buffer value) { value_ = std::move(value); }

// A disabled widget stays visible but its view is not enabled; a hidden one is neither. The state
// is recorded even when there is no view.
void Widget::SetState(WidgetState s) {
  state_ = s;
  if (View* v = view()) {
    v->SetVisible(s != WidgetState::kHidden);
    v->SetEnabled(s == WidgetState::kNormal);
  }
}

void Widget::SetFocusable(bool on) {
  if (view()) view()->SetFocusable(on);
}

void Widget::RegisterFocus() {
  View* v = view();
  // A disabled widget is still handed to the focus manager, with false as the second argument; a
  // view that is not focusable is not handed over.
  if (v && v->focusable() && Env().focus) Env().focus->AddItem(v, state_ == WidgetState::kNormal);
}

uint16_t Widget::KeyChar() { return Env().app ? Env().app->current_key().unicode_char : 0; }
uint16_t Widget::KeyScanCode() { return Env().app ? Env().app->current_key().scan_code : 0; }

// ---- Attributes ----

void Widget::ApplyAttributes(AttributeList list) {
  // Only these fields are cleared before a new list. Colours, image references, sizes and layout
  // parameters keep their earlier values unless the list names them. Image slot 2 is left alone
  // because no case below fills it; SetImageSlot does.
  text.reset();
  font_id.reset();
  for (int slot : {0, 1, 3, 4}) image_data[slot].reset();
  attributes = list;
  View* v = view();
  if (v == nullptr) return;
  // Package and id come as separate attributes in either order, so each one tries to show the
  // pair. Package first: the id is still 0, nothing happens, and the id then shows the picture. Id
  // first: it is shown from the package held so far, then again once the right package arrives.
  // Each picture goes to the same view, so the last one in the list stays.
  auto show_ref = [&](int index) {
    if (image_refs[index].id != 0) ShowImage(v, image_refs[index]);
  };
  auto show_data = [&](int slot, const WidgetAttribute& a) {
    image_data[slot] = a.Guid();
    ShowFile(v, image_data[slot]);
  };
  for (const WidgetAttribute& a : list) {
    const uint32_t id = a.id;
    switch (id) {
      case attr::kX:
        v->SetX(a.I32());
        break;
      case attr::kY:
        v->SetY(a.I32());
        break;
      case attr::kWidth:
        v->SetWidth(a.I32());
        break;
      case attr::kHeight:
        v->SetHeight(a.I32());
        break;
      case attr::kTextColor:
        // The normal text and background colours also go straight to the view. Those for the other
        // states are just stored.
        text_colors[kNormalSet] = a.U32();
        v->SetForegroundColor(a.U32());
        break;
      case attr::kBackgroundColor:
        background_colors[kNormalSet] = a.U32();
        v->SetBackgroundColor(a.U32());
        break;
      case attr::kText:
        text = std::u16string(TextOf(a.value));
        break;
      case attr::kFontId:
        font_id = a.Guid();
        break;
      case attr::kFontSize:
        font_size = a.U32();
        break;
      case attr::kClassValue:
        class_value = a.U32();
        break;
      case attr::kImageData1:
        show_data(0, a);
        break;
      case attr::kImageData2:
        show_data(1, a);
        break;
      case attr::kImageData4:
        show_data(3, a);
        break;
      case attr::kImageData5:
        show_data(4, a);
        break;
      case attr::kFocusedTextColor:
        text_colors[kFocusedSet] = a.U32();
        break;
      case attr::kDisabledTextColor:
        text_colors[kDisabledSet] = a.U32();
        break;
      case attr::kHoverTextColor:
        text_colors[kHoverSet] = a.U32();
        break;
      case attr::kHoverFocusedTextColor:
        text_colors[kHoverFocusedSet] = a.U32();
        break;
      case attr::kHMargin:
        v->SetHMargin(a.I32());
        // The margin is also the inner view's position, so the content moves in by the same
        // amount.
        inner_->SetHMargin(a.I32());
        inner_->SetX(a.I32());
        break;
      case attr::kVMargin:
        v->SetVMargin(a.I32());
        inner_->SetVMargin(a.I32());
        inner_->SetY(a.I32());
        break;
      case attr::kOpacity:
        v->SetAlpha(a.U8());
        break;
      case attr::kAutoHeight:
        v->SetAutoHeight(a.Flag());
        break;
      case attr::kAutoWidth:
        v->SetAutoWidth(a.Flag());
        break;
      case attr::kAutoSize:
        v->SetAutoSizeOn(a.Flag());
        break;
      case attr::kFocusable:
        v->SetFocusable(a.Flag());
        break;
      case attr::kFocusedBackground:
        background_colors[kFocusedSet] = a.U32();
        break;
      case attr::kHoverBackground:
        background_colors[kHoverSet] = a.U32();
        break;
      case attr::kHoverFocusedBackground:
        background_colors[kHoverFocusedSet] = a.U32();
        break;
      case attr::kDisabledBackground:
        background_colors[kDisabledSet] = a.U32();
        break;
      case attr::kTracksFocus:
        v->SetTracksFocus(a.Flag());
        break;
      case attr::kPackage1:
      case attr::kPackage2:
      case attr::kPackage4:
      case attr::kPackage5: {
        // The index is the distance from the first id, so the package ids must be numbered without
        // gaps; the same holds for the image ids below.
        const int index = static_cast<int>(id - attr::kPackage1);
        image_refs[index].package = a.Guid();
        show_ref(index);
        break;
      }
      case attr::kImageId1:
      case attr::kImageId2:
      case attr::kImageId4:
      case attr::kImageId5: {
        const int index = static_cast<int>(id - attr::kImageId1);
        image_refs[index].id = a.U16();
        show_ref(index);
        break;
      }
      case attr::kFillOn:
        v->SetFillOn(a.Flag());
        break;
      case attr::kBorderOn:
        v->SetBorderOn(a.Flag());
        break;
      case attr::kGlowOn:
        v->SetGlowOn(a.Flag());
        break;
      case attr::kKeysToPrevious:
        v->SetKeysToPrevious(a.Flag());
        break;
      case attr::kPlainTextColor:
        plain_text_color = a.U32();
        break;
      default:
        if (InRange(id, attr::kLayoutFirst, attr::kLayoutLast)) {
          // layout_params has eight entries and the index is not checked again, so kLayoutLast may
          // be at most kLayoutFirst + 7.
          layout_params[id - attr::kLayoutFirst] = a.I32();
        } else if (InRange(id, attr::kPackage6, attr::kPackage6 + 4)) {
          // References 6 to 10 land at indices 5 to 9 and are stored without being shown.
          image_refs[5 + id - attr::kPackage6].package = a.Guid();
        } else if (InRange(id, attr::kImageId6, attr::kImageId6 + 4)) {
          image_refs[5 + id - attr::kImageId6].id = a.U16();
        } else if (InRange(id, attr::kBorderColors, attr::kBorderColors + 4)) {
          // The offset from the first id is used as a StateIndex, so these ids must follow that
          // enum's order, normal to hover with focus.
          border_colors[id - attr::kBorderColors] = a.U32();
        } else if (InRange(id, attr::kFillColors, attr::kFillColors + 4)) {
          fill_colors[id - attr::kFillColors] = a.U32();
        }
        break;
    }
  }
}

bool Widget::ApplyLabelAttribute(View& label, const WidgetAttribute& a) {
  switch (a.id) {
    case attr::kClassValue:
      // The id that ApplyAttributes stores as class_value is read here as an alignment. Values
      // above 3 are cut to 3, Align::kNone, so a 7 means no alignment instead of an invalid enum
      // value.
      label.SetHAlign(static_cast<Align>(std::min<uint8_t>(a.U8(), 3)));
      return true;
    case attr::kVAlign:
      label.SetVAlign(static_cast<Align>(std::min<uint8_t>(a.U8(), 3)));
      return true;
    case attr::kAutoSize:
      label.SetAutoSizeOn(a.Flag());
      return true;
    case attr::kContentX:
      label.SetX(a.I32());
      return true;
    default:
      return false;
  }
}

bool Widget::GiveFontTo(TextElement& label) const {
  // The label gets the address of this widget's own font_id, so that value must stay in place
  // while the label uses it.
  if (font_id) label.font_id = &*font_id;
  // Size 0 means none was given: the label keeps its size, and a font id alone neither repaints it
  // nor makes the result true.
  if (font_size == 0) return false;
  label.font_size = static_cast<int32_t>(font_size);
  label.view()->Invalidate();
  return true;
}

void Widget::ApplyLayoutMargins(Layout& layout) const {
  layout.SetLeftMargin(ScaledX(layout_params[2]));
  layout.SetTopMargin(ScaledY(layout_params[3]));
  layout.SetColumnSpacing(ScaledX(layout_params[4]));
  layout.SetRowSpacing(ScaledY(layout_params[5]));
}

// Slots count from 1, the arrays from 0; a slot outside 1 to 5 is ignored. With id 0 the data is
// the GUID of a file, otherwise that of the package holding the image. The temporary attribute
// serves only to read the GUID. Nothing is shown yet.
void Widget::SetImageSlot(int slot, base::Bytes data, uint16_t id) {
  if (slot < 1 || slot > 5) return;
  if (id == 0) {
    WidgetAttribute a{0, data};
    image_data[slot - 1] = a.Guid();
  } else {
    WidgetAttribute a{0, data};
    image_refs[slot - 1].package = a.Guid();
    image_refs[slot - 1].id = id;
  }
}

bool Widget::ShowImage(View* on, const ImageRef& ref) {
  if (on == nullptr || ref.id == 0 || Env().images == nullptr) return false;
  // The lookup's result is passed on unchecked, so true means that a picture was asked for, not
  // that one was found.
  on->SetImage(Env().images->GetById(ref.package, ref.id));
  return true;
}

bool Widget::ShowFile(View* on, const std::optional<uefi::Guid>& file) {
  if (on == nullptr || !file || Env().images == nullptr) return false;
  // Image id 0 stands for the file itself here, which is why ShowImage treats a reference with id
  // 0 as empty.
  on->SetImage(Env().images->GetById(*file, 0));
  return true;
}

void Widget::ShowPointerImage(uint16_t id) {
  DisplayManager* d = Env().display;
  if (d == nullptr || d->cursor_view() == nullptr || Env().images == nullptr) return;
  d->cursor_view()->SetImage(Env().images->GetById(protocols::kCursorImagePackage, id));
}

// ---- Colours ----

int Widget::ChosenSet() const {
  // The pair of hover and focus has to be tested before either flag alone, or set 4 would never be
  // chosen.
  if (state_ == WidgetState::kDisabled) return kDisabledSet;
  if (hover_ && focused_) return kHoverFocusedSet;
  if (hover_) return kHoverSet;
  if (focused_) return kFocusedSet;
  return kNormalSet;
}

void Widget::UpdateColors() {
  const int s = ChosenSet();
  bool changed = false;
  // A zero entry means "not set" and keeps the colour in use. With the default tables, a focused
  // widget has border 0xfff2b700 and fill 0x33ffffff; when the pointer enters, set 4 holds zeros,
  // so both stay and nothing is repainted.
  if (border_colors[s] != 0 && border_colors[s] != border_color) border_color = border_colors[s], changed = true;
  if (fill_colors[s] != 0 && fill_colors[s] != fill_color) fill_color = fill_colors[s], changed = true;
  if (changed && view()) view()->Invalidate();
}

// ---- Reports ----

bool Widget::Attached() const {
  const View* v = view();
  if (v == nullptr) return false;
  DisplayManager* d = Env().display;
  // Without a display or a screen view there is no tree to compare with, so the widget counts as
  // attached.
  if (d == nullptr || d->screen_view() == nullptr) return true;
  while (v->parent()) v = v->parent();
  return v == d->screen_view();
}

bool Widget::reports_activation() const {
  // A context of 0 or of all ones counts as none. Fire does not make these checks; it needs only a
  // callback.
  return callback_ != nullptr && context_ != 0 && context_ != UINT64_MAX && view() && view()->focusable();
}

bool Widget::Fire(uint32_t code, void* detail) {
  WidgetCallback cb = callback_;
  if (cb == nullptr) return Attached();
  // Attached() reads this widget after the callback, which may have dropped the last other
  // reference. The result is computed before keep is released, so after a false the caller must
  // not touch the widget's members.
  Ref<Widget> keep(this);
  cb(context_, code, detail);
  return Attached();
}

bool Widget::FireActivated() {
  // The result speaks only of attachment: true also comes back when no code was sent.
  if (!reports_activation()) return Attached();
  return Fire(cb::kActivated, nullptr);
}

// ---- Input ----

void Widget::OnPointerEnter(const PointerEvent&) {
  if (hover_) return;
  hover_ = true;
  if (View* v = view()) v->NotifyAncestors(msg::kPointerEnter);
  if (reports_activation()) ShowPointerImage(kPointingImage);
}

void Widget::OnPointerLeave(const PointerEvent&) {
  // Unlike entering, leaving has no check of the flag, so each call sends the notice.
  hover_ = false;
  if (View* v = view()) v->NotifyAncestors(msg::kPointerLeave);
  if (reports_activation()) ShowPointerImage(kArrowImage);
}

bool Widget::HoverAndRecolour(const PointerEvent& e) {
  if (state_ != WidgetState::kNormal || hover_) return false;
  Ref<Widget> keep(this);
  // The qualified name calls the base version directly, so an override of OnPointerEnter can use
  // this helper without calling itself again.
  Widget::OnPointerEnter(e);
  // The notice to the ancestors may have cost the widget its view; then there is nothing left to
  // recolour.
  if (view() == nullptr) return false;
  UpdateColors();
  return true;
}

bool Widget::UnhoverAndRecolour(const PointerEvent& e) {
  if (state_ != WidgetState::kNormal) return false;
  Ref<Widget> keep(this);
  Widget::OnPointerLeave(e);
  if (view() == nullptr) return false;
  UpdateColors();
  return true;
}

bool Widget::OnKey(KeyActionCode action) {
  WidgetMessage m;
  switch (action) {
    case key::kLeft:
      m = msg::kLeft;
      break;
    case key::kRight:
      m = msg::kRight;
      break;
    case key::kUp:
      m = msg::kUp;
      break;
    case key::kDown:
      m = msg::kDown;
      break;
    case key::kPageUp:
      m = msg::kPageUp;
      break;
    case key::kPageDown:
      m = msg::kPageDown;
      break;
    case key::kTab:
      m = msg::kTab;
      break;
    case key::kHome:
      m = msg::kHome;
      break;
    case key::kEnd:
      m = msg::kEnd;
      break;
    default:
      // Keys without a message, such as Enter or Escape, are reported as not taken. A translated
      // key counts as taken whether or not an ancestor reacts to it.
      return false;
  }
  if (View* v = view()) v->NotifyAncestors(m);
  return true;
}

void Widget::OnFocusIn() {
  focused_ = true;
  // The record must be set before the notice goes up, because containers read it in
  // PassFocusNotice. For a button in a list in a panel, the list takes the button as delegate and
  // records itself, then the panel takes the list, so the delegates lead from the outside down to
  // the button.
  FocusRecordSlot() = view();
  if (View* v = view()) v->NotifyAncestors(msg::kFocusIn);
}

void Widget::OnFocusOut() {
  focused_ = false;
  if (View* v = view()) v->NotifyAncestors(msg::kFocusOut);
}

void Widget::OnNotify(WidgetMessage message) {
  // Other messages, among them relayout requests and direction keys, end here unless a derived
  // class handles them.
  if (message == msg::kReveal || message == msg::kFocusIn || message == msg::kFocusOut) {
    if (View* v = view()) v->NotifyAncestors(message);
  }
}

void Widget::PassFocusNotice(FocusHighlight highlight) {
  View* v = view();
  if (v == nullptr) return;
  // Read the record before overwriting it; in the other order the container would become its own
  // delegate.
  v->SetFocusDelegate(FocusRecord());
  SetFocusRecord(v);
  v->NotifyAncestors(msg::kFocusIn);
  // The view is fetched again because the notice may have removed it.
  if (highlight == FocusHighlight::kUpdate && view()) view()->UpdateFocusHighlight();
}

void Widget::PassRelayoutUp() {
  View* v = view();
  View* p = v ? v->parent() : nullptr;
  if (p == nullptr || p->layout() == nullptr) return;
  // Both the reordering and the notice run other widgets' code, so the parent is held until they
  // are done.
  Ref<View> keep(p);
  p->layout()->ApplyOrder(*p);
  if (p->owner()) {
    p->NotifyOwner(msg::kRelayout);
  } else {
    p->NotifyAncestors(msg::kRelayout);
  }
}

void Widget::OnFocusHighlightChanged() {
  if (view()) focus_highlighted_ = view()->focus_highlighted();
}

// ---- Scrolling a child into view ----

void Widget::ScrollIntoViewAnimated(View* content, View* child, View* viewport, int32_t margin, Axis axis, int mode) {
  // Any other mode keeps the target and end points of the previous call and just restarts the
  // animation.
  if (mode == 1 || mode == 2) {
    if (content == nullptr || child == nullptr || viewport == nullptr) return;
    scrolled_ = content;
    // Start and end are made equal on both axes first, so the axis that is not scrolled stays
    // still.
    scroll_start_x_ = scroll_end_x_ = content->x();
    scroll_start_y_ = scroll_end_y_ = content->y();
    const bool vertical = axis == Axis::kVertical;
    const int32_t pos = vertical ? content->y() : content->x();
    const int32_t vp = vertical ? viewport->abs_y() : viewport->abs_x();
    const int32_t ve = vertical ? viewport->height() : viewport->width();
    const int32_t cp = vertical ? child->abs_y() : child->abs_x();
    const int32_t ce = vertical ? child->height() : child->width();
    // The content moves by the distance the child is off. Take content at -50, a viewport at 100
    // with height 300, a child at 420 with height 40, and margin 10. Mode 1 gives -50 + (100 + 10
    // - 420) = -360, which puts the child's start at 110. Mode 2 gives -50 + 390 - 460 = -120,
    // which puts its end at 390.
    const int32_t end = mode == 1 ? pos + (vp + margin - cp) : pos + (vp + ve - margin) - (cp + ce);
    (vertical ? scroll_end_y_ : scroll_end_x_) = end;
  }
  animation_.Start();
}

// The same sums as the animated form, but vertical only and applied at once; modes other than 1
// and 2 do nothing.
void Widget::ScrollIntoViewNow(View* content, View* child, View* viewport, int32_t margin, int mode) {
  if (content == nullptr || child == nullptr || viewport == nullptr) return;
  const int32_t pos = content->y();
  if (mode == 1) content->SetY(pos + (viewport->abs_y() + margin - child->abs_y()));
  if (mode == 2) {
    content->SetY(pos + (viewport->abs_y() + viewport->height() - margin) - (child->abs_y() + child->height()));
  }
}

void Widget::AnimationStep(uint32_t, double eased) {
  View* s = scrolled_.get();
  // The content is held weakly between steps, so a page torn down during the animation simply ends
  // the movement.
  if (s == nullptr) return;
  // SetX tells the owner and the parent's layout, which may drop the view before SetY runs.
  Ref<View> keep(s);
  // Each step is computed from the start, so rounding does not add up. From -50 to -120, an eased
  // value of 0.25 gives -67.5, cut to -67, and 1 gives exactly -120.
  s->SetX(static_cast<int32_t>(scroll_start_x_ + (scroll_end_x_ - scroll_start_x_) * eased));
  s->SetY(static_cast<int32_t>(scroll_start_y_ + (scroll_end_y_ - scroll_start_y_) * eased));
}

}  // namespace gui
