// Small widgets: the two-state switch, the separator line, the level bar of progress dialogs and the busy
// indicator that steps through a sequence of pictures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kToggleTextMode = 398;
inline constexpr uint32_t kTogglePictureData = 501;     // 501-510, not in slot order
inline constexpr uint32_t kTogglePicturePackage = 539;  // 539-548
inline constexpr uint32_t kTogglePictureId = 549;       // 549-558, in the order of the table below
inline constexpr uint32_t kLevelColor = 1025;           // the filled part of a level bar
inline constexpr uint32_t kToggleTrackOnColor = 1028;   // a drawn switch: its track when on ...
inline constexpr uint32_t kToggleTrackOffColor = 1029;  // ... and when off
inline constexpr uint32_t kToggleKnobColor = 1030;      // its knob
}  // namespace attr

// A two-state value as a switch with two halves, the left for on and the right for off. A click on the half that
// does not show the current state, or Enter, reports the opposite value (code 9); the page sets the value back.
// Given track colours, the switch is drawn instead: a rounded track whose knob sits right and whose track takes the
// on colour when on, left on the off colour when off, and beside it the word of the current state; a click anywhere
// on it, Enter or Space reports the opposite value.
class ToggleSwitch : public Widget {
 public:
  static ToggleSwitch* Create(View* parent) { return Make<ToggleSwitch>(parent); }
  explicit ToggleSwitch(View* parent);

  void OnClick(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Activate() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return halves_; }
  void UpdateColors() override;

  bool on() const { return on_; }
  uint32_t text_mode = 1;
  TextElement* on_text() const { return on_text_; }
  TextElement* off_text() const { return off_text_; }
  // The drawn switch's colours; a zero on colour leaves the two halves.
  Color track_on_color = 0;
  Color track_off_color = 0;
  Color knob_color = 0;
  bool drawn() const { return track_on_color != 0; }

 private:
  struct Picture {
    std::optional<uefi::Guid> data;
    uefi::Guid package{};
    uint16_t id = 0;
    bool given() const { return data.has_value() || id != 0; }
  };
  void MakeTexts();
  void Place();
  // The picture of the slot for the current value (its data, or its package and id); false when it has none.
  bool ShowSlot(int on_slot, int off_slot, bool need_both_data);
  bool ShowNormal();
  // Both slots have their data, or both their ids.
  bool HasPair(int on_slot, int off_slot) const;

  View* halves_ = nullptr;
  View* track_ = nullptr;  // the drawn switch's track and knob
  TextElement* on_text_ = nullptr;
  TextElement* off_text_ = nullptr;
  std::u16string on_string_, off_string_;
  std::array<Picture, 10> pictures_;
  bool on_ = false;
};

// The element that draws a separator's rule: a line in its view's foreground colour, as thick as the view is high,
// along the view's middle, so that it covers the whole view.
class SeparatorLineElement : public Element {
 public:
  enum class Style : uint32_t { kSolid = 1 };
  enum class Orientation : uint32_t { kHorizontal = 0 };
  // The element's view goes under the parent, which holds it; the view holds the element.
  static SeparatorLineElement* Create(View* parent);
  void Paint(Canvas& canvas) override;

  Style style = Style::kSolid;
  Orientation orientation = Orientation::kHorizontal;

 private:
  SeparatorLineElement() = default;
};

class SeparatorLine : public Widget {
 public:
  static SeparatorLine* Create(View* parent) { return Make<SeparatorLine>(parent); }
  explicit SeparatorLine(View* parent);
  void ApplyAttributes(AttributeList list) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnXChanged() override;
  void OnYChanged() override;
  View* line() const { return view() ? line_ : nullptr; }

 private:
  View* line_ = nullptr;
};

// A horizontal bar on white whose filled part shows a value as a share of a maximum.
class LevelBar : public Widget {
 public:
  static constexpr Color kBarColor = 0xfff08040;
  Color bar_color = kBarColor;  // attribute kLevelColor
  static LevelBar* Create(View* parent) { return Make<LevelBar>(parent); }
  explicit LevelBar(View* parent);
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  // The value as a share of the maximum (0: of 100).
  void SetLevel(base::Buffer value, uint32_t maximum);
  void SetValue(base::Buffer value) override { SetLevel(std::move(value), 0); }
  View* GetContentView() override { return view(); }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  View* bar() const { return view() ? bar_ : nullptr; }

 private:
  View* bar_ = nullptr;
};

// A picture that changes every few tens of milliseconds while it runs, from a numbered sequence of its package.
class BusyIndicator : public Widget {
 public:
  static constexpr uint16_t kShortBase = 1844;  // six pictures, 1844 down to 1839
  static constexpr uint16_t kLongBase = 1854;   // ten pictures, 1854 down to 1845
  static BusyIndicator* Create(View* parent) { return Make<BusyIndicator>(parent); }
  explicit BusyIndicator(View* parent);

  void Paint(Canvas& canvas) override;
  void AnimationEnded(uint32_t id) override;
  void AnimationStep(uint32_t, double) override {}
  View* GetContentView() override { return view(); }
  void SetStyle(uint8_t style);
  void SetRunning(bool on);
  uint16_t PictureId() const;
  uint16_t still_picture = 0;

 private:
  WidgetAnimation frames_;
  uint32_t index_ = 0;
  bool long_sequence_ = false;
};

}  // namespace gui
