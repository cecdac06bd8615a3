// Widgets that show pictures: a picture that follows the widget's state, the same with a short text on it, a
// picture that can be pressed with a second set of pictures for an alternate look, and a picture button that
// changes to a new picture with a 400 ms transition (a slide in from the right, or a growth from the left).
// Pictures are the widget's image references (package and id) and state image files.
#pragma once

#include <cstdint>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kLabelTextX = 403;
inline constexpr uint32_t kLabelTextY = 404;
}  // namespace attr

class ImageWidget : public Widget {
 public:
  static ImageWidget* Create(View* parent) { return Make<ImageWidget>(parent); }
  explicit ImageWidget(View* parent);

  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return first_; }
  void UpdateColors() override;

  View* first() const { return view() ? first_ : nullptr; }
  View* second() const { return view() ? second_ : nullptr; }

 protected:
  View* first_ = nullptr;
  View* second_ = nullptr;
};

class LabeledImage : public ImageWidget {
 public:
  static LabeledImage* Create(View* parent) { return Make<LabeledImage>(parent); }
  explicit LabeledImage(View* parent);
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  TextElement* label() const { return label_; }

 private:
  TextElement* label_ = nullptr;
  std::u16string text_;
  int32_t text_x_ = -1, text_y_ = -1;
};

class ImageButton : public ImageWidget {
 public:
  static ImageButton* Create(View* parent) { return Make<ImageButton>(parent); }
  explicit ImageButton(View* parent) : ImageWidget(parent) {}
  void OnClick(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void Activate() override;
  void UpdateColors() override;
  bool alternate = false;
  // The ids shown on the two views by the last look (0: off), for the looks' tests.
  uint16_t shown_first = 0, shown_second = 0;
};

class FadeImageButton : public Widget {
 public:
  enum class Mode : uint32_t { kSlide = 0, kGrow = 1 };
  static constexpr uint32_t kTransitionMs = 400;
  static FadeImageButton* Create(View* parent) { return Make<FadeImageButton>(parent); }
  explicit FadeImageButton(View* parent);

  void OnClick(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return view(); }
  void UpdateColors() override;
  void AnimationStep(uint32_t id, double eased) override;
  void AnimationEnded(uint32_t id) override;

  void SetImageId(uint16_t id);
  void StartTransition();
  bool running() const { return running_; }
  View* first() const { return view() ? first_ : nullptr; }
  View* second() const { return view() ? second_ : nullptr; }
  Mode mode = Mode::kSlide;

 private:
  View* first_ = nullptr;
  View* second_ = nullptr;
  WidgetAnimation fade_;
  bool running_ = false;
  int32_t start_x_ = 0, start_y_ = 0, end_x_ = 0, end_y_ = 0, saved_x_ = 0, saved_y_ = 0, saved_w_ = 0;
};

}  // namespace gui
