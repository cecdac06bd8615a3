// The widget base: every control and container of the pages. It adds to the styled element a state (normal,
// disabled, hidden), hover and focus flags, colours and pictures by state, a value and a data record that the page
// hands over, a callback through which it reports to its page, the attribute list, and a 100 ms animation that
// scrolls a child into view. Widgets report to their ancestors through messages passed up the view tree.
//
// A callback may destroy the widget that made it (a page change tears the page down). Fire() keeps the widget
// alive for the call and says whether it is still on the screen afterwards; callers return at once when not.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/buffer.h"
#include "gui/widgets/styled_element.h"
#include "gui/widgets/widget_animation.h"
#include "gui/widgets/widget_attribute.h"
#include "gui/widgets/widget_values.h"
#include "uefi/guid.h"

namespace gui {

struct KeyRecord;
class Layout;
class TextElement;

enum class WidgetState : uint32_t { kNormal = 0, kDisabled = 1, kHidden = 2 };

// The engine's key actions, as the key map delivers them.
namespace key {
inline constexpr KeyActionCode kLeft = 1;
inline constexpr KeyActionCode kRight = 2;
inline constexpr KeyActionCode kUp = 3;
inline constexpr KeyActionCode kDown = 4;
inline constexpr KeyActionCode kPageUp = 5;
inline constexpr KeyActionCode kPageDown = 6;
inline constexpr KeyActionCode kTab = 7;
inline constexpr KeyActionCode kShiftTab = 8;
inline constexpr KeyActionCode kEnter = 9;
inline constexpr KeyActionCode kPlus = 10;
inline constexpr KeyActionCode kMinus = 11;
inline constexpr KeyActionCode kBackspace = 12;
inline constexpr KeyActionCode kEscape = 13;
inline constexpr KeyActionCode kLetter = 14;
inline constexpr KeyActionCode kDigit = 15;
inline constexpr KeyActionCode kHome = 18;
inline constexpr KeyActionCode kEnd = 19;
inline constexpr KeyActionCode kSpace = 24;
inline constexpr KeyActionCode kRevealLast = 25;  // the setup application's "show the item just added"
}  // namespace key

// Messages that travel up (and for expand and collapse, down) the view tree.
namespace msg {
inline constexpr WidgetMessage kRelayout = 3;
inline constexpr WidgetMessage kLeft = 0x9006;
inline constexpr WidgetMessage kRight = 0x9007;
inline constexpr WidgetMessage kUp = 0x9008;
inline constexpr WidgetMessage kDown = 0x9009;
inline constexpr WidgetMessage kReveal = 0x900C;
inline constexpr WidgetMessage kTab = 0x900D;
inline constexpr WidgetMessage kCollapse = 0x900E;
inline constexpr WidgetMessage kExpand = 0x900F;
inline constexpr WidgetMessage kPageUp = 0x9010;
inline constexpr WidgetMessage kPageDown = 0x9011;
inline constexpr WidgetMessage kHome = 0x9012;
inline constexpr WidgetMessage kEnd = 0x9013;
inline constexpr WidgetMessage kFocusIn = 0x10001;
inline constexpr WidgetMessage kFocusOut = 0x10002;
inline constexpr WidgetMessage kPointerEnter = 0x10003;
inline constexpr WidgetMessage kPointerLeave = 0x10004;
inline constexpr WidgetMessage kListClosed = 0x10009;
}  // namespace msg

// Codes of the widget callback; below 25 a code is a key the widget did not take.
namespace cb {
inline constexpr uint32_t kRowFocus = 3;
inline constexpr uint32_t kActivated = 9;
inline constexpr uint32_t kClosed = 13;
inline constexpr uint32_t kTick = 23;
inline constexpr uint32_t kFocusGained = 26;
inline constexpr uint32_t kFocusLost = 27;
inline constexpr uint32_t kPointerIn = 28;
inline constexpr uint32_t kPointerOut = 29;
inline constexpr uint32_t kFocusEntered = 30;
inline constexpr uint32_t kBeforeEdit = 31;
inline constexpr uint32_t kLabelClicked = 32;
// Details of code 23 from the date and time editors.
inline constexpr uint32_t kPauseRefresh = 3001;
inline constexpr uint32_t kResumeRefresh = 3002;
}  // namespace cb

// callback(context, code, detail): the detail is null or data that depends on the code.
using WidgetCallback = void (*)(uint64_t context, uint32_t code, void* detail);

// Colour and image sets by state, in this order.
enum StateIndex : int { kNormalSet = 0, kFocusedSet = 1, kDisabledSet = 2, kHoverSet = 3, kHoverFocusedSet = 4 };
using ColorSet = std::array<Color, 5>;

struct ImageRef {
  uint16_t id = 0;
  uefi::Guid package{};
};

class Widget : public StyledElement, public AnimationTarget {
 public:
  static constexpr uint32_t kScrollMs = 100;
  // The pointer's pictures over a widget that reports activations, and elsewhere.
  static constexpr uint16_t kPointingImage = 2561;
  static constexpr uint16_t kArrowImage = 2560;

  ~Widget() override;
  Widget* AsWidget() override { return this; }

  // The view of the widget that most recently took the focus, or of the container through which that focus notice
  // last passed: each container takes it as its focus delegate and records itself as it passes the notice on.
  static View* FocusRecord();
  static void SetFocusRecord(View* v);

  virtual void Activate() {}
  virtual void ApplyAttributes(AttributeList list);
  void SetCallbackContext(uint64_t c) { context_ = c; }
  uint64_t callback_context() const { return context_; }
  virtual void SetValueType(ValueType t) { value_type_ = t; }
  ValueType value_type() const { return value_type_; }
  virtual void SetValueFormat(ValueFormat f) { value_format_ = f; }
  ValueFormat value_format() const { return value_format_; }
  virtual void SetCallback(WidgetCallback cb) { callback_ = cb; }
  WidgetCallback callback() const { return callback_; }
  // The widget owns the buffer from now on.
  virtual void SetValue(base::Buffer value);
  const base::Buffer& value() const { return value_; }
  virtual void SetState(WidgetState s);
  WidgetState state() const { return state_; }
  virtual void SetData(std::unique_ptr<DataRecord> data) { data_ = std::move(data); }
  DataRecord* data() const { return data_.get(); }
  void SetFocusable(bool on);
  void RegisterFocus();
  virtual View* GetContentView() { return nullptr; }
  virtual void UpdateColors();

  // The key being dispatched.
  static uint16_t KeyChar();
  static uint16_t KeyScanCode();

  // Input routed through the element.
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnNotify(WidgetMessage message) override;
  void OnFocusHighlightChanged() override;
  void AnimationStep(uint32_t id, double eased) override;

  // Sends code 9 when the widget reports activations; false when the callback took the widget off the screen.
  bool FireActivated();
  bool Fire(uint32_t code, void* detail);
  bool reports_activation() const;
  // Still part of the screen's tree.
  bool Attached() const;

  // Scrolls content so that child lines up with viewport's start (mode 1) or end (mode 2) along the axis.
  enum class Axis : uint8_t { kVertical = 0, kHorizontal = 1 };
  void ScrollIntoViewAnimated(View* content, View* child, View* viewport, int32_t margin, Axis axis, int mode);
  void ScrollIntoViewNow(View* content, View* child, View* viewport, int32_t margin, int mode);

  // Image slots filled by the classes (no attribute names them).
  void SetImageSlot(int slot, base::Bytes data, uint16_t id);
  // Shows an image reference or a state file on a view; false when there is nothing to show.
  bool ShowImage(View* on, const ImageRef& ref);
  bool ShowFile(View* on, const std::optional<uefi::Guid>& file);

  bool hovered() const { return hover_; }
  bool focused() const { return focused_; }
  bool focus_highlighted() const { return focus_highlighted_; }
  bool selected = false;
  uint8_t image_flags[4] = {};

  ColorSet text_colors = {0xff404040, 0, 0, 0, 0};
  ColorSet background_colors = {0, 0, 0, 0, 0};
  ColorSet border_colors = {0xffffffff, 0xfff2b700, 0, 0xfff2b700, 0};
  ColorSet fill_colors = {0x33ffffff, 0x33ffffff, 0x0cffffff, 0x33ffffff, 0};
  Color plain_text_color = 0;
  std::optional<uefi::Guid> image_data[5];  // firmware-volume files, by state slot
  std::array<ImageRef, 10> image_refs;      // references 1-10 at indices 0-9
  std::optional<std::u16string> text;
  uint32_t font_size = 0;
  std::optional<uefi::Guid> font_id;
  uint32_t class_value = 0;
  std::array<int32_t, 8> layout_params = {-1, 0, 0, 0, 0, 0, 0, 0};
  AttributeList attributes;

  explicit Widget(View* parent);

 protected:
  // The label attributes of the classes that carry a text element: its view's horizontal (312) and vertical (328)
  // alignment, sizing to its content (332) and x (333). False for any other id.
  static bool ApplyLabelAttribute(View& label, const WidgetAttribute& a);
  // The font and size of the attribute list go to the label; a new size repaints it. True when a size was given.
  bool GiveFontTo(TextElement& label) const;
  // Layout parameters 3 to 6 as the layout's left and top margins and its column and row spacings, scaled.
  void ApplyLayoutMargins(Layout& layout) const;
  // A container that the focus notice passes: it takes the widget that recorded itself last as its focus
  // delegate, records itself and passes the notice on.
  enum class FocusHighlight : bool { kKeep, kUpdate };
  void PassFocusNotice(FocusHighlight highlight);
  // A relayout request from a child: the layout of this widget's parent puts its children back in order, and the
  // nearest view from the parent upward that has an owner is told. Nothing without a layout on the parent.
  void PassRelayoutUp();

  // The pointer entering or leaving a widget that recolours for it: the base operation, then UpdateColors; nothing
  // while disabled or hidden, nor on a second entry. False when nothing was done or the widget left the screen.
  bool HoverAndRecolour(const PointerEvent& e);
  bool UnhoverAndRecolour(const PointerEvent& e);

  // The state set chosen by the base's precedence: disabled, hover with focus, hover, focused, normal.
  int ChosenSet() const;
  void SetHover(bool on) { hover_ = on; }
  void SetFocused(bool on) { focused_ = on; }
  void ShowPointerImage(uint16_t id);

  base::Buffer value_;
  std::unique_ptr<DataRecord> data_;
  WidgetAnimation animation_;

 private:
  WidgetState state_ = WidgetState::kNormal;
  bool hover_ = false;
  bool focused_ = false;
  bool focus_highlighted_ = false;
  uint64_t context_ = 0;
  ValueType value_type_ = ValueType::kNone;
  ValueFormat value_format_ = ValueFormat::kNone;
  WidgetCallback callback_ = nullptr;
  int32_t scroll_start_x_ = 0, scroll_start_y_ = 0, scroll_end_x_ = 0, scroll_end_y_ = 0;
  WeakPtr<View> scrolled_;
};

// The owner of the nearest ancestor view that has one, starting at the parent; null when none.
Element* NearestAncestorElement(const View* v);

}  // namespace gui
