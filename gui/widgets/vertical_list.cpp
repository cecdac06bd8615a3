#include "gui/widgets/vertical_list.h"

#include <algorithm>

#include "gui/runtime/focus.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/widget_env.h"

namespace gui {

const char VerticalList::kClass[] = "VerticalList";

VerticalList::VerticalList(View* parent) : Widget(parent) {
  set_class_info(kClass);
  scroll_ = ScrollView::Create(inner_, ScrollView::Axis::kVertical);
  content_ = View::Create(scroll_->viewport());
  scroll_->SetContent(content_);
  content_->SetAutoSizeOn(false);
  content_->SetAutoHeight(true);
  Ref<ListLayout> layout = MakeRef<ListLayout>();
  layout_ = layout.get();
  content_->SetLayout(layout.get());
}

void VerticalList::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  layout_->SetStartOffset(ScaledX(layout_params[6]));
  layout_->SetSpacing(ScaledX(layout_params[7]));
  layout_->Arrange(*content_);
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kListThumbColor) {
      scroll_->thumb_color = a.U32();
      scroll_->RepaintViewport();
    }
    if (a.id == attr::kListTrackColor) {
      scroll_->track_color = a.U32();
      scroll_->RepaintViewport();
    }
  }
}

void VerticalList::OnWidthChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetWidth(v->width() - 2 * h_padding);
  content_->SetWidth(inner_->width());
  scroll_->viewport()->SetWidth(inner_->width());
}

void VerticalList::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetHeight(v->height() - 2 * v_padding);
  if (!content_->auto_height()) content_->SetHeight(inner_->height());
  scroll_->viewport()->SetHeight(inner_->height());
}

int32_t VerticalList::VerticalMargin() const { return ScaledY(layout_params[7]); }

void VerticalList::Reveal(View* item, int mode, int32_t margin) {
  ScrollIntoViewAnimated(content_, item, inner_, margin, Axis::kVertical, mode);
}

void VerticalList::FocusFirstInside() {
  View* w = view();
  for (View* c = content_->first_child(); c; c = c->next()) {
    View* candidate = View::FindNextFocusable(c);
    if (candidate && candidate->abs_y() > w->abs_y() && candidate->abs_y() < w->abs_y() + w->height()) {
      if (Env().focus) Env().focus->SetFocus(candidate);
      return;
    }
  }
}

bool VerticalList::OnKey(KeyActionCode action) {
  View* w = view();
  if (w == nullptr) return false;
  Ref<VerticalList> keep(this);
  FocusList* focus = Env().focus;
  auto set_focus = [focus](View* v) {
    if (focus && v) focus->SetFocus(v);
  };
  switch (action) {
    case key::kUp: {
      View* d = w->focus_delegate();
      if (d == nullptr) return true;
      View* c = d->prev() ? View::FindPrevFocusable(d->prev()) : nullptr;
      if (c == nullptr) return OnKey(key::kHome);
      if (content_->IsAncestorOf(c) && c->abs_y() < inner_->abs_y()) Reveal(c, 1, VerticalMargin());
      set_focus(c);
      return false;
    }
    case key::kDown: {
      View* d = w->focus_delegate();
      if (d == nullptr) return true;
      View* c = d->next() ? View::FindNextFocusable(d->next()) : nullptr;
      if (c == nullptr) return OnKey(key::kEnd);
      if (content_->IsAncestorOf(c) && c->abs_y() + c->height() > inner_->abs_y() + inner_->height()) {
        Reveal(c, 2, VerticalMargin());
      }
      set_focus(c);
      return true;
    }
    case key::kPageUp: {
      if (content_->height() < w->height()) return true;
      int32_t page = w->height();
      for (View* c = content_->first_child(); c; c = c->next()) {
        if (c->abs_y() >= w->abs_y()) break;
        if (c->abs_y() + c->height() > w->abs_y()) {
          page = w->height() - (c->abs_y() + c->height() - w->abs_y());
          break;
        }
      }
      if (-content_->y() == 0) return true;
      const int32_t scroll = std::min(-content_->y(), page);
      content_->SetY(content_->y() + scroll);
      if (scroll != 0) FocusFirstInside();
      return true;
    }
    case key::kPageDown: {
      if (content_->height() < w->height()) return true;
      int32_t page = w->height();
      const int32_t bottom = w->abs_y() + w->height();
      for (View* c = content_->first_child(); c; c = c->next()) {
        if (c->abs_y() > bottom) break;
        if (c->abs_y() + c->height() > bottom) {
          page = c->abs_y() - w->abs_y();
          break;
        }
      }
      const int32_t rest = content_->height() - page + content_->y();
      if (rest <= 0) return true;
      const int32_t scroll = rest > page ? page : rest + page - w->height();
      content_->SetY(content_->y() - scroll);
      if (scroll != 0) FocusFirstInside();
      return true;
    }
    case key::kHome: {
      View* first = content_->first_child();
      while (first && !first->visible()) first = first->next();
      if (first == nullptr) return true;
      if (content_->height() > inner_->height()) Reveal(first, 1, ScaledX(layout_params[7]));
      set_focus(View::FindNextFocusable(first));
      return true;
    }
    case key::kEnd:
    case key::kRevealLast: {
      View* last = content_->last_child();
      while (last && !last->visible()) last = last->prev();
      if (last == nullptr) return true;
      if (content_->height() > inner_->height()) Reveal(last, 2, ScaledX(layout_params[7]));
      View* c = View::FindPrevFocusable(last);
      if (action == key::kEnd) {
        set_focus(c);
      } else if (c) {
        Ref<View> hold(c);
        c->OnFocusIn();
        c->OnFocusOut();
      }
      return true;
    }
    default:
      return false;
  }
}

void VerticalList::OnNotify(WidgetMessage m) {
  View* w = view();
  if (w == nullptr) return;
  switch (m) {
    case msg::kRelayout:
      PassRelayoutUp();
      if (view()) view()->Invalidate();
      return;
    case msg::kUp:
      OnKey(key::kUp);
      return;
    case msg::kDown:
      OnKey(key::kDown);
      return;
    case msg::kPageUp:
      OnKey(key::kPageUp);
      return;
    case msg::kPageDown:
      OnKey(key::kPageDown);
      return;
    case msg::kHome:
      OnKey(key::kHome);
      return;
    case msg::kEnd:
      OnKey(key::kEnd);
      return;
    case msg::kReveal: {
      View* f = FocusRecord();
      if (f == nullptr || !content_->IsAncestorOf(f)) return;
      if (f->abs_y() + f->height() > inner_->abs_y() + inner_->height()) {
        ScrollIntoViewNow(content_, f, inner_, VerticalMargin(), 2);
      } else if (f->abs_y() < inner_->abs_y()) {
        ScrollIntoViewNow(content_, f, inner_, VerticalMargin(), 1);
      }
      return;
    }
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kUpdate);
      return;
    case msg::kFocusOut:
      return;
    default:
      w->NotifyAncestors(m);
  }
}

}  // namespace gui
