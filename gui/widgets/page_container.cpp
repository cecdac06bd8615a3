#include "gui/widgets/page_container.h"

#include "gui/runtime/focus.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/widget_env.h"

namespace gui {

const char PageContainer::kClass[] = "PageContainer";
const char SetupPageContainer::kClass[] = "SetupPageContainer";

namespace {

FocusList* Focus() { return Env().focus; }

bool Take(View* v) {
  if (v == nullptr || Focus() == nullptr) return false;
  Focus()->SetFocus(v);
  return true;
}

bool IsPageContainer(const Element* e) { return e && e->IsKindOf(PageContainer::kClass); }

}  // namespace

PageContainer::PageContainer(View* parent) : Widget(parent), enter_(this, 0, kEnterMs, EaseCubic) {
  set_class_info(kClass);
}

PageContainer::~PageContainer() {
  if (timer_ != TimerManager::kNoTimer && Env().timers) Env().timers->StopCallbackTimer(timer_);
}

void PageContainer::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kNavigationMode) {
      // Read only as wide as the value is.
      mode_ = a.U32();
    } else if (a.id == attr::kRefreshTicks && Env().timers) {
      // One refresh timer per container: a new period replaces the old timer.
      if (timer_ != TimerManager::kNoTimer) Env().timers->StopCallbackTimer(timer_);
      timer_ = a.U8() == 0 ? TimerManager::kNoTimer : Env().timers->AddCallbackTimer(this, a.U8());
    } else if (a.id == attr::kClipChildren) {
      v->SetClipChildren(true);
      inner_->SetClipChildren(true);
    }
  }
}

// ---- Focus ----

bool PageContainer::Search(bool forward, bool wrap) {
  View* v = view();
  if (v == nullptr) return false;
  View* d = v->focus_delegate();
  View* found = nullptr;
  if (d) {
    found = forward ? (d->next() ? View::FindNextFocusable(d->next()) : nullptr)
                    : (d->prev() ? View::FindPrevFocusable(d->prev()) : nullptr);
  }
  if (found == nullptr && wrap) {
    // Children sit in the inner view.
    View* first = inner_->first_child();
    View* last = inner_->last_child();
    found =
        forward ? (first ? View::FindNextFocusable(first) : nullptr) : (last ? View::FindPrevFocusable(last) : nullptr);
  }
  return Take(found);
}

bool PageContainer::IsTopLevel() const {
  // The main view has no owner: a container with no owned ancestor sits right under it.
  return NearestAncestorElement(view()) == nullptr;
}

bool PageContainer::ReportKey(KeyActionCode action) {
  if (callback() == nullptr) return false;
  uint32_t handled = 0;
  Fire(action, &handled);
  return (handled & 0xff) != 0;
}

bool PageContainer::OnKey(KeyActionCode action) {
  FocusList* f = Focus();
  Ref<PageContainer> keep(this);
  auto find = [f](FocusList::Move first, FocusList::Move then) -> View* {
    if (f == nullptr) return nullptr;
    View* v = f->Navigate(first);
    return v ? v : f->Navigate(then);
  };
  if (mode_ == kColumnInTabs && (action == key::kLeft || action == key::kRight)) {
    if (View* v = view()) v->NotifyAncestors(action == key::kLeft ? msg::kLeft : msg::kRight);
    return true;
  }
  switch (action) {
    case key::kLeft:
    case key::kUp:
      if (Take(find(FocusList::Move::kNextEnabled, FocusList::Move::kFirst))) return true;
      break;
    case key::kRight:
    case key::kDown:
    case key::kTab:
      if (Take(find(FocusList::Move::kPreviousEnabled, FocusList::Move::kLast))) return true;
      break;
    case key::kHome:
      if (f) f->FocusFirst();
      return true;
    case key::kEnd: {
      if (in_end_) return true;  // an End that came back through this container goes no further
      View* v = f ? f->Navigate(FocusList::Move::kFirstEnabledFromHead) : nullptr;
      if (v == nullptr) break;
      Take(v);
      in_end_ = true;
      for (Ref<View> a(v->parent()); a; a = Ref<View>(a->parent())) {
        if (a->owner() && a->owner() != this && a->owner()->OnKey(key::kEnd)) break;
      }
      in_end_ = false;
      return true;
    }
    default:
      break;
  }
  return ReportKey(action);
}

void PageContainer::OnNotify(WidgetMessage m) {
  View* v = view();
  if (v == nullptr || v->parent() == nullptr) return;
  const bool top = IsTopLevel();
  const uint32_t mode = mode_;
  if (mode == 7) {
    v->NotifyAncestors(m);
    return;
  }
  if (mode >= 3 && mode <= 6 && (m == msg::kUp || m == msg::kDown)) {
    const bool up = m == msg::kUp;
    const bool pass = mode == 5 || (mode == 3 && !up) || (mode == 4 && up);
    if (pass) v->NotifyAncestors(m);
    return;
  }
  // A column of items inside a page of tabs: Up and Down walk it and wrap, Left and Right belong to the page around
  // (its tab strip).
  if (mode == kColumnInTabs && (m == msg::kLeft || m == msg::kRight)) {
    v->NotifyAncestors(m);
    return;
  }
  const bool list_mode = mode <= 1 || (mode >= 3 && mode <= 6) || mode == kColumnInTabs;
  if (list_mode) {
    switch (m) {
      case msg::kLeft:
      case msg::kUp:
      case msg::kRight:
      case msg::kDown: {
        const bool forward = m == msg::kRight || m == msg::kDown;
        if (Search(forward, false)) return;
        if (mode == 0 || (mode >= 3 && mode <= 5) || mode == kColumnInTabs || top) {
          Search(forward, true);
        } else if (mode == 1) {
          v->NotifyAncestors(m);
        }
        return;
      }
      case msg::kTab:
        v->NotifyAncestors(m);
        return;
      case msg::kFocusIn:
        PassFocusNotice(FocusHighlight::kUpdate);
        return;
      case msg::kListClosed:
        v->Invalidate();
        v->NotifyAncestors(m);
        return;
      default:
        return;
    }
  }
  switch (m) {
    case msg::kLeft:
    case msg::kRight:
      if (!Search(m == msg::kRight, false)) v->NotifyAncestors(m);
      return;
    case msg::kTab:
      Search(true, true);
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kKeep);
      return;
    case msg::kListClosed:
      v->Invalidate();
      v->NotifyAncestors(m);
      return;
    default:
      return;
  }
}

// ---- Enter animation ----

void PageContainer::StartEnterAnimation() {
  View* v = view();
  if (v == nullptr) return;
  enter_.Stop();
  if (!rest_recorded_) {
    rest_x_ = v->x();
    rest_y_ = v->y();
    rest_recorded_ = true;
  }
  start_x_ = rest_x_ + v->width();
  start_y_ = rest_y_;
  end_x_ = rest_x_;
  end_y_ = rest_y_;
  if (fade_out) v->SetVisible(true);
  enter_.Start();
  Host().SetTimedRefreshAllowed(false);
}

void PageContainer::AnimationStep(uint32_t id, double p) {
  View* v = view();
  if (v == nullptr) return;
  if (id != 0) {
    Widget::AnimationStep(id, p);
    return;
  }
  if (!enter_.running() && !fade_out && p == 0.0) return;
  if (fade_out) {
    v->SetAlpha(static_cast<uint8_t>((1.0 - p) * 255.0));
  } else {
    v->SetX(static_cast<int32_t>((end_x_ - start_x_) * p + start_x_));
    v->SetY(static_cast<int32_t>((end_y_ - start_y_) * p + start_y_));
  }
}

void PageContainer::AnimationEnded(uint32_t) {
  View* v = view();
  if (v == nullptr) return;
  if (fade_out) {
    v->SetAlpha(255);
    v->SetVisible(false);
    fade_out = false;
  } else if (rest_recorded_) {
    v->SetX(rest_x_);
    v->SetY(rest_y_);
  }
  enter_.Stop();
  Host().SetTimedRefreshAllowed(true);
}

// ---- Slide container ----

SlidePageContainer::SlidePageContainer(View* parent) : PageContainer(parent), slide_(this, 1, kEnterMs, EaseCubic) {}

void SlidePageContainer::Slide(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
  if (view() == nullptr) return;
  from_x_ = from_x, from_y_ = from_y, to_x_ = to_x, to_y_ = to_y;
  sliding_ = true;
  slide_.Start();
}

void SlidePageContainer::AnimationStep(uint32_t id, double p) {
  if (id != 1) {
    PageContainer::AnimationStep(id, p);
    return;
  }
  if (View* v = view()) {
    v->SetX(static_cast<int32_t>(from_x_ + (to_x_ - from_x_) * p));
    v->SetY(static_cast<int32_t>(from_y_ + (to_y_ - from_y_) * p));
  }
}

void SlidePageContainer::AnimationEnded(uint32_t id) {
  if (id != 1) {
    PageContainer::AnimationEnded(id);
    return;
  }
  if (View* v = view()) {
    v->SetX(to_x_);
    v->SetY(to_y_);
  }
  sliding_ = false;
}

void SlidePageContainer::OnNotify(WidgetMessage m) {
  if (view() == nullptr) return;
  switch (m) {
    case msg::kLeft:
    case msg::kUp:
      Search(false, false) || Search(false, true);
      return;
    case msg::kRight:
    case msg::kDown:
    case msg::kTab:
      Search(true, false) || Search(true, true);
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kUpdate);
      return;
    default:
      return;
  }
}

// ---- Setup container ----

SetupPageContainer::SetupPageContainer(View* parent) : PageContainer(parent) { set_class_info(kClass); }

void SetupPageContainer::OnNotify(WidgetMessage m) {
  View* v = view();
  if (v == nullptr || v->parent() == nullptr) return;
  switch (m) {
    case msg::kLeft:
    case msg::kRight:
      // The tab strip is the first child that is a horizontal list.
      for (View* c = inner_->first_child(); c; c = c->next()) {
        if (c->owner() && c->owner()->IsKindOf(HorizontalList::kClass)) {
          Ref<Element> strip(c->owner());
          strip->OnKey(m == msg::kLeft ? key::kLeft : key::kRight);
          return;
        }
      }
      return;
    case msg::kTab:
      v->NotifyAncestors(m);
      return;
    case msg::kFocusIn: {
      PassFocusNotice(FocusHighlight::kUpdate);
      View* d = v->focus_delegate();
      if (d == nullptr || !IsPageContainer(d->owner()) || d->focus_delegate() == nullptr) return;
      while (d->focus_delegate()) d = d->focus_delegate();
      StyledElement* s = d->owner() ? d->owner()->AsStyled() : nullptr;
      if (Widget* w = s ? s->AsWidget() : nullptr) {
        uint64_t context = w->callback_context();
        Fire(cb::kFocusEntered, &context);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace gui
