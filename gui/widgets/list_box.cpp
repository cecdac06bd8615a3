#include "gui/widgets/list_box.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "gui/runtime/application.h"
#include "gui/widgets/option_tags.h"
#include "gui/widgets/widget_env.h"

namespace gui {

ListBox::ListBox(View* parent) : Widget(parent) {
  scroll_ = ScrollView::Create(inner_, ScrollView::Axis::kVertical);
  content_ = View::Create(scroll_->viewport());
  content_->SetAutoSizeOn(true);
  content_->SetAutoHeight(true);
  Ref<ListLayout> layout = MakeRef<ListLayout>();
  layout_ = layout.get();
  layout_->SetOrientation(1);
  content_->SetLayout(layout.get());
  scroll_->SetContent(content_);
  fill_color = 0xff000000;
  border_color = 0xffffffff;
  view()->SetBorderOn(true);
  view()->SetFillOn(true);
  view()->SetGlowOn(true);
}

const OptionListData* ListBox::options() const {
  return data_ && data_->format == ValueFormat::kOptionList ? static_cast<const OptionListData*>(data_.get()) : nullptr;
}

bool ListBox::tagged() const {
  const OptionListData* o = options();
  return o && o->options.size() == 3 && IsStatusTag(o->options[2].text);
}

// ---- Geometry ----

void ListBox::OnXChanged() {
  if (view() == nullptr) return;
  scroll_->viewport()->SetX(inner_->x() + 1);
  content_->SetX(0);
}

void ListBox::OnYChanged() {
  if (view() == nullptr) return;
  scroll_->viewport()->SetY(inner_->y() + inset);
}

void ListBox::OnWidthChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetWidth(v->width() - 2 * h_padding);
  if (!content_->auto_size() && !content_->auto_width()) content_->SetWidth(inner_->width() - 4);
  scroll_->viewport()->SetWidth(inner_->width() - 4);
}

void ListBox::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetHeight(v->height() - 2 * v_padding);
  if (!content_->auto_size() && !content_->auto_height()) content_->SetHeight(inner_->height());
  scroll_->viewport()->SetHeight(inner_->height() - 2 * inset);
}

// ---- Attributes and data ----

void ListBox::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kListContentAutoSize) {
      content_->SetAutoHeight(a.Flag());
      content_->SetAutoSizeOn(a.Flag());
    } else if (a.id == attr::kCloseOnOutsideClick) {
      close_on_outside_click = a.Flag();
    } else if (a.id == attr::kListThumbColor) {
      scroll_->thumb_color = a.U32();
      scroll_->RepaintViewport();
    } else if (a.id >= attr::kListOwnColors && a.id < attr::kListItemColors) {
      const uint32_t k = a.id - attr::kListOwnColors;
      const int set = k < 2 ? kNormalSet : (k < 4 ? kFocusedSet : kHoverSet);
      (k % 2 == 0 ? own_text : own_background)[set] = a.U32();
    } else if (a.id >= attr::kListItemColors && a.id < attr::kListItemColors + 8) {
      const uint32_t k = a.id - attr::kListItemColors;
      // 1016, 1018, 1020, 1022 are text colours, the odd ids backgrounds, by normal, focused, hover, both.
      item_colors[(k % 2) * 4 + k / 2] = a.U32();
    }
  }
}

FixedLabel* ListBox::NewItem(int32_t index) {
  FixedLabel* l = FixedLabel::Create(content_, scroll_->viewport()->width());
  WeakPtr<ListBox> self(this);
  l->SetCommand(
      [self](uint32_t i) {
        ListBox* b = self.get();
        if (b == nullptr) return;
        if (b->reorders) {
          b->SetCurrent(static_cast<int32_t>(i));
        } else {
          b->ItemChosen(static_cast<int32_t>(i));
        }
      },
      static_cast<uint32_t>(index));
  return l;
}

void ListBox::SetData(std::unique_ptr<DataRecord> data) {
  Widget::SetData(std::move(data));
  const OptionListData* o = options();
  if (o == nullptr || view() == nullptr) return;
  const auto count = static_cast<int32_t>(o->options.size() - (tagged() ? 1 : 0));
  order_.resize(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint16_t>(i);
  visible_rows_ = std::min(kMaxVisibleRows, count);
  // A second list reuses the rows it has, makes the ones it lacks and drops the rest.
  while (item_count() > count) {
    FixedLabel* gone = items_.back();
    items_.pop_back();
    content_->RemoveChild(gone->view());
  }
  while (item_count() < count) items_.push_back(NewItem(item_count()));
  texts_.assign(static_cast<size_t>(count), {});
  const int order[4] = {kNormalSet, kFocusedSet, kHoverSet, kHoverFocusedSet};
  int32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    FixedLabel* l = items_[i];
    for (int k = 0; k < 4; ++k) {
      const int s = order[k];
      const Color t = item_colors[k] != 0 ? item_colors[k] : own_text[s];
      const Color b = item_colors[4 + k] != 0 ? item_colors[4 + k] : own_background[s];
      l->text_colors[s] = t != 0 ? t : (s == kNormalSet ? 0xffffffff : 0);
      l->background_colors[s] = b;
    }
    if (text_colors[kDisabledSet] != 0) l->text_colors[kDisabledSet] = text_colors[kDisabledSet];
    if (font_size != 0) {
      l->font_size = font_size;
      l->label()->font_size = static_cast<int32_t>(font_size);
      l->label()->view()->Invalidate();
    }
    if (font_id) {
      l->font_id = font_id;
      l->label()->font_id = &*l->font_id;
    }
    const OptionEntryData& e = o->options[static_cast<size_t>(i)];
    l->SetValueType(ValueType::kText);
    View* t = l->label()->view();
    t->SetAutoHeight(true);
    l->view()->SetWidth(scroll_->viewport()->width());
    t->SetWidth(scroll_->viewport()->width() - 10);
    const std::optional<ColorTag> tag = ParseColorTag(e.text);
    if (tag && !tag->text.empty()) {
      l->text_colors[kNormalSet] = tag->text_color;
      l->background_colors[kNormalSet] = tag->background;
      l->SetValue(TextValue(tag->text).ValueOr(base::Buffer()));
    } else if (tag) {
      // A tag of no characters shows none, also on a row that showed an option of an earlier list.
      l->SetValue(TextValue(u"").ValueOr(base::Buffer()));
      l->label()->SetText({});
    } else {
      l->SetValue(TextValue(e.text).ValueOr(base::Buffer()));
    }
    l->OnFocusIn();
    l->OnFocusOut();
    if (i < visible_rows_) sum += t->height();
    t->SetX(10);
  }
  layout_->Arrange(*content_);
  if (current_ >= count) current_ = 0;
  if (chosen_ >= count) chosen_ = 0;
  // A list that has the focus already shows its current row from the start, not from the first key.
  if (focused()) Highlight(current_, true);
  View* v = view();
  if (content_->auto_height() && sum > 0) {
    v->SetHeight(sum + 8);
  } else if (!content_->auto_height()) {
    v->SetHeight(inner_->height() + 8);
  }
}

void ListBox::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  if (value_type() != ValueType::kOption || value_.size() < 2) return;
  int16_t index;
  std::memcpy(&index, value_.data(), 2);
  if (index < 0 || index >= item_count()) return;
  chosen_ = index;
  Highlight(current_, false);
  current_ = index;
  if (focused()) Highlight(current_, true);
}

// ---- Choosing ----

void ListBox::Highlight(int32_t index, bool on) {
  FixedLabel* l = item(index);
  if (l == nullptr) return;
  Ref<FixedLabel> keep(l);
  if (on) {
    l->OnFocusIn();
  } else {
    l->OnFocusOut();
  }
}

void ListBox::SetCurrent(int32_t index) {
  if (item(index) == nullptr) return;
  Highlight(current_, false);
  current_ = index;
  Highlight(current_, true);
}

void ListBox::ItemChosen(int32_t index) {
  if (callback() == nullptr || view() == nullptr || !view()->focusable()) return;
  PopupState& popup = Host().Popup();
  popup.chosen_index = index;
  if (popup.modal_active) {
    popup.confirmed = true;
    if (Env().app) Env().app->QuitModal();
    return;
  }
  auto detail = static_cast<uint32_t>(index);
  Fire(cb::kActivated, &detail);
}

bool ListBox::Above(int32_t index) const {
  FixedLabel* l = item(index);
  return l && l->label()->view()->abs_y() < inner_->abs_y();
}

bool ListBox::Below(int32_t index) const {
  FixedLabel* l = item(index);
  if (l == nullptr) return false;
  const View* t = l->label()->view();
  return t->abs_y() + t->height() > inner_->abs_y() + inner_->height();
}

void ListBox::Reveal(int32_t index, int mode) {
  FixedLabel* l = item(index);
  if (l == nullptr) return;
  ScrollIntoViewAnimated(content_, l->label()->view(), inner_, ScaledY(inset), Axis::kVertical, mode);
}

void ListBox::MoveTo(int32_t index) {
  SetCurrent(index);
  if (Above(current_)) Reveal(current_, 1);
  if (Below(current_)) Reveal(current_, 2);
}

bool ListBox::MoveCurrent(bool toward_start) {
  const OptionListData* o = options();
  const int32_t to = toward_start ? current_ - 1 : current_ + 1;
  if (o == nullptr || tagged() || item(current_) == nullptr || item(to) == nullptr) return false;
  Ref<ListBox> keep(this);
  auto moved = std::make_unique<OptionListData>();
  moved->options = o->options;
  moved->fixed_text = o->fixed_text;
  std::swap(moved->options[static_cast<size_t>(current_)], moved->options[static_cast<size_t>(to)]);
  std::vector<uint16_t> order = order_;
  std::swap(order[static_cast<size_t>(current_)], order[static_cast<size_t>(to)]);
  Highlight(current_, false);
  SetData(std::move(moved));
  order_ = std::move(order);
  chosen_ = to;
  MoveTo(to);
  return true;
}

bool ListBox::ChooseAtOnce(int32_t index) {
  Highlight(current_, false);
  current_ = chosen_ = index;
  // The choice is reported as from a focusable list, and the list keeps the focusability it had: a closed
  // drop-down stays out of the focus order, a list on a page stays in it.
  View* v = view();
  const bool was = v->focusable();
  v->SetFocusable(true);
  Ref<ListBox> keep(this);
  Ref<View> keep_view(v);
  ItemChosen(index);
  v->SetFocusable(was);
  return true;
}

bool ListBox::OnKey(KeyActionCode action) {
  const OptionListData* o = options();
  if (o == nullptr) return action == key::kTab ? Widget::OnKey(action) : false;
  const auto n = static_cast<int32_t>(o->options.size());
  const int32_t last = item_count() - 1;
  switch (action) {
    case key::kUp:
      if (current_ > 0) {
        SetCurrent(current_ - 1);
        if (Above(current_)) Reveal(current_, 1);
      }
      return true;
    case key::kDown:
      if (current_ < last) {
        SetCurrent(current_ + 1);
        if (Below(current_)) Reveal(current_, 2);
      }
      return true;
    case key::kPageUp: {
      if (tagged() || current_ == 0) return true;
      for (int32_t i = current_; i >= 0; --i) {
        if (Above(i)) {
          SetCurrent(std::max(0, i - visible_rows_ + 1));
          if (Above(current_)) Reveal(current_, 1);
          break;
        }
      }
      return true;
    }
    case key::kPageDown: {
      if (tagged() || n == 0) return true;
      for (int32_t i = current_; i <= last; ++i) {
        if (Below(i)) {
          SetCurrent(std::min(last, i + visible_rows_ - 1));
          if (Below(current_)) Reveal(current_, 2);
          break;
        }
      }
      return true;
    }
    case key::kHome:
      if (last >= 0) MoveTo(0);
      return true;
    case key::kEnd:
      if (last >= 0) MoveTo(last);
      return true;
    case key::kEnter:
      if (last >= 0) ItemChosen(current_);
      return true;
    case key::kPlus:
      if (reorders) {
        (void)MoveCurrent(true);
        return true;
      }
      if (last >= 0) return ChooseAtOnce(current_ >= last ? 0 : current_ + 1);
      return true;
    case key::kMinus:
      if (reorders) {
        (void)MoveCurrent(false);
        return true;
      }
      if (last >= 0) return ChooseAtOnce(current_ <= 0 ? last : current_ - 1);
      return true;
    case key::kEscape: {
      Ref<ListBox> keep(this);
      if (callback() && view() && view()->focusable() && !Fire(cb::kClosed, nullptr)) return true;
      if (last >= 0) MoveTo(std::min(chosen_, last));
      // A list that reports nothing passes Escape on, so that the page around it can close.
      return callback() != nullptr;
    }
    case key::kTab:
      return Widget::OnKey(action);
    default:
      return false;
  }
}

void ListBox::OnLeftUpElsewhere(const PointerEvent&) {
  if (close_on_outside_click && callback() && view() && view()->focusable()) Fire(cb::kClosed, nullptr);
}

void ListBox::OnFocusIn() {
  Widget::OnFocusIn();
  Highlight(current_, true);
}

void ListBox::OnFocusOut() {
  Widget::OnFocusOut();
  Highlight(current_, false);
}

}  // namespace gui
