// One visit to the graphical setup: the application, the display manager with the screen and its root views, the
// pointer router and focus list, the timers, animations and deferred handlers, built together and torn down
// together, so that setup can be entered again in the same boot.
//   screen view (the screen's size)
//     main view   pages live here; the pointer router's hit-test root
//     tooltip     the shared tooltip
//     cursor      the pointer's picture
#pragma once

#include <memory>

#include "base/result.h"
#include "gui/runtime/application.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/display_manager.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/image_cache.h"
#include "gui/runtime/screen_buffer.h"
#include "gui/runtime/timers.h"
#include "gui/widgets/text_element.h"

namespace gui {

struct GuiSessionConfig {
  uefi::GraphicsOutput* gop = nullptr;
  int32_t width = 1024;
  int32_t height = 768;
  Clock* clock = nullptr;
  KeyMap* key_map = nullptr;
  KeySource* keys = nullptr;
  PointerSource* pointer = nullptr;
  LoopDuties* duties = nullptr;
  ImageCache* images = nullptr;  // the cursor's picture; none: no picture
};

class GuiSession : private Hook {
 public:
  static base::Result<std::unique_ptr<GuiSession>> Start(const GuiSessionConfig& config);
  ~GuiSession() override;

  Application& app() { return app_; }
  DisplayManager& display() { return display_; }
  ScreenBuffer& screen_buffer() { return screen_buffer_; }
  FocusList& focus() { return focus_; }
  PointerRouter& router() { return router_; }
  TimerManager& timers() { return timers_; }
  AnimationManager& animations() { return animations_; }
  DeferredHandlerList& deferred() { return deferred_; }
  View* screen() const { return screen_.get(); }
  View* main_view() const { return main_; }
  Tooltip* tooltip() const { return tooltip_; }
  View* cursor() const { return cursor_; }

 private:
  explicit GuiSession(const GuiSessionConfig& config);
  void OnHook(HookType type, uint32_t argument) override;

  DeferredHandlerList deferred_;
  Application app_;
  ScreenBuffer screen_buffer_;
  DisplayManager display_;
  FocusList focus_;
  PointerRouter router_;
  TimerManager timers_;
  AnimationManager animations_;
  Ref<View> screen_;
  View* main_ = nullptr;
  Tooltip* tooltip_ = nullptr;
  View* cursor_ = nullptr;
};

}  // namespace gui
