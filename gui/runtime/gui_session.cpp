/*
 * Builds a running GUI from its configuration, connects the application loop to display, focus and
 * pointer routing, runs the paint stages when the loop calls its hooks, and takes everything down
 * in order.
 */
#include "gui/runtime/gui_session.h"

#include "gui/widgets/cursor_element.h"

namespace gui {

GuiSession::GuiSession(const GuiSessionConfig& config)
    : app_(*config.clock, *config.key_map, deferred_),
      screen_buffer_(config.gop, config.width, config.height),
      display_(app_, screen_buffer_),
      focus_(app_, &display_),
      router_(app_, focus_),
      timers_(app_),
      animations_(app_) {
  app_.set_key_source(config.keys);
  app_.set_pointer_source(config.pointer);
  app_.set_duties(config.duties);
  app_.set_display(&display_);
  app_.AddHook(this, HookType::kRedraw, 0);
  app_.AddHook(this, HookType::kFlush, 1);
}

base::Result<std::unique_ptr<GuiSession>> GuiSession::Start(const GuiSessionConfig& config) {
  // The constructor dereferences clock and key_map, so they are checked before it runs.
  if (config.clock == nullptr || config.key_map == nullptr || config.width <= 0 || config.height <= 0) {
    return base::kInvalidParameter;
  }
  std::unique_ptr<GuiSession> session(new (std::nothrow) GuiSession(config));
  if (!session) return base::kOutOfResources;
  // Set before any view exists, because views report their changes to the current display.
  SetCurrentDisplay(&session->display_);
  session->screen_ = View::CreateRoot();
  View* screen = session->screen_.get();
  screen->SetBounds(0, 0, config.width, config.height);
  session->main_ = View::Create(screen);
  session->main_->SetBounds(0, 0, config.width, config.height);
  // The tooltip scale is 1.0 at a height of 768 and 2.0 at 1536.
  session->tooltip_ = Tooltip::Create(screen, static_cast<float>(config.height) / 768.0f);
  session->cursor_ = InitCursorElement(screen, config.images);
  session->cursor_->SetX(config.width / 2);
  session->cursor_->SetY(config.height / 2);
  // On failure the session is destroyed on return, and its destructor withdraws the current
  // display.
  TRY(session->display_.SetScreenView(screen));
  session->display_.SetCursorView(session->cursor_);
  session->display_.SetTooltipView(session->tooltip_->view());
  session->router_.SetRoot(session->main_);
  return session;
}

GuiSession::~GuiSession() {
  app_.RemoveHook(this);
  // The focus goes while the views still live, and the display is withdrawn only after the tree is
  // released.
  focus_.Clear();
  screen_.reset();
  if (CurrentDisplay() == &display_) SetCurrentDisplay(nullptr);
}

void GuiSession::OnHook(HookType type, uint32_t argument) {
  if (type == HookType::kRedraw) display_.RunRepaintStage();
  if (type == HookType::kFlush) display_.RunFlushStage();
}

}  // namespace gui
