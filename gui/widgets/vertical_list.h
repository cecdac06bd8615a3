// The scrolling column of items of the setup pages: a vertical scroll view whose content stacks its children,
// and the keys that move the focus through the items and keep the focused one in sight.
#pragma once

#include "gui/widgets/scroll_view.h"
#include "gui/widgets/widget.h"

namespace gui {

class VerticalList : public Widget {
 public:
  static const char kClass[];
  explicit VerticalList(View* parent);

  bool OnKey(KeyActionCode action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnNotify(WidgetMessage message) override;
  void ApplyAttributes(AttributeList list) override;
  View* GetContentView() override { return content_; }

  ScrollView* scroll_view() const { return scroll_; }
  View* content() const { return view() ? content_ : nullptr; }
  ListLayout* layout() const { return layout_; }

 private:
  void Reveal(View* item, int mode, int32_t margin);
  void FocusFirstInside();
  int32_t VerticalMargin() const;

  ScrollView* scroll_ = nullptr;  // owned through its viewport
  View* content_ = nullptr;
  ListLayout* layout_ = nullptr;  // held by the content view
};

}  // namespace gui
