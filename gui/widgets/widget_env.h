// What widgets need of the running GUI: the runtime's services, and the one small interface through which the
// setup application answers for itself (its scale factors, its error box and the state of its pop-up list). The
// session's owner fills the environment before it makes widgets and clears it when the session ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace gui {

class AnimationManager;
class Application;
class DeferredHandlerList;
class DisplayManager;
class FocusList;
class GuiSession;
class ImageCache;
class TimerManager;
class Tooltip;

// The pop-up list's state, shared by the list box and the pages that open it.
struct PopupState {
  bool modal_active = false;
  int32_t chosen_index = -1;
  bool confirmed = false;
  bool single_step = false;
};

class WidgetHost {
 public:
  virtual ~WidgetHost() = default;
  // Screen width / 1024 and screen height / 768: attribute values given for a 1024 x 768 screen are multiplied by
  // them and truncated toward zero.
  virtual float ScaleX() const { return 1.0f; }
  virtual float ScaleY() const { return 1.0f; }
  // Shows a message box with the text and returns once the user closed it.
  virtual void ShowError(std::u16string_view message) {}
  virtual PopupState& Popup() { return popup_; }
  // Timed refreshes of page items pause while a drop-down list is open.
  virtual void SetTimedRefreshAllowed(bool allowed) {}
  // The kind of the page item that a widget's callback context names (0: not known). A password box reports its
  // text on Enter only for the item kind that asks for it.
  virtual uint32_t ItemKindOf(uint64_t context) { return 0; }
  // The on-screen keypad of the firmware's mouse driver, for an edit box that was clicked: mode 1 decimal, 3
  // hexadecimal or text. Hide is called when the box is left; the window's widget says whether it is pressed.
  virtual void OpenKeypad(uint32_t mode) {}
  virtual void HideKeypad() {}
  virtual bool KeypadPressed() { return false; }

 private:
  PopupState popup_;
};

struct WidgetEnv {
  Application* app = nullptr;
  AnimationManager* animations = nullptr;
  FocusList* focus = nullptr;
  TimerManager* timers = nullptr;
  DeferredHandlerList* deferred = nullptr;
  DisplayManager* display = nullptr;
  ImageCache* images = nullptr;
  Tooltip* tooltip = nullptr;
  WidgetHost* host = nullptr;  // none: scale 1, errors go unshown

  static WidgetEnv ForSession(GuiSession& session, ImageCache* images, WidgetHost* host);
};

// The environment of the running GUI. Widgets are made only while one is set.
WidgetEnv& Env();
void SetEnv(const WidgetEnv& env);
void ClearEnv();
WidgetHost& Host();

// int(value x factor), the way every scaled attribute is read.
int32_t ScaledX(int32_t value);
int32_t ScaledY(int32_t value);

}  // namespace gui
