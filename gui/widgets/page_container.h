// The widgets at the root of a page or dialog and around its large panes. A page container moves the focus among
// its children when they report arrow and tab keys (by its navigation mode), remembers the child that holds the
// focus, hands the keys nobody took to its page, reports a periodic refresh tick, and slides a newly shown page in
// while the previous one fades out. The slide container keeps all navigation inside itself and wraps; the setup
// container takes no keys, steers its tab strip with Left and Right and tells its page which item took the focus.
#pragma once

#include <cstdint>

#include "gui/runtime/timers.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kNavigationMode = 353;
inline constexpr uint32_t kRefreshTicks = 354;
inline constexpr uint32_t kClipChildren = 405;
}  // namespace attr

class PageContainer : public Widget, private TimerCallback {
 public:
  static const char kClass[];
  static constexpr uint32_t kEnterMs = 400;
  // The navigation mode of a column that lies in a page with a tab strip: it walks with Up and Down and wraps at its
  // ends, as mode 0 does, and passes Left and Right up to the page.
  static constexpr uint32_t kColumnInTabs = 10;

  static PageContainer* Create(View* parent) { return Make<PageContainer>(parent); }
  explicit PageContainer(View* parent);
  ~PageContainer() override;

  bool OnKey(KeyActionCode action) override;
  void OnTimer(uint32_t) override { Fire(cb::kTick, nullptr); }
  void OnNotify(WidgetMessage message) override;
  void ApplyAttributes(AttributeList list) override;

  void StartEnterAnimation();
  // Ends a transition still running at once.
  void FinishEnterAnimation() { AnimationEnded(0); }
  bool fade_out = false;
  uint32_t navigation_mode() const { return mode_; }
  bool entering() const { return enter_.running(); }

  void AnimationStep(uint32_t id, double eased) override;
  void AnimationEnded(uint32_t id) override;

 protected:
  // The searches of every container: from the focus delegate, backward or forward, wrapping once when asked.
  bool Search(bool forward, bool wrap);
  bool IsTopLevel() const;
  bool ReportKey(KeyActionCode action);

 private:
  void OnTick() override { Fire(cb::kTick, nullptr); }

  WidgetAnimation enter_;
  int32_t start_x_ = 0, start_y_ = 0, end_x_ = 0, end_y_ = 0;
  int32_t rest_x_ = -1, rest_y_ = -1;
  bool rest_recorded_ = false;
  uint32_t mode_ = 1;
  uint32_t timer_ = TimerManager::kNoTimer;
  bool in_end_ = false;
};

class SlidePageContainer : public PageContainer {
 public:
  static SlidePageContainer* Create(View* parent) { return Make<SlidePageContainer>(parent); }
  explicit SlidePageContainer(View* parent);

  void OnNotify(WidgetMessage message) override;
  // Slides the view from one point to another over 400 ms.
  void Slide(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y);
  bool sliding() const { return sliding_; }
  void AnimationStep(uint32_t id, double eased) override;
  void AnimationEnded(uint32_t id) override;

 private:
  WidgetAnimation slide_;
  int32_t from_x_ = 0, from_y_ = 0, to_x_ = 0, to_y_ = 0;
  bool sliding_ = false;
};

class SetupPageContainer : public PageContainer {
 public:
  static const char kClass[];
  static SetupPageContainer* Create(View* parent) { return Make<SetupPageContainer>(parent); }
  explicit SetupPageContainer(View* parent);

  bool OnKey(KeyActionCode) override { return false; }
  void OnNotify(WidgetMessage message) override;
};

}  // namespace gui
